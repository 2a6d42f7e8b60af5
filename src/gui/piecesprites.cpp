/*
 * Maps piece codes to cells of the 8 x 4 sprite sheet and makes the sheet drawable: SpriteIndex
 * picks a cell number, SpriteCell turns it into pixels, KeyedSheet keys out the magenta.
 */
#include "gui/piecesprites.h"

#include "board/types.h"

namespace marovan {

int SpriteIndex(uint8_t code, bool upsideDown) {
    int index = CodeKind(code) + 8 * CodeNari(code);
    if (CodeKind(code) == kKing) index = CodeOwner(code) == 0 ? 8 : 0;
    return index + (upsideDown ? 16 : 0);
}

QRect SpriteCell(int index) {
    // Cell 13 lies in row 1, column 5: the rectangle (300, 64, 60, 64).
    return {kSpriteWidth * (index % 8), kSpriteHeight * (index / 8), kSpriteWidth, kSpriteHeight};
}

QImage KeyedSheet(const QImage& sheet) {
    if (sheet.width() != 8 * kSpriteWidth || sheet.height() != 4 * kSpriteHeight) return {};
    QImage keyed = sheet.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            // Alpha is forced to 255 before comparing, so any magenta pixel matches; it becomes 0,
            // fully transparent.
            if ((line[x] | 0xFF000000) == kTransparentKey) line[x] = 0;
        }
    }
    return keyed;
}

}  // namespace marovan
