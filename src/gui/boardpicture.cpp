#include "gui/boardpicture.h"

#include <cmath>
#include <cstdint>

namespace marovan {

namespace {

// A small fixed generator, so that the picture is the same on every machine and run.
class CGrainNoise {
public:
    double Next() {
        m_nState = m_nState * 1103515245u + 12345u;
        return static_cast<double>((m_nState >> 16) & 0x7FFF) / 32767.0 - 0.5;
    }

private:
    uint32_t m_nState = 20240601u;
};

}  // namespace

QImage DrawBoardPicture() {
    QImage image(kBoardPictureWidth, kBoardPictureHeight, QImage::Format_RGB32);
    CGrainNoise noise;
    // Each column of wood gets its own slow wobble; the grain lines bend with it.
    double phase[kBoardPictureWidth];
    for (double& p : phase) p = noise.Next();
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double bend = 9.0 * std::sin(y / 97.0 + 0.8) + 4.0 * std::sin(y / 31.0 + x / 180.0);
            const double u = x + bend;
            const double grain = 0.6 * std::sin(u / 5.3) + 0.3 * std::sin(u / 2.1 + phase[x] * 0.5) +
                                 0.9 * std::pow(std::sin(u / 17.0), 8.0);
            const double shade = grain * 9.0 + noise.Next() * 6.0;
            // (235,196,138) is the board colour the last-move marker erases with.
            const auto channel = [shade](double base, double weight) {
                const double v = base - shade * weight;
                return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v + 0.5);
            };
            line[x] = qRgb(channel(235, 0.8), channel(196, 1.0), channel(138, 1.1));
        }
    }
    return image;
}

}  // namespace marovan
