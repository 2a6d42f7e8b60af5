/*
 * Computes the board window's geometry. ViewScale gives a drawing scale from the client size. The
 * board and the two hand areas are fixed rectangles taken from the layout constants. The panel,
 * move list and comment box depend on the client width or height and, through S, on the vertical
 * resolution. HitTest maps a window point to a board square or hand row, undoing the flip, and
 * HandRowTop gives the same row positions back, so a grab offset is measured from where the row is
 * drawn.
 */
#include "app/boardlayout.h"

#include <algorithm>

namespace marovan {

double ViewScale(int clientWidth, int clientHeight) {
    // The smaller ratio wins, so the whole layout fits: a 1548×705 client gives min(1.5, 1.0) =
    // 1.0.
    const double s = std::min(static_cast<double>(clientWidth) / layout::kReferenceWidth,
                              static_cast<double>(clientHeight) / layout::kReferenceHeight);
    // Near 1 the pictures stay pixel for pixel; the few pixels more or less go to the comment box.
    if (s > 0.97 && s < 1.03) return 1.0;
    // A very small or zero client size still gives a scale of 0.1.
    return s > 0.1 ? s : 0.1;
}

int CBoardLayout::S(int n) const {
    // Rounds half away from zero, as the window system's multiply-divide does.
    const long long product = static_cast<long long>(n) * m_nDpiY;
    // Examples: n = 1 at 144 dpi gives (144 + 48) / 96 = 2; n = 5 at 120 dpi gives 648 / 96 = 6; n
    // = -1 at 144 dpi gives -2.
    return static_cast<int>(product >= 0 ? (product + 48) / 96 : (product - 48) / 96);
}

CLayoutRect CBoardLayout::Panel(int clientWidth) const {
    // The panel ends at S(108), which is 108 at 96 dpi, and reaches to 8 pixels short of the
    // client's right edge.
    return {layout::kPanelLeft, layout::kPanelTop, clientWidth - 8 - layout::kPanelLeft,
            S(108) - layout::kPanelTop};
}

CLayoutRect CBoardLayout::MoveList(int clientWidth) const {
    // The list starts 6 pixels below the panel and ends 4 below the board: 20 + 576 + 4 = 600.
    const int top = S(108) + 6;
    const int bottom = layout::kBoard.Bottom() + 4;
    return {layout::kPanelLeft, top, clientWidth - 4 - layout::kPanelLeft, bottom - top};
}

CLayoutRect CBoardLayout::Comment(int clientWidth, int clientHeight) const {
    // At the reference height of 705, the comment box is 95 pixels high.
    return {4, layout::kCommentTop, clientWidth - 8, clientHeight - 610};
}

int CBoardLayout::PanelTextY(int row) const {
    // The row must be 0..5; it indexes this table without a check.
    static constexpr int kRowTop[6] = {4, 17, 32, 45, 62, 79};
    return layout::kPanelTop + S(kRowTop[row]);
}

void CBoardLayout::SquareCorner(int column, int row, bool flipped, int& x, int& y) {
    if (flipped) {
        // Flipping mirrors both axes, so column 0, row 0 is drawn at the bottom-right square.
        column = 8 - column;
        row = 8 - row;
    }
    x = layout::kBoard.left + column * layout::kSquareWidth;
    y = layout::kBoard.top + row * layout::kSquareHeight;
}

std::optional<CBoardHit> CBoardLayout::HitTest(int x, int y, bool flipped) {
    CBoardHit hit;
    if (layout::kBoard.Contains(x, y)) {
        // Since the board is 9 × 60 wide, this equals the offset divided by 60. For example, x =
        // 200 gives 108 × 9 / 540 = 1, so column 1, with a grab x of 200 − 152 = 48.
        const int column = (x - layout::kBoard.left) * 9 / layout::kBoard.width;
        const int row = (y - layout::kBoard.top) * 9 / layout::kBoard.height;
        hit.m_nGrabX = x - (layout::kBoard.left + column * layout::kSquareWidth);
        hit.m_nGrabY = y - (layout::kBoard.top + row * layout::kSquareHeight);
        hit.m_nColumn = flipped ? 8 - column : column;
        hit.m_nRow = flipped ? 8 - row : row;
        return hit;
    }
    const bool bottom = layout::kHandBottom.Contains(x, y);
    if (!bottom && !layout::kHandTop.Contains(x, y)) return std::nullopt;
    const CLayoutRect& area = bottom ? layout::kHandBottom : layout::kHandTop;
    // For example, y = 300 in the bottom area gives 153 × 7 / 449 = 2, so kind 3. In the top area,
    // the same row index gives kind 7 − 2 = 5.
    const int a = (y - area.top) * layout::kHandRows / area.height;
    hit.m_Area = bottom ? CBoardHit::Area::kHandBottom : CBoardHit::Area::kHandTop;
    // The bottom-right hand is Black's unless the board is flipped.
    hit.m_nHandSide = (bottom != flipped) ? 0 : 1;
    hit.m_nHandKind = bottom ? a + 1 : layout::kHandRows - a;
    hit.m_nGrabX = x - area.left;
    hit.m_nGrabY = y - HandRowTop(bottom, hit.m_nHandKind);
    return hit;
}

int CBoardLayout::HandRowTop(bool bottomArea, int kind) {
    const CLayoutRect& area = bottomArea ? layout::kHandBottom : layout::kHandTop;
    // This reverses HitTest's kind numbering: in the bottom area kind k sits at row k − 1, and in
    // the top area at row 7 − k. So top-area kind 7 starts at y 20.
    const int row = bottomArea ? kind - 1 : layout::kHandRows - kind;
    return area.top + row * layout::kHandRowHeight;
}

}  // namespace marovan
