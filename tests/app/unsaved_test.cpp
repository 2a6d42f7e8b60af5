// Work that is not saved is not thrown away without a question, and 投了 asks first.
#include <gtest/gtest.h>

#include "app/game_harness.h"
#include "board/sfen.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

void Play(GameHarness& h, const char* usi) {
    auto copy = std::make_unique<CBoard>(h.doc.Board());
    CSST m;
    ASSERT_TRUE(ReadUsiMove(*copy, usi, m)) << usi;
    h.view->DoMove(m, 1);
}

// Two humans have played two moves: a record nobody saved.
struct UnsavedGame : TempFolderTest {
    // Starts a human-against-human game and enters two moves, then stops, so the record holds user
    // work that was never saved.
    void SetUp() override {
        TempFolderTest::SetUp();
        h.doc.m_Cond = GameHarness::Players(PlayerKind::Human, PlayerKind::Human);
        h.doc.Init(0);
        h.view->GameStart();
        Play(h, "7g7f");
        Play(h, "3c3d");
        h.view->Navigate(kNavStop);
    }
    GameHarness h;
};

TEST_F(UnsavedGame, EveryCommandThatReplacesTheRecordAsksAndANoKeepsIt) {
    const std::string kif = h.doc.RecordText(RecordKind::Kif);
    struct Case {
        const char* name;
        void (*command)(GameHarness&);
    };
    const Case cases[] = {
        {"paste",
         [](GameHarness& g) {
             g.ui.m_Clipboard = kStartSFEN;
             g.view->Paste();
         }},
        {"open", [](GameHarness& g) { g.view->OpenRecord(); }},
        {"drop", [](GameHarness& g) { g.view->DropFiles({"x.kif"}); }},
        {"new game", [](GameHarness& g) { g.view->NewGame(); }},
    };
    for (const Case& c : cases) {
        // Questions are cleared for each case and one "no" is queued. Each command must then ask
        // exactly once and leave the KIF text equal to the one taken before the loop.
        h.ui.m_Questions.clear();
        h.ui.m_Answers = {false};
        c.command(h);
        ASSERT_EQ(h.ui.m_Questions.size(), 1u) << c.name;
        EXPECT_EQ(h.ui.m_Questions[0], "棋譜が保存されていません。破棄してもよろしいですか？");
        EXPECT_EQ(h.doc.RecordText(RecordKind::Kif), kif) << c.name;
    }
}

TEST_F(UnsavedGame, ASavedOrReadRecordGoesWithoutAQuestion) {
    // Saving to a file in the temporary folder marks the record as saved, so the next paste
    // replaces it without asking and leaves no moves.
    h.ui.m_SavePath = (m_dir / "game.kif").string();
    h.view->SaveRecord();
    h.ui.m_Questions.clear();
    h.ui.m_Clipboard = kStartSFEN;
    h.view->Paste();
    EXPECT_TRUE(h.ui.m_Questions.empty());
    EXPECT_EQ(h.doc.MoveCount(), 0);
    // A record just read is not the user's work either; a comment written into it is.
    h.ui.m_Clipboard = "position startpos moves 7g7f";
    h.view->Paste();
    // The second paste replaces a record that was only just read, which needs no question either.
    h.view->Paste();
    EXPECT_TRUE(h.ui.m_Questions.empty());
    // After a comment is typed, the paste must ask once, and the queued "no" answers it.
    h.view->SetCommentBox("好手");
    h.view->Navigate(kNavFirst);
    h.ui.m_Answers = {false};
    h.view->Paste();
    EXPECT_EQ(h.ui.m_Questions.size(), 1u);
}

TEST(Resign, AsksBeforeResigningAndANoPlaysOn) {
    GameHarness h;
    h.doc.m_Cond = GameHarness::Players(PlayerKind::Human, PlayerKind::Human);
    h.doc.Init(0);
    h.view->GameStart();
    // The first resign is answered "no", so the game keeps waiting for a pick. The second call has
    // no answer queued, ends the game and records side 1 as the winner.
    h.ui.m_Answers = {false};
    h.view->Resign();
    ASSERT_EQ(h.ui.m_Questions.size(), 1u);
    EXPECT_EQ(h.ui.m_Questions[0], "投了しますか？");
    EXPECT_EQ(h.view->State(), GameState::WaitPick);
    h.view->Resign();
    EXPECT_EQ(h.view->State(), GameState::NoGame);
    EXPECT_EQ(h.doc.m_nWinner, 1);
}

// A record's players are the record's: 新規対局 offers the players of the last game again.
TEST(NewGameDialog, OffersTheLastGamesPlayersAfterARecordWasRead) {
    // Fake UI that records the conditions the new-game dialog is offered, then cancels the dialog
    // by returning no conditions.
    struct CRecordingUi : CFakeGameUi {
        std::optional<CGameConditions> AskNewGame(const CGameConditions& current, bool) override {
            m_Offered = current;
            return std::nullopt;
        }
        CGameConditions m_Offered;
    };
    CManualUiQueue queue;
    CVirtualScheduler scheduler;
    CRecordingUi ui;
    CScriptedEngine engine{queue};
    CScriptedLinkProvider links{queue};
    CMarovanDoc doc;
    // These players and engine level are set before the paste puts the record's names into the
    // conditions. The dialog must still offer the players and level, but with both names empty.
    doc.m_Cond = GameHarness::Players(PlayerKind::Human, PlayerKind::Engine);
    doc.m_Cond.m_nLevel[1] = 12;
    CMarovanView view(doc, CViewServices{ui, queue, scheduler, engine, links, nullptr, {}});
    ui.m_Clipboard = "先手：羽生\r\n後手：佐藤\r\n▲７六歩(77)\r\n△３四歩(33)\r\n";
    view.Paste();
    ASSERT_EQ(doc.m_Cond.m_Name[0], "羽生");
    view.NewGame();
    EXPECT_EQ(ui.m_Offered.m_nPlayer[0], PlayerKind::Human);
    EXPECT_EQ(ui.m_Offered.m_nPlayer[1], PlayerKind::Engine);
    EXPECT_EQ(ui.m_Offered.m_nLevel[1], 12);
    EXPECT_EQ(ui.m_Offered.m_Name[0], "");
    EXPECT_EQ(ui.m_Offered.m_Name[1], "");
}

}  // namespace
}  // namespace marovan::test
