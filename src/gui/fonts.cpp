#include "gui/fonts.h"

#include <cmath>

namespace marovan {

int EvenPixelSize(double points) { return 2 * static_cast<int>(std::lround(points * 96.0 / 72.0 / 2.0)); }

QFont MonoFont(int pixelSize, int weight) {
    QFont font(QString::fromUtf8(kMonoFamily));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    // Fractional advances would break the two-to-one rule again.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

}  // namespace marovan
