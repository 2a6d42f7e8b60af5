#include "gui/boardfinder.h"

namespace marovan::test {

// The board's top-left corner on the screen: found by the shadow band right of it (3 pixels of
// (140,120,80) from 2 below the board's top), then checked by the outer grid lines.
std::optional<QPoint> FindBoard(const QImage& screen) {
    const QRgb shadow = qRgb(140, 120, 80);
    for (int x = 541; x + 2 < screen.width(); ++x) {
        int run = 0;
        for (int y = 0; y < screen.height(); ++y) {
            run = screen.pixel(x, y) == shadow && screen.pixel(x + 2, y) == shadow ? run + 1 : 0;
            if (run != 570) continue;
            const QPoint corner(x - 541, y - 569 - 2);
            if (screen.pixel(x - 1, y - 300) != shadow &&
                screen.pixel(corner.x(), corner.y() + 300) == qRgb(0, 0, 0) &&
                screen.pixel(corner.x() + 540, corner.y() + 300) == qRgb(0, 0, 0)) {
                return corner;
            }
        }
    }
    return std::nullopt;
}

}  // namespace marovan::test
