// Moves entered with the mouse: picking, the promotion question, refusals, cancelling, the flipped
// board.
#include <gtest/gtest.h>

#include "app/boardlayout.h"
#include "app/game_harness.h"
#include "board/sfen.h"

namespace marovan::test {
namespace {

// Column and row of the board as seen from Black for file x, rank y.
int Col(int x) { return 9 - x; }
// Rank y becomes row y - 1 and file x becomes column 9 - x, so file 7, rank 3 is column 2, row 2;
// the board is always counted from Black's side here, and the flip is left to the view.
int Row(int y) { return y - 1; }

struct InputCase {
    const char* name;
    const char* tokens;
    int fromX, fromY;  // 0, kind: a drop of that kind
    int toX, toY;
    // Queued into the fake UI before the destination click, because the promotion question is
    // asked during that click; an empty vector goes with a question of "".
    std::vector<bool> answers;  // to "成りますか？" and the like
    const char* question;       // expected question, "" for none
    const char* message;        // expected message box, "" for none
    const char* usi;            // the move made, "" when refused
};

class HumanInput : public ::testing::TestWithParam<InputCase> {};

// Each case starts with both sides human, picks a piece, clicks the destination, then checks the
// question, the message box, and either one recorded move or an untouched board.
TEST_P(HumanInput, ClicksMakeOrRefuseTheMove) {
    const InputCase& c = GetParam();
    GameHarness h;
    h.StartFrom(c.tokens, 0, PlayerKind::Human, PlayerKind::Human);
    ASSERT_EQ(h.view->State(), GameState::WaitPick);
    // Taken before the pick, so that a refusal can be shown to leave the position exactly as it
    // was.
    const uint64_t hash = h.doc.Board().m_nHash;
    h.ui.m_Answers.assign(c.answers.begin(), c.answers.end());
    // With fromX 0 the piece comes from the hand and fromY is its kind; otherwise the file and
    // rank go through Col and Row.
    if (c.fromX == 0)
        h.view->ClickHand(0, c.fromY);
    else
        h.view->ClickSquare(Col(c.fromX), Row(c.fromY));
    ASSERT_EQ(h.view->State(), GameState::WaitDestination) << c.name;
    h.view->ClickSquare(Col(c.toX), Row(c.toY));
    // question[0] is only a non-empty test on the C string; when a question is expected, exactly
    // one must have been asked.
    if (c.question[0]) {
        ASSERT_EQ(h.ui.m_Questions.size(), 1u) << c.name;
        EXPECT_EQ(h.ui.m_Questions[0], c.question) << c.name;
    } else {
        EXPECT_TRUE(h.ui.m_Questions.empty()) << c.name;
    }
    if (c.message[0]) {
        ASSERT_EQ(h.ui.m_Messages.size(), 1u) << c.name;
        EXPECT_EQ(h.ui.m_Messages[0], c.message) << c.name;
    } else {
        EXPECT_TRUE(h.ui.m_Messages.empty()) << c.name;
    }
    if (c.usi[0]) {
        ASSERT_EQ(h.doc.MoveCount(), 1) << c.name;
        EXPECT_EQ(GetUsiMove(h.doc.Record().m_Moves[0]), c.usi) << c.name;
        EXPECT_EQ(h.view->State(), GameState::WaitPick) << c.name;  // the other human's turn
    } else {
        EXPECT_EQ(h.doc.MoveCount(), 0) << c.name;
        EXPECT_EQ(h.doc.Board().m_nHash, hash) << c.name;
        EXPECT_EQ(h.view->State(), GameState::WaitDestination) << c.name;
        EXPECT_EQ(h.view->StatusLine(), "そこには置けません。移動先を指定してください") << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HumanInput,
    ::testing::Values(
        InputCase{"silver into the zone asks",
                  "+OU59 -OU51 +GI73",
                  7,
                  3,
                  7,
                  2,
                  {true},
                  "成りますか？",
                  "",
                  "7c7b+"},
        InputCase{
            "silver answered no stays", "+OU59 -OU51 +GI73", 7, 3, 7, 2, {false}, "成りますか？", "", "7c7b"},
        InputCase{"pawn to the last row promotes", "+OU59 -OU51 +FU12", 1, 2, 1, 1, {}, "", "", "1b1a+"},
        InputCase{"knight to the second row promotes", "+OU59 -OU51 +KE34", 3, 4, 2, 2, {}, "", "", "3d2b+"},
        InputCase{"gold never asks", "+OU59 -OU51 +KI73", 7, 3, 7, 2, {}, "", "", "7c7b"},
        InputCase{"pawn-drop mate is refused",
                  "+OU59 -OU11 +KI32 +KE24 +FU00",
                  0,
                  7,
                  1,
                  2,
                  {},
                  "",
                  "打ち歩詰めです。その手は指せません。",
                  ""},
        InputCase{"a pinned gold cannot leave",
                  "+OU59 +KI58 -OU91 -HI51",
                  5,
                  8,
                  4,
                  8,
                  {},
                  "",
                  "玉が取られます。その手は指せません。",
                  ""},
        InputCase{"a square the piece cannot reach", "+OU59 -OU51 +KI73", 7, 3, 7, 5, {}, "", "", ""}),
    [](const auto& info) {
        // Test names allow only letters, digits and underscores, so every other character becomes
        // '_', e.g. "pawn-drop mate is refused" gives "pawn_drop_mate_is_refused"; the cast avoids
        // passing a negative char to isalnum.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// A second click on the picked square cancels the pick; empty squares and the opponent's king at
// 5,1 pick nothing, and a right-button release also drops a pick.
TEST(HumanInputPick, ClickingThePickedPieceAgainCancels) {
    GameHarness h;
    h.StartFrom("+OU59 -OU51 +KI73", 0, PlayerKind::Human, PlayerKind::Human);
    h.view->ClickSquare(Col(7), Row(3));
    ASSERT_EQ(h.view->State(), GameState::WaitDestination);
    EXPECT_EQ(h.view->PickedColumn(), Col(7));
    h.view->ClickSquare(Col(7), Row(3));
    EXPECT_EQ(h.view->State(), GameState::WaitPick);
    // An empty square and the opponent's piece pick nothing.
    h.view->ClickSquare(Col(5), Row(5));
    EXPECT_EQ(h.view->State(), GameState::WaitPick);
    EXPECT_EQ(h.view->StatusLine(), "その駒は動かせません。");
    h.view->ClickSquare(Col(5), Row(1));
    EXPECT_EQ(h.view->State(), GameState::WaitPick);
    h.view->ClickSquare(Col(7), Row(3));
    h.view->RightButtonUp();
    EXPECT_EQ(h.view->State(), GameState::WaitPick);
}

// The gold at file 1, rank 9 is column 8, row 8, which the pixel just inside the board's top-left
// corner hits only once the board is flipped.
TEST(HumanInputPick, TheTopLeftSquareOfAFlippedBoardIsColumnEightRowEight) {
    GameHarness h;
    h.StartFrom("+OU59 -OU51 -KI19", 1, PlayerKind::Human, PlayerKind::Human);
    // Flipped only when not already, since StartFrom may leave the board flipped and a blind
    // toggle would undo it.
    if (!h.view->Flipped()) h.view->ToggleFlip();
    h.view->LeftButtonClick(layout::kBoard.left + 5, layout::kBoard.top + 5);
    ASSERT_EQ(h.view->State(), GameState::WaitDestination);
    EXPECT_EQ(h.view->PickedColumn(), 8);
    EXPECT_EQ(h.view->PickedRow(), 8);
    // A problem position names the sides 下手 and 上手.
    EXPECT_EQ(h.view->BottomLabel(), "△上手");
    EXPECT_EQ(h.view->TopLabel(), "▼下手");
    // Init(0) leaves the problem position, so the labels change back to 先手 and 後手.
    h.doc.Init(0);
    if (!h.view->Flipped()) h.view->ToggleFlip();
    EXPECT_EQ(h.view->BottomLabel(), "△後手");
    EXPECT_EQ(h.view->TopLabel(), "▼先手");
}

TEST(HumanInputPick, APieceIsDraggedOrMovedByTwoClicks) {
    GameHarness h;
    h.StartFrom("+OU59 -OU51 +KI73 -KI33", 0, PlayerKind::Human, PlayerKind::Human);
    // SquareCorner gives the top-left pixel of a square with the flip applied; adding half a
    // square aims at its middle.
    auto centre = [&h](int x, int y, int& px, int& py) {
        CBoardLayout::SquareCorner(Col(x), Row(y), h.view->Flipped(), px, py);
        px += layout::kSquareWidth / 2;
        py += layout::kSquareHeight / 2;
    };
    int x0, y0, x1, y1;
    centre(7, 3, x0, y0);
    centre(7, 2, x1, y1);
    // Dragging: press, move away, release on the destination.
    h.view->LeftButtonDown(x0, y0);
    // A move of (2, 0) pixels from the press is not yet a drag; the move of (3, 1) pixels on the
    // next line starts one.
    h.view->MouseMove(x0 + 2, y0);  // not yet a drag
    EXPECT_EQ(h.view->State(), GameState::WaitPick);
    h.view->MouseMove(x0 + 3, y0 + 1);
    EXPECT_EQ(h.view->State(), GameState::WaitDestination);
    h.view->MouseMove(x1, y1);
    h.view->LeftButtonUp(x1, y1);
    ASSERT_EQ(h.doc.MoveCount(), 1);
    EXPECT_EQ(GetUsiMove(h.doc.Record().m_Moves[0]), "7c7b");
    // Two clicks: press and release on the piece, then on the destination.
    centre(3, 3, x0, y0);
    centre(3, 4, x1, y1);
    h.view->LeftButtonDown(x0, y0);
    h.view->LeftButtonUp(x0, y0);
    EXPECT_EQ(h.view->State(), GameState::WaitDestination);
    h.view->LeftButtonDown(x1, y1);
    h.view->LeftButtonUp(x1, y1);
    ASSERT_EQ(h.doc.MoveCount(), 2);
    EXPECT_EQ(GetUsiMove(h.doc.Record().m_Moves[1]), "3c3d");
    // The marker stays on the last move after a resignation.
    h.view->Resign();
    EXPECT_EQ(h.doc.MoveCount(), 3);
    EXPECT_EQ(h.view->LastMoveSquare(), SquareIndex(3, 4));
}

TEST(HumanInputPick, AClickInAStoppedGameResumesIt) {
    GameHarness h;
    h.StartFrom("+OU59 -OU51 +KI73 +FU00", 0, PlayerKind::Human, PlayerKind::Human);
    // Stopping the game leaves it in Stopped; the hand click then picks at once, without a
    // separate resume step.
    h.view->Navigate(kNavStop);
    ASSERT_EQ(h.view->State(), GameState::Stopped);
    h.view->ClickHand(0, 7);
    EXPECT_EQ(h.view->State(), GameState::WaitDestination);
    EXPECT_EQ(h.view->PickedHandKind(), 7);
    EXPECT_EQ(h.view->StatusLine(), "置き先を指定してください");
}

}  // namespace
}  // namespace marovan::test
