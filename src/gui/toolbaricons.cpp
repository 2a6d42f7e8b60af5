/*
 * Paints the toolbar's buttons into one horizontal strip, one kToolButtonWidth cell each, from
 * triangles, bars and squares. Each glyph has a colour and up to two parts with x offsets inside
 * its cell; DrawPart adds the cell's left edge.
 */
#include "gui/toolbaricons.h"

#include <QPainter>
#include <QPolygon>

namespace marovan {

namespace {

// Glyph parts in a 16 x 15 button: a triangle pointing left or right, or a bar.
enum class Part { kRight, kLeft, kBar, kSquare };

void DrawPart(QPainter& p, int left, Part part, int x) {
    switch (part) {
        case Part::kRight:
            // Triangles span rows 3 to 11 and are 5 pixels wide, so a part at x covers x to x + 5.
            p.drawPolygon(QPolygon{{left + x, 3}, {left + x + 5, 7}, {left + x, 11}});
            break;
        case Part::kLeft:
            p.drawPolygon(QPolygon{{left + x + 5, 3}, {left + x, 7}, {left + x + 5, 11}});
            break;
        case Part::kBar:
            // With the pen on, a rectangle is outlined one pixel beyond its size: the bar covers
            // columns x and x + 1 and rows 3 to 11, the rows the triangles use.
            p.drawRect(left + x, 3, 1, 8);
            break;
        case Part::kSquare:
            p.drawRect(left + x, 3, 8, 8);
            break;
    }
}

}  // namespace

QImage DrawToolbarStrip() {
    QImage strip(kToolButtons * kToolButtonWidth, kToolButtonHeight, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    // Without antialiasing the small glyphs stay on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    struct Glyph {
        QColor colour;
        Part parts[2];
        int at[2];
        int count;
    };
    const Glyph glyphs[kToolButtons] = {
        {QColor(0, 128, 0), {Part::kRight}, {5}, 1},                   // 再開
        {QColor(176, 0, 0), {Part::kSquare}, {4}, 1},                  // 停止
        {QColor(0, 0, 128), {Part::kBar, Part::kLeft}, {3, 6}, 2},     // 初めに戻る
        {QColor(0, 0, 128), {Part::kLeft, Part::kLeft}, {2, 8}, 2},    // 十手戻る
        {QColor(0, 0, 128), {Part::kLeft}, {5}, 1},                    // 一手戻る
        {QColor(0, 0, 128), {Part::kRight}, {6}, 1},                   // 一手進む
        {QColor(0, 0, 128), {Part::kRight, Part::kRight}, {3, 9}, 2},  // 十手進む
        {QColor(0, 0, 128), {Part::kRight, Part::kBar}, {4, 11}, 2},   // 最後に進む
    };
    // Button 3 (十手戻る) draws left triangles at 3 × kToolButtonWidth + 2 and + 8.
    for (int i = 0; i < kToolButtons; ++i) {
        p.setPen(glyphs[i].colour);
        p.setBrush(glyphs[i].colour);
        // count says how many of the two part slots are used; single-part glyphs leave the second
        // slot unused.
        for (int k = 0; k < glyphs[i].count; ++k)
            DrawPart(p, i * kToolButtonWidth, glyphs[i].parts[k], glyphs[i].at[k]);
    }
    p.end();
    return strip;
}

}  // namespace marovan
