#pragma once
// Where things stand in the board window, in logical pixels, and which square or hand row a window
// point falls on. The board and the hands never scale; only the panel's text rows and the move list
// below it follow the screen's vertical resolution through S(n).
#include <optional>

namespace marovan {

struct CLayoutRect {
    int left = 0, top = 0, width = 0, height = 0;

    int Right() const { return left + width; }  // one past the last column
    int Bottom() const { return top + height; }
    bool Contains(int x, int y) const { return x >= left && x < Right() && y >= top && y < Bottom(); }
    bool operator==(const CLayoutRect&) const = default;
};

namespace layout {
inline constexpr int kSquareWidth = 60;
inline constexpr int kSquareHeight = 64;
inline constexpr CLayoutRect kBoard{92, 20, 9 * kSquareWidth, 9 * kSquareHeight};
inline constexpr int kHandRows = 7;
inline constexpr int kHandRowHeight = 64;
inline constexpr CLayoutRect kHandBottom{660, 147, 76, 449};  // the hand of the player drawn at the bottom
inline constexpr CLayoutRect kHandTop{6, 20, 76, 449};
inline constexpr int kPanelLeft = 746;
inline constexpr int kPanelTop = 4;
inline constexpr int kCommentTop = 606;
// The client area of the nominal window: drawn at scale 1. A window of another size draws everything
// at the scale that fits it in both directions; the panel, the list and the comment box take the rest.
inline constexpr int kReferenceWidth = 1032;
inline constexpr int kReferenceHeight = 705;
}  // namespace layout

// The scale at which the board window of this client size is drawn.
double ViewScale(int clientWidth, int clientHeight);

// What a window point falls on.
struct CBoardHit {
    enum class Area { kBoard, kHandBottom, kHandTop };
    Area m_Area = Area::kBoard;
    // Board: column 0..8 (0 = file 9) and row 0..8 (0 = rank 1) as seen from Black, flip undone.
    int m_nColumn = -1;
    int m_nRow = -1;
    // Hand: the side whose hand it is and the piece kind (1..7) of the row.
    int m_nHandSide = -1;
    int m_nHandKind = -1;
    // The point inside the square or hand row, where the piece was grabbed.
    int m_nGrabX = 0;
    int m_nGrabY = 0;

    // The padded square index of the board point (column + 17 x row + 38).
    int Square() const { return m_nColumn + 17 * m_nRow + 38; }
};

class CBoardLayout {
public:
    // dpiY: the screen's logical vertical resolution (96 on an unscaled screen).
    explicit CBoardLayout(int dpiY = 96) : m_nDpiY(dpiY > 0 ? dpiY : 96) {}

    int DpiY() const { return m_nDpiY; }
    // n scaled by the vertical resolution, rounded to the nearest pixel.
    int S(int n) const;

    // Areas that follow the client size.
    CLayoutRect Panel(int clientWidth) const;
    CLayoutRect MoveList(int clientWidth) const;
    CLayoutRect Comment(int clientWidth, int clientHeight) const;
    // Top of the panel's text row 0..5.
    int PanelTextY(int row) const;

    // The window's top-left corner of the square at (column, row) as seen from Black.
    static void SquareCorner(int column, int row, bool flipped, int& x, int& y);
    // The square (or hand row) a window point falls on; none outside the board and both hand areas.
    static std::optional<CBoardHit> HitTest(int x, int y, bool flipped);
    // The top of the row of `kind` (1..7) in the bottom-right hand area (kind 1 at the top) or in the
    // top-left one (kind 1 at the bottom).
    static int HandRowTop(bool bottomArea, int kind);

private:
    int m_nDpiY;
};

}  // namespace marovan
