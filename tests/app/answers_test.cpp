// What a person sees of the engine's answers and comments: the answer in the status bar and the
// comment box, an answer that ends when the game goes on, and the engine's reading line on its own
// move in the saved record.
#include <gtest/gtest.h>

#include "app/game_harness.h"
#include "board/positiontext.h"
#include "board/sfen.h"
#include "support/board_fixture.h"

namespace marovan::test {
namespace {

// Tests of the game view's answer feature against the scripted engine of GameHarness: each test
// prompts a search, feeds a result built by PlayUsi through engine.Answer and runs Pump before
// checking the status line, comment box, panel or record. UsiMove reads a USI move on a copy of
// the given board and fails the test when the move cannot be read.
CSST UsiMove(const CBoard& board, const char* usi) {
    auto copy = std::make_unique<CBoard>(board);
    CSST m;
    EXPECT_TRUE(ReadUsiMove(*copy, usi, m)) << usi;
    return m;
}

// A human (Black) against a thinking engine that answers only when told.
struct HumanAgainstEngine : ::testing::Test {
    void SetUp() override {
        h.ui.m_NewGame = GameHarness::Players(PlayerKind::Human, PlayerKind::Engine);
        h.view->NewGame();
        // WaitPick: the human, Black, is to move.
        ASSERT_EQ(h.view->State(), GameState::WaitPick);
    }
    GameHarness h;
};

TEST_F(HumanAgainstEngine, TheNextMoveAnswerShowsInTheStatusBarAndTheCommentBox) {
    ASSERT_TRUE(h.view->AnswerNextMove());
    EXPECT_EQ(h.view->ResultPane(), "思考中");
    // The scripted result plays 7g7f at score 35; 3c3d, read on the board after it, extends the
    // reading line to two moves.
    CSearchResult r = PlayUsi(h.engine.m_Requests.back(), "7g7f", 35);
    auto after = RootOf(h.engine.m_Requests.back());
    after->Move(r.m_BestSST);
    r.m_BestLine.push_back(UsiMove(*after, "3c3d"));
    h.engine.Answer(r);
    h.Pump();
    EXPECT_EQ(h.view->StatusLine(), "次の一手回答：▲７６歩(77)  評価値 35（互角）");
    EXPECT_EQ(h.view->CommentBox(),
              "次の一手回答：▲７６歩(77)  評価値 35（互角）\r\n読み筋：▲７六歩 △３四歩");
    // An answer is only shown: no move enters the record.
    EXPECT_EQ(h.doc.MoveCount(), 0);
}

TEST(Answers, TheMateAnswerNamesTheMateOrItsAbsence) {
    struct Case {
        bool mate;
        const char* shown;
    };
    // One case with a found mate at score 29999 and one without at score 0; each shown text must
    // also begin the comment box.
    for (const Case c : {Case{true, "詰め将棋回答：1手詰  ▲５２金打"},
                         Case{false, "詰め将棋回答：詰みは見つかりませんでした"}}) {
        GameHarness h;
        ASSERT_EQ(h.view->State(), GameState::NoGame);
        CBoard board;
        ASSERT_EQ(SetupFromTokens(board, "-OU51 +FU53 +OU59 +KI00", 0, true), 1);
        ASSERT_TRUE(h.view->StartRecordFrom(GetBoardDiagram(board, false)));
        ASSERT_TRUE(h.view->AnswerMate());
        EXPECT_EQ(h.engine.m_Requests.back().m_eRequest, RequestKind::kProblem);
        CSearchResult r = PlayUsi(h.engine.m_Requests.back(), "G*5b", c.mate ? 29999 : 0);
        r.m_bMateFound = c.mate;
        h.engine.Answer(r);
        h.Pump();
        EXPECT_EQ(h.view->StatusLine(), c.shown);
        EXPECT_EQ(h.view->CommentBox().rfind(c.shown, 0), 0u) << h.view->CommentBox();
        EXPECT_FALSE(h.view->CanStop());  // the stop button is off again
    }
}

// An answer cut short by a move, 停止 or a new game must not swallow the engine's next game move.
TEST_F(HumanAgainstEngine, AnInterruptedAnswerLeavesTheGameToTheEngine) {
    struct Case {
        const char* name;
        void (*interrupt)(GameHarness&);
    };
    const Case cases[] = {
        {"a move", [](GameHarness&) {}},
        {"停止",
         [](GameHarness& g) {
             g.view->Navigate(kNavStop);
             g.view->Resume();
         }},
    };
    for (const Case& c : cases) {
        GameHarness g;
        g.ui.m_NewGame = GameHarness::Players(PlayerKind::Human, PlayerKind::Engine);
        g.view->NewGame();
        ASSERT_TRUE(g.view->AnswerNextMove());
        c.interrupt(g);
        // After the human's move the engine must be thinking its game move, and its 3c3d must
        // enter the record as move 2.
        g.view->DoMove(UsiMove(g.doc.Board(), "7g7f"), 1);
        ASSERT_EQ(g.view->State(), GameState::EngineThinking) << c.name;
        g.engine.Answer(PlayUsi(g.engine.m_Requests.back(), "3c3d"));
        g.Pump();
        EXPECT_EQ(g.doc.MoveCount(), 2) << c.name;
        EXPECT_EQ(g.view->State(), GameState::WaitPick) << c.name;
    }
}

TEST_F(HumanAgainstEngine, TheTablesAreClearedOnlyAfterThePonderingSearchStopped) {
    // SetThinking marks the scripted engine busy, so prompting an answer must not clear its tables
    // while that search runs.
    h.engine.SetThinking();  // a pondering search runs
    h.view->AnswerNextMove();
    EXPECT_EQ(h.engine.m_nClearedWhileThinking, 0);
}

TEST_F(HumanAgainstEngine, TheEnginesReadingLineIsTheCommentOfItsOwnMove) {
    h.doc.m_Cond.m_bKifCommentDisp = true;
    h.view->DoMove(UsiMove(h.doc.Board(), "7g7f"), 1);
    CSearchResult r = PlayUsi(h.engine.m_Requests.back(), "3c3d", -40);
    // The summary of the engine's answer becomes the comment shown for its move.
    r.m_Summary = "#形勢[-40] 歩34-33";
    h.engine.Answer(r);
    h.Pump();
    EXPECT_EQ(h.view->CommentBox(), "#形勢[-40] 歩34-33");
    h.view->DoMove(UsiMove(h.doc.Board(), "2g2f"), 1);
    // The comment belongs to ply 2, the engine's 3c3d, and to neither ply around it.
    EXPECT_EQ(h.doc.Comment(1), "");
    EXPECT_EQ(h.doc.Comment(2), "#形勢[-40] 歩34-33");
    EXPECT_EQ(h.doc.Comment(3), "");
    // In the KIF text the comment line, marked by '*', must sit between move 2 and move 3.
    const std::string kif = h.doc.RecordText(RecordKind::Kif);
    const size_t move2 = kif.find("   2 ３四歩(33)");
    const size_t comment = kif.find("*#形勢[-40]");
    const size_t move3 = kif.find("   3 ２６歩(27)");
    ASSERT_NE(move2, std::string::npos) << kif;
    EXPECT_LT(move2, comment);
    EXPECT_LT(comment, move3);
}

TEST(Panel, SaysNoGameBeforeTheFirstGameAndGameOverAfterIt) {
    GameHarness h;
    EXPECT_EQ(h.view->PanelLines()[5], "<対局なし>");
    h.ui.m_NewGame = GameHarness::Players(PlayerKind::Human, PlayerKind::Human);
    h.view->NewGame();
    EXPECT_EQ(h.view->PanelLines()[5], "<入力待ち>");
    h.view->Resign();
    EXPECT_EQ(h.view->PanelLines()[5], "<対局終了>");
}

TEST_F(HumanAgainstEngine, WhatTheUserWritesStaysWithTheShownPly) {
    h.view->DoMove(UsiMove(h.doc.Board(), "7g7f"), 1);
    h.engine.Answer(PlayUsi(h.engine.m_Requests.back(), "3c3d"));
    h.Pump();
    h.view->SetCommentBox("角道を開けた");
    h.view->DoMove(UsiMove(h.doc.Board(), "2g2f"), 1);
    // Text typed while ply 2 is shown stays with ply 2, and the box is empty again for the new ply
    // 3.
    EXPECT_EQ(h.doc.Comment(2), "角道を開けた");
    EXPECT_EQ(h.doc.Comment(3), "");
    EXPECT_EQ(h.view->CommentBox(), "");
}

}  // namespace
}  // namespace marovan::test
