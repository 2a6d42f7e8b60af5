/*
 * Paints the board window. PaintWindow fills the background, draws the board and both hand
 * compositions (rebuilt from the state on each call), then the shadows, the last-move marker, the
 * labels, the pick feedback and finally the panel, all scaled by one factor. Both compositions
 * paint the backdrop first and draw pieces as sprites cut from the keyed sheet, so with no sheet
 * the pieces are simply left out. Flipping turns the board by 180 degrees, reverses the labels and
 * swaps which side's hand sits in the bottom area. PaintPanel can also be called alone to refresh
 * the panel text.
 */
#include "gui/boardrenderer.h"

#include <QPolygon>
#include <cmath>

#include "gui/fonts.h"
#include "gui/piecesprites.h"
#include "platform/output.h"

namespace marovan {

namespace {

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// Draws text with its top-left corner at (x, y), as the window system's text output places it.
void DrawTextAt(QPainter& p, int x, int y, const QString& text) {
    // drawText takes a baseline, so the ascent is added. For example, with an ascent of 12, y 4
    // puts the baseline at 16.
    p.drawText(x, y + p.fontMetrics().ascent(), text);
}

// Side 0 is at the bottom unless the view is flipped.
int BottomSide(const CBoardViewState& state) { return state.m_bFlipped ? 1 : 0; }

}  // namespace

QImage CBoardRenderer::Sprite(uint8_t code, bool upsideDown) const {
    if (m_Images.m_Sheet.isNull()) return {};
    // The copy is an image of its own, independent of the sheet.
    return m_Images.m_Sheet.copy(SpriteCell(SpriteIndex(code, upsideDown)));
}

void CBoardRenderer::DrawSprite(QPainter& p, uint8_t code, bool upsideDown, int x, int y) const {
    if (m_Images.m_Sheet.isNull()) return;
    // Keyed pixels are fully transparent and the rest fully opaque, so this copies the cell exactly.
    p.drawImage(QPoint(x, y), m_Images.m_Sheet, SpriteCell(SpriteIndex(code, upsideDown)));
}

void CBoardRenderer::PaintBackdrop(QPainter& p, int width, int height) const {
    p.fillRect(0, 0, width, height, QColor(viewcolour::kBoard));
    // The fill leaves the board colour wherever the picture is missing or smaller than the area.
    if (!m_Images.m_Board.isNull()) p.drawImage(0, 0, m_Images.m_Board);
}

QImage CBoardRenderer::ComposeBoard(const CBoardViewState& state) const {
    QImage image(kBoardCompositionWidth, kBoardCompositionHeight, QImage::Format_RGB32);
    QPainter p(&image);
    PaintBackdrop(p, image.width(), image.height());
    p.setPen(kBlack);
    for (int i = 0; i <= 9; ++i) {
        p.drawLine(i * 540 / 9, 0, i * 540 / 9, 576);
        p.drawLine(0, i * 576 / 9, 540, i * 576 / 9);
    }
    // Antialiasing is on only for the star points, so grid lines and sprites stay pixel-exact.
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(kBlack);
    for (const auto& [gx, gy] : {std::pair{3, 3}, {6, 3}, {3, 6}, {6, 6}}) {
        // Each star point sits on a grid crossing; for example, (3, 3) gives the centre (180,
        // 192), drawn with radius 3.
        p.drawEllipse(QPointF(gx * 540 / 9, gy * 576 / 9), 3, 3);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int row = 0; row < 9; ++row) {
        for (int column = 0; column < 9; ++column) {
            const uint8_t code = state.m_nCell[row][column];
            if (code == kEmpty) continue;
            // Mirroring both row and column gives the 180-degree turn of a flipped board.
            const int c = state.m_bFlipped ? 8 - column : column;
            const int r = state.m_bFlipped ? 8 - row : row;
            const bool bottom = CodeOwner(code) == BottomSide(state);
            // The bottom side's pieces are drawn upright and 2 pixels lower. The other side's
            // pieces are drawn upside down at the top of the square.
            DrawSprite(p, code, !bottom, c * layout::kSquareWidth,
                       r * layout::kSquareHeight + (bottom ? 2 : 0));
        }
    }
    return image;
}

QImage CBoardRenderer::ComposeHand(const CBoardViewState& state, bool bottomArea) const {
    const CLayoutRect& area = bottomArea ? layout::kHandBottom : layout::kHandTop;
    QImage image(area.width, area.height, QImage::Format_RGB32);
    QPainter p(&image);
    PaintBackdrop(p, image.width(), image.height());
    p.setPen(kBlack);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, area.width - 1, area.height - 1);
    // The bottom area shows the hand of the side at the bottom, and the top area shows the other
    // side's hand.
    const int side = bottomArea ? BottomSide(state) : 1 - BottomSide(state);
    p.setFont(MonoFont(24, 900));
    for (int kind = 1; kind < kKindNum; ++kind) {
        int count = state.m_nHand[side][kind];
        // The picked piece is taken off its hand's count, so it does not show both here and under
        // the cursor. A kind whose count falls to 0 is skipped.
        if (state.HasPick() && state.m_nPickedHandKind == kind && state.m_nPickedHandSide == side) --count;
        if (count <= 0) continue;
        const int top = CBoardLayout::HandRowTop(bottomArea, kind) - area.top;
        DrawSprite(p, PieceCode(side, 0, kind), !bottomArea, 0, top);
        if (count < 2) continue;
        const QString number = QString::number(count);
        // A count of 1 draws no number. Counts of 10 or more start 4 pixels further left, at 56
        // instead of 60.
        const int x = count >= 10 ? 56 : 60, y = top + 16;
        p.setPen(kWhite);
        // White copies offset by one pixel in four directions outline the black number against the
        // wood.
        for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
            DrawTextAt(p, x + dx, y + dy, number);
        p.setPen(kBlack);
        DrawTextAt(p, x, y, number);
    }
    return image;
}

void CBoardRenderer::PaintWindow(QImage& window, const CBoardViewState& state, const CBoardLayout& layout,
                                 double scale) const {
    QPainter p(&window);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    // From here on, coordinates are layout units. The scale multiplies them, and the image's
    // device pixel ratio applies on top.
    p.scale(scale, scale);
    const QSizeF logical = window.deviceIndependentSize() / scale;
    // The window width in layout units sizes the panel, so the panel follows the window's width.
    const int width = static_cast<int>(std::lround(logical.width()));
    p.fillRect(QRectF(QPointF(0, 0), logical), QColor(viewcolour::kBackground));
    p.drawImage(layout::kBoard.left, layout::kBoard.top, ComposeBoard(state));
    for (const bool bottom : {true, false}) {
        const CLayoutRect& area = bottom ? layout::kHandBottom : layout::kHandTop;
        p.drawImage(area.left, area.top, ComposeHand(state, bottom));
    }
    const QColor shadow(viewcolour::kShadow);
    // Three-pixel shadow strips along the right and bottom edges of the board, then along each
    // hand area.
    p.fillRect(633, 22, 3, 577, shadow);
    p.fillRect(94, 597, 541, 3, shadow);
    for (const CLayoutRect& area : {layout::kHandBottom, layout::kHandTop}) {
        p.fillRect(area.left + 76, area.top + 2, 3, 449, shadow);
        p.fillRect(area.left + 2, area.top + 449, 76, 3, shadow);
    }
    // A negative square means there is no last move. The marker is a triangle in the square's
    // top-left corner with 12-pixel legs.
    if (state.m_nLastMoveSquare >= 0) {
        int x = 0, y = 0;
        CBoardLayout::SquareCorner(FileColumn(state.m_nLastMoveSquare), RankRow(state.m_nLastMoveSquare),
                                   state.m_bFlipped, x, y);
        p.setPen(kBlack);
        p.setBrush(QColor(viewcolour::kMarker));
        p.drawPolygon(QPolygon{{x + 2, y + 2}, {x + 2, y + 14}, {x + 14, y + 2}});
    }
    // The labels, pick feedback and panel come after the compositions so they are drawn over them.
    PaintLabels(p, state, layout);
    if (state.HasPick()) PaintPick(p, state);
    PaintPanel(p, state, layout, width);
}

void CBoardRenderer::PaintLabels(QPainter& p, const CBoardViewState& state,
                                 const CBoardLayout& layout) const {
    static const char* const kFiles[9] = {"９", "８", "７", "６", "５", "４", "３", "２", "１"};
    static const char* const kRanks[9] = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};
    p.setFont(MonoFont(EvenPixelSize(10)));
    p.setPen(kBlack);
    for (int i = 0; i < 9; ++i) {
        // When flipped, both label lists read backwards, matching the turned board.
        const int k = state.m_bFlipped ? 8 - i : i;
        DrawTextAt(p, 92 + i * 60 + 30 - 4, 4, Text(kFiles[k]));
        DrawTextAt(p, 637, 20 + i * 64 + 32 - 8, Text(kRanks[k]));
    }
    DrawTextAt(p, 680, 147 - layout.S(16), QString::fromStdString(state.m_strBottomLabel));
    DrawTextAt(p, 26, 472, QString::fromStdString(state.m_strTopLabel));
}

void CBoardRenderer::PaintPick(QPainter& p, const CBoardViewState& state) const {
    Output("DrawWaiting2()\r\n", colour::kTeal, 9);
    p.setBrush(Qt::NoBrush);
    p.setPen(kWhite);
    if (state.m_nPickedColumn >= 0) {
        int x = 0, y = 0;
        CBoardLayout::SquareCorner(state.m_nPickedColumn, state.m_nPickedRow, state.m_bFlipped, x, y);
        // The square's inside from the bare picture: the piece seems lifted.
        const QRect inside(x + 1, y + 1, layout::kSquareWidth - 1, layout::kSquareHeight - 1);
        // Painting the bare picture over the square hides the piece on it. With no picture, the
        // plain board colour does the same.
        if (m_Images.m_Board.isNull()) {
            p.fillRect(inside, QColor(viewcolour::kBoard));
        } else {
            p.drawImage(inside.topLeft(), m_Images.m_Board,
                        inside.translated(-layout::kBoard.left, -layout::kBoard.top));
        }
        // On the grid lines round the square.
        p.drawRect(x, y, layout::kSquareWidth, layout::kSquareHeight);
        return;
    }
    Output("MochigomaCursorDraw()\r\n", colour::kTeal, 9);
    // A picked hand piece is outlined in whichever area shows its owner's hand.
    const bool bottom = state.m_nPickedHandSide == BottomSide(state);
    const CLayoutRect& area = bottom ? layout::kHandBottom : layout::kHandTop;
    // 60 x 64 pixels in all, inside the row.
    p.drawRect(area.left, CBoardLayout::HandRowTop(bottom, state.m_nPickedHandKind), layout::kSquareWidth - 1,
               layout::kHandRowHeight - 1);
}

void CBoardRenderer::PaintPanel(QPainter& p, const CBoardViewState& state, const CBoardLayout& layout,
                                int clientWidth) const {
    const CLayoutRect panel = layout.Panel(clientWidth);
    p.setPen(kBlack);
    p.setBrush(kWhite);
    p.drawRect(panel.left, panel.top, panel.width - 1, panel.height - 1);
    p.setFont(MonoFont(EvenPixelSize(10)));
    p.save();
    // The clip keeps long text inside the white frame. save and restore drop the clip for any
    // later painting.
    p.setClipRect(panel.left + 1, panel.top + 1, panel.width - 2, panel.height - 2);
    for (int row = 0; row < 6; ++row) {
        DrawTextAt(p, panel.left + 3, layout.PanelTextY(row), QString::fromStdString(state.m_strPanel[row]));
    }
    p.restore();
}

}  // namespace marovan
