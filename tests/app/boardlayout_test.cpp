/*
 * Checks the board window's geometry. S scales pixel sizes by the vertical resolution, and the
 * panel, move list and comment areas follow the client size. HitTest maps a client point to a
 * board square or a hand row, together with the offset inside it, and SquareCorner is checked as
 * its inverse. HitTest, SquareCorner and HandRowTop are called as static functions with no
 * resolution, so the board and hand geometry stay in fixed pixels.
 */
#include "app/boardlayout.h"

#include <gtest/gtest.h>

namespace marovan {
namespace {

using Area = CBoardHit::Area;

// S(n) is n * dpi / 96 rounded to nearest: 108 at 120 dpi gives 135, 17 at 144 gives 25.5 and so
// 26, and 17 at 72 gives 12.75 and so 13; a dpi of 0 leaves n as it is.
TEST(BoardLayoutTest, SScalesByTheVerticalResolutionRoundingToNearest) {
    struct Case {
        int dpi, n, expected;
    } cases[] = {
        {96, 108, 108}, {120, 108, 135}, {144, 17, 26},  // 25.5 rounds up
        {72, 17, 13},   {0, 45, 45},                     // an unknown resolution counts as 96
    };
    for (const Case& c : cases) EXPECT_EQ(CBoardLayout(c.dpi).S(c.n), c.expected) << c.dpi << " " << c.n;
}

TEST(BoardLayoutTest, AreasFollowTheClientSizeAndTheResolution) {
    const CBoardLayout at96(96), at120(120);
    // At width 1032 the panel starts at x 746 and is 278 wide, which leaves 8 pixels to the right
    // edge.
    EXPECT_EQ(at96.Panel(1032), (CLayoutRect{746, 4, 278, 104}));
    // At 96 dpi the move list spans y 114 to 600; at 120 dpi its top drops by 27 pixels and its
    // height shrinks by the same amount.
    EXPECT_EQ(at96.MoveList(1032), (CLayoutRect{746, 114, 282, 486}));
    EXPECT_EQ(at120.MoveList(1032), (CLayoutRect{746, 141, 282, 459}));  // bottom stays at 600
    EXPECT_EQ(at96.Comment(1032, 780), (CLayoutRect{4, 606, 1024, 170}));
    EXPECT_EQ(at96.PanelTextY(0), 8);
    EXPECT_EQ(at96.PanelTextY(5), 83);
    EXPECT_EQ(at120.PanelTextY(5), 4 + 99);
}

// The board's top-left pixel is (92, 20) and each square is 60 wide and 64 tall, so the board
// covers x 92 to 631 and y 20 to 595. Flipping maps column c and row r to 8 - c and 8 - r, while
// the grab offset inside the square is the same either way.
TEST(BoardLayoutTest, BoardPointsGiveColumnRowAndGrabOffset) {
    struct Case {
        int x, y;
        bool flipped;
        int column, row, grabX, grabY;
    } cases[] = {
        {92, 20, false, 0, 0, 0, 0},      // top-left pixel: file 9, rank 1
        {92, 20, true, 8, 8, 0, 0},       // flipped: the same pixel is file 1, rank 9
        {631, 595, false, 8, 8, 59, 63},  // bottom-right pixel
        {631, 595, true, 0, 0, 59, 63},   //
        {92 + 2 * 60 + 30, 20 + 6 * 64 + 10, false, 2, 6, 30, 10},  // 7七
        {152, 84, false, 1, 1, 0, 0},                               // the first pixel of the next square
        {151, 83, false, 0, 0, 59, 63},                             // the last pixel of the first
    };
    for (const Case& c : cases) {
        const auto hit = CBoardLayout::HitTest(c.x, c.y, c.flipped);
        ASSERT_TRUE(hit) << c.x << "," << c.y;
        EXPECT_EQ(hit->m_Area, Area::kBoard);
        EXPECT_EQ(hit->m_nColumn, c.column) << c.x << "," << c.y << " " << c.flipped;
        EXPECT_EQ(hit->m_nRow, c.row) << c.x << "," << c.y << " " << c.flipped;
        EXPECT_EQ(hit->m_nGrabX, c.grabX);
        EXPECT_EQ(hit->m_nGrabY, c.grabY);
    }
    // Square() numbers column 2, row 6 as 38 + 2 + 17 * 6 = 142: rows lie 17 apart after an offset
    // of 38.
    EXPECT_EQ(CBoardLayout::HitTest(92 + 2 * 60, 20 + 6 * 64, false)->Square(), 38 + 2 + 17 * 6);
}

TEST(BoardLayoutTest, SquareCornerIsTheInverseOfTheHitTest) {
    for (const bool flipped : {false, true}) {
        for (int column = 0; column < 9; ++column) {
            for (int row = 0; row < 9; ++row) {
                int x = 0, y = 0;
                CBoardLayout::SquareCorner(column, row, flipped, x, y);
                const auto hit = CBoardLayout::HitTest(x, y, flipped);
                ASSERT_TRUE(hit);
                EXPECT_EQ(hit->m_nColumn, column);
                EXPECT_EQ(hit->m_nRow, row);
            }
        }
    }
}

// Each hand is 76 pixels wide, at x 660 to 735 for the bottom and x 6 to 81 for the top, with one
// 64-pixel row per kind from rook (1) to pawn (7). The bottom hand lists kinds top to bottom and
// the top hand bottom to top; flipping swaps which side each hand shows, not where it sits.
TEST(BoardLayoutTest, HandRowsGiveSideAndKind) {
    struct Case {
        int x, y;
        bool flipped;
        Area area;
        int side, kind;
    } cases[] = {
        {660, 147, false, Area::kHandBottom, 0, 1},          // bottom-right, top row: Black's rook
        {735, 147 + 448, false, Area::kHandBottom, 0, 7},    // its last pixel: pawns
        {700, 147 + 200, true, Area::kHandBottom, 1, 4},     // flipped: White's hand, silver
        {6, 20, false, Area::kHandTop, 1, 7},                // top-left, top row: White's pawns
        {81, 20 + 448, false, Area::kHandTop, 1, 1},         // its bottom row: rook
        {30, 20 + 64 * 5 + 30, true, Area::kHandTop, 0, 2},  // flipped: Black's hand, bishop
    };
    for (const Case& c : cases) {
        const auto hit = CBoardLayout::HitTest(c.x, c.y, c.flipped);
        ASSERT_TRUE(hit) << c.x << "," << c.y;
        EXPECT_EQ(hit->m_Area, c.area) << c.x << "," << c.y;
        EXPECT_EQ(hit->m_nHandSide, c.side) << c.x << "," << c.y;
        EXPECT_EQ(hit->m_nHandKind, c.kind) << c.x << "," << c.y;
    }
    // The grab offset is measured from the row's corner: x 670 is 10 past the hand's left edge at
    // 660, and y is 5 past the top of the second row at 147 + 64.
    const auto grabbed = CBoardLayout::HitTest(670, 147 + 64 + 5, false);
    EXPECT_EQ(grabbed->m_nGrabX, 10);
    EXPECT_EQ(grabbed->m_nGrabY, 5);
    // Row tops are 147 + (kind - 1) * 64 for the bottom hand and 20 + (7 - kind) * 64 for the top
    // hand; the pixel 448 below each hand's top still counts as its last row.
    EXPECT_EQ(CBoardLayout::HandRowTop(true, 1), 147);
    EXPECT_EQ(CBoardLayout::HandRowTop(true, 7), 147 + 6 * 64);
    EXPECT_EQ(CBoardLayout::HandRowTop(false, 7), 20);
    EXPECT_EQ(CBoardLayout::HandRowTop(false, 1), 20 + 6 * 64);
}

// Each point lies one pixel outside an edge of the board or a hand, in the gap between them, or
// far outside the client area, and it must miss in both orientations.
TEST(BoardLayoutTest, PointsOutsideTheBoardAndHandsHitNothing) {
    for (const auto& [x, y] : {std::pair{91, 20},
                               {632, 300},
                               {300, 19},
                               {300, 596},
                               {5, 100},
                               {82, 100},
                               {6, 469},
                               {659, 300},
                               {736, 300},
                               {700, 146},
                               {700, 596},
                               {-1, -1},
                               {800, 50}}) {
        EXPECT_FALSE(CBoardLayout::HitTest(x, y, false)) << x << "," << y;
        EXPECT_FALSE(CBoardLayout::HitTest(x, y, true)) << x << "," << y;
    }
}

}  // namespace
}  // namespace marovan
