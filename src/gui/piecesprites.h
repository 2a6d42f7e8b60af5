#pragma once
// The piece sprite sheet: 8 x 4 cells of 60 x 64, the lower two rows the upper two turned upside down,
// pure magenta transparent.
#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdint>

namespace marovan {

inline constexpr int kSpriteWidth = 60;
inline constexpr int kSpriteHeight = 64;
inline constexpr QRgb kTransparentKey = 0xFFFF00FF;  // pure magenta

// The sheet cell of a piece code: kind + 8 when promoted + 16 when drawn upside down. Black's king takes
// the cell of a promoted king (8), White's the plain one (0).
int SpriteIndex(uint8_t code, bool upsideDown);
QRect SpriteCell(int index);

// The sheet with magenta turned into transparency, ready to draw; null when the sheet is not 480 x 256.
QImage KeyedSheet(const QImage& sheet);

}  // namespace marovan
