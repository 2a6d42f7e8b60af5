#include "gui/piecesheet.h"

#include <QFont>
#include <QPainter>
#include <QPolygonF>

#include "gui/piecesprites.h"

namespace marovan {

namespace {

struct CSpriteLook {
    const char* kanji;
    double scale;  // bigger pieces for stronger kinds, as on a real board
    bool red;
};

// Upright cells 0..15 by kind + 8 x promoted; cell 11 (a promoted gold) stays empty.
constexpr CSpriteLook kLooks[16] = {
    {"王", 1.00, false}, {"飛", 0.97, false}, {"角", 0.97, false}, {"金", 0.94, false},
    {"銀", 0.94, false}, {"桂", 0.91, false}, {"香", 0.91, false}, {"歩", 0.88, false},
    {"玉", 1.00, false}, {"龍", 0.97, true},  {"馬", 0.97, true},  {nullptr, 0, false},
    {"全", 0.94, true},  {"圭", 0.91, true},  {"杏", 0.91, true},  {"と", 0.88, true},
};

constexpr QRgb kWood = qRgb(250, 224, 166);
constexpr QRgb kEdge = qRgb(110, 74, 30);
constexpr QRgb kInk = qRgb(20, 12, 4);
constexpr QRgb kRedInk = qRgb(204, 20, 20);

// One upright piece on a transparent cell. The pentagon stands on the cell's bottom less 3 pixels, so
// that the bottom player's pieces, drawn 2 pixels lower, still end inside their square.
QImage DrawUprightPiece(const CSpriteLook& look, const QString& family) {
    QImage cell(kSpriteWidth, kSpriteHeight, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    QPainter p(&cell);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double cx = kSpriteWidth / 2.0, base = kSpriteHeight - 3.0, s = look.scale;
    const auto at = [&](double dx, double up) { return QPointF(cx + dx * s, base - up * s); };
    const QPolygonF pentagon{at(0, 58), at(19, 48), at(26, 0), at(-26, 0), at(-19, 48)};
    p.setPen(QPen(QColor(kEdge), 1.5));
    p.setBrush(QColor(kWood));
    p.drawPolygon(pentagon);
    QFont font(family);
    font.setPixelSize(static_cast<int>(34 * s));
    font.setWeight(QFont::Bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    p.setFont(font);
    p.setPen(QColor(look.red ? kRedInk : kInk));
    p.drawText(QRectF(cx - 25 * s, base - 50 * s, 50 * s, 48 * s), Qt::AlignCenter,
               QString::fromUtf8(look.kanji));
    p.end();
    return cell;
}

// An edge pixel either belongs to the piece at full strength or is magenta: blending it with the
// magenta would leave a pink fringe once the magenta is keyed out on the board.
void PutOnKey(QImage& sheet, const QImage& cell, int left, int top) {
    for (int y = 0; y < kSpriteHeight; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(cell.constScanLine(y));
        QRgb* dst = reinterpret_cast<QRgb*>(sheet.scanLine(top + y)) + left;
        for (int x = 0; x < kSpriteWidth; ++x) {
            const QRgb c = qUnpremultiply(src[x]);
            dst[x] = qAlpha(c) >= 128 ? (c | 0xFF000000) : kTransparentKey;
        }
    }
}

}  // namespace

QImage DrawPieceSheet(const QString& family) {
    QImage sheet(8 * kSpriteWidth, 4 * kSpriteHeight, QImage::Format_RGB32);
    sheet.fill(kTransparentKey);
    for (int index = 0; index < 16; ++index) {
        if (kLooks[index].kanji == nullptr) continue;
        const QRect up = SpriteCell(index);
        PutOnKey(sheet, DrawUprightPiece(kLooks[index], family), up.left(), up.top());
        // The upside-down cell is the upright one turned by 180 degrees in place.
        const QRect down = SpriteCell(index + 16);
        for (int y = 0; y < kSpriteHeight; ++y) {
            for (int x = 0; x < kSpriteWidth; ++x) {
                sheet.setPixel(down.left() + kSpriteWidth - 1 - x, down.top() + kSpriteHeight - 1 - y,
                               sheet.pixel(up.left() + x, up.top() + y));
            }
        }
    }
    return sheet;
}

}  // namespace marovan
