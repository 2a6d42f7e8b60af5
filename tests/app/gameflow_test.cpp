// Whole games through the game controller with a scripted engine, scripted line links and the fake
// screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/game_harness.h"
#include "board/notation.h"
#include "board/sfen.h"
#include "platform/infowindow.h"
#include "records/record.h"

namespace marovan::test {
namespace {

// Precondition: the record holds at least one move.
const CSST& LastRecord(const CMarovanDoc& doc) { return doc.Record().m_Moves[doc.MoveCount() - 1]; }

TEST(GameFlow, MatedEngineAsBlackResignsAndNamesWhite) {
    GameHarness h;
    // Every search returns 7g7f with a score of -29999. Black's engine resigns on its first turn,
    // so the single record entry is marked as a resignation and White (1) wins.
    h.engine.m_Script = [](const CSearchRequest& r) { return PlayUsi(r, "7g7f", -29999); };
    h.ui.m_NewGame = GameHarness::Players(PlayerKind::Engine, PlayerKind::Engine);
    h.view->NewGame();
    h.Pump();
    ASSERT_EQ(h.doc.MoveCount(), 1);
    EXPECT_EQ(LastRecord(h.doc).m_nStatus, kStatusResign);
    EXPECT_EQ(h.doc.m_nWinner, 1);
    ASSERT_EQ(h.ui.m_Results.size(), 1u);
    EXPECT_EQ(h.ui.m_Results[0], "投了します 後手[Marovan_LV3_Ver3.6.0]の勝ち!");
    EXPECT_EQ(h.view->State(), GameState::NoGame);
    EXPECT_EQ(h.view->StatusLine(), "対局終了 後手の勝ち!");
}

TEST(GameFlow, RepeatingEnginesEndInADraw) {
    GameHarness h;
    h.PlayRepetitionGame();
    // The start position stands for the fourth time after twelve moves.
    EXPECT_EQ(h.doc.MoveCount(), 13);
    EXPECT_EQ(LastRecord(h.doc).m_nStatus, kStatusSennichite);
    EXPECT_EQ(h.doc.m_nWinner, kNoWinner);
    ASSERT_EQ(h.ui.m_Results.size(), 1u);
    EXPECT_EQ(h.ui.m_Results[0], "千日手 引き分け");
    // The engine is searched once per played move; the closing draw entry needs no search, so 13
    // entries take 12 requests.
    EXPECT_EQ(h.engine.m_Requests.size(), 12u);
}

// The engine (White) expects the human's replies; three of four come true.
TEST(GameFlow, PredictionHitsAreCountedAndReported) {
    GameHarness h;
    static const char* const kHuman[5] = {"7g7f", "2g2f", "2f2e", "6i7h", "3i4h"};
    h.engine.m_Script = [](const CSearchRequest& r) {
        static const char* const kReply[5] = {"3c3d", "8c8d", "8d8e", "4a3b", "7a7b"};
        static const char* const kExpected[5] = {"2g2f", "2f2e", "6g6f", "3i4h", ""};
        // Requests come on White's turns, after 1, 3, 5, 7 and 9 moves, so halving the count gives
        // reply indexes 0 to 4.
        const size_t n = r.m_Moves.size() / 2;
        CSearchResult res = PlayUsi(r, kReply[n]);
        auto after = RootOf(r);
        after->Move(res.m_BestSST);
        // The last reply has no expectation, so four predictions are made. The third, 6g6f, misses
        // the human's 6i7h, which gives 3 of 4, or 75%.
        if (kExpected[n][0]) {
            EXPECT_TRUE(ReadUsiMove(*after, kExpected[n], res.m_ExpectSST));
        }
        return res;
    };
    h.doc.m_Cond = GameHarness::Players(PlayerKind::Human, PlayerKind::Engine);
    h.doc.Init(0);
    h.view->GameStart();
    for (const char* usi : kHuman) {
        ASSERT_EQ(h.view->State(), GameState::WaitPick);
        CSST m;
        // ReadUsiMove takes a mutable board, so it reads the move on a copy and the document's
        // board stays untouched.
        auto copy = std::make_unique<CBoard>(h.doc.Board());
        ASSERT_TRUE(ReadUsiMove(*copy, usi, m));
        h.view->DoMove(m, 0);
        h.Pump();
    }
    // The capture starts just before Resign, so only the report printed at the end of the game is
    // searched.
    COutputCapture capture;
    h.view->Resign();
    EXPECT_TRUE(capture.Contains("相手の手予想 正解数:3/4 (75%)\r\n")) << capture.Text();
}

struct SerialGame : ::testing::Test {
    void SetUp() override {
        h.engine.m_Script = [](const CSearchRequest& r) {
            // White's replies are chosen by ply: 3c3d after one move, 8c8d after three, and 4a3b
            // otherwise.
            return PlayUsi(r, r.m_Moves.size() == 1 ? "3c3d" : r.m_Moves.size() == 3 ? "8c8d" : "4a3b");
        };
        h.ui.m_NewGame = GameHarness::Players(PlayerKind::Serial, PlayerKind::Engine);
        h.view->NewGame();
        h.Pump();
        // Port 1 is Black's serial port as set by Players, so this is the peer the game already
        // opened.
        peer = h.links.Serial(1);
    }
    GameHarness h;
    std::shared_ptr<CScriptedPeer> peer;
};

TEST_F(SerialGame, ReceivedTimeCountsAndTheTurnTimerCountsOtherwise) {
    ASSERT_EQ(h.view->State(), GameState::WaitSerial);
    h.Advance(5000);
    peer->Deliver("+7776FU,T12");
    h.Pump();
    // The T12 carried by the line sets Black's time to 12 seconds, although 5 virtual seconds had
    // passed.
    EXPECT_EQ(h.doc.m_nClock[0], 12);
    EXPECT_EQ(peer->m_Sent.back(), "-3334FU");
    h.Advance(7000);
    peer->Deliver("+2726FU");
    h.Pump();
    // This line has no time field, so the turn timer's 7000 ms are added instead: 12 + 7 = 19.
    EXPECT_EQ(h.doc.m_nClock[0], 19);
    EXPECT_EQ(h.doc.CumulativeTime(3), 19);
}

TEST_F(SerialGame, ChudanStopsAndResumeGoesOn) {
    peer->Deliver("+7776FU");
    h.Pump();
    peer->Deliver("%CHUDAN");
    h.Pump();
    EXPECT_EQ(h.view->State(), GameState::Stopped);
    EXPECT_EQ(h.doc.MoveCount(), 2);  // not ended: no closing record
    EXPECT_TRUE(h.view->CanResume());
    h.view->Resume();
    // Resuming waits on the serial peer again; Black's next move and White's scripted reply bring
    // the count to 4.
    EXPECT_EQ(h.view->State(), GameState::WaitSerial);
    peer->Deliver("+2726FU");
    h.Pump();
    EXPECT_EQ(h.doc.MoveCount(), 4);
}

TEST_F(SerialGame, MattaTakesBackTwoPliesAndTheGameGoesOn) {
    peer->Deliver("+7776FU");
    h.Pump();
    peer->Deliver("+2726FU");
    h.Pump();
    ASSERT_EQ(h.doc.MoveCount(), 4);
    peer->Deliver("%MATTA");
    h.Pump();
    EXPECT_EQ(h.doc.MoveCount(), 2);
    EXPECT_EQ(h.doc.CurrentPly(), 2);
    EXPECT_EQ(h.view->State(), GameState::WaitSerial);
    // The takeback removes Black's 2726FU and White's reply. The move list keeps one row more than
    // the moves, because row 0 comes before the first move.
    EXPECT_EQ(h.view->MoveListRows().size(), 3u);
    peer->Deliver("+1716FU");
    h.Pump();
    ASSERT_EQ(h.doc.MoveCount(), 4);
    EXPECT_EQ(GetUsiMove(h.doc.Record().m_Moves[2]), "1g1f");
    // The new Black move takes index 2, and White's reply for three prior moves, 8c8d, follows it.
    EXPECT_EQ(GetUsiMove(h.doc.Record().m_Moves[3]), "8c8d");
}

TEST_F(SerialGame, MattaWithTooFewPliesChangesNothing) {
    peer->Deliver("+7776FU");
    h.Pump();
    h.view->Navigate(kNavFirst);  // a stopped game does not take lines
    h.view->Resume();
    peer->Deliver("%MATTA");
    COutputCapture capture;
    h.Pump();
    // With the game resumed at ply 0 there are not two plies to take back, so the ply stays 0 and
    // a message is printed instead.
    EXPECT_EQ(h.doc.CurrentPly(), 0);
    EXPECT_TRUE(capture.Contains("待ったを受けたが")) << capture.Text();
}

TEST_F(SerialGame, BadLinesAreRefusedAndTheGameWaits) {
    // The lines fail in different ways: a pawn moving two squares, text that is no move, an
    // unknown % command, and a bishop drop with no bishop in hand.
    for (const char* line : {"+7775FU", "xyz", "%NANIKA", "+0055KA"}) {
        peer->Deliver(line);
        h.Pump();
    }
    EXPECT_EQ(h.doc.MoveCount(), 0);
    EXPECT_EQ(h.view->State(), GameState::WaitSerial);
    peer->Deliver("%TORYO");
    h.Pump();
    EXPECT_EQ(h.doc.m_nWinner, 1);
    EXPECT_EQ(LastRecord(h.doc).m_nStatus, kStatusResign);
    // The opponent's resignation is not echoed back to it.
    EXPECT_TRUE(std::find(peer->m_Sent.begin(), peer->m_Sent.end(), "%TORYO") == peer->m_Sent.end());
}

// The human's resignation and stopping tell the serial opponent.
TEST(GameFlow, TheSerialOpponentHearsOfResignationAndStops) {
    GameHarness h;
    h.ui.m_NewGame = GameHarness::Players(PlayerKind::Human, PlayerKind::Serial);
    h.view->NewGame();
    // Port 2 is White's serial port as set by Players.
    auto peer = h.links.Serial(2);
    h.view->Navigate(kNavStop);
    // Stopping a game against a serial opponent sends %CHUDAN at once, with no pumping needed.
    EXPECT_EQ(peer->m_Sent.back(), "%CHUDAN");
    h.view->Resume();
    COutputCapture capture;
    ASSERT_TRUE(h.view->CanResign());
    h.view->Resign();
    EXPECT_EQ(peer->m_Sent.back(), "%TORYO");
    EXPECT_TRUE(capture.Contains("COM PORT 投了送信\r\n"));
    EXPECT_EQ(h.doc.m_nWinner, 1);
}

// Game ends announced by a server, with the network player as Black.
TEST(GameFlow, ServerResultsEndTheGame) {
    struct Case {
        const char* line;
        int winner;
    } cases[] = {{"#WIN", 1}, {"#LOSE", 0}, {"#DRAW", kNoWinner}, {"#CENSORED", kNoWinner}};
    for (const Case& c : cases) {
        GameHarness h;
        h.ui.m_NewGame = GameHarness::Players(PlayerKind::TcpClient, PlayerKind::Human);
        h.view->NewGame();
        ASSERT_EQ(h.doc.m_nNetworkState, 2);
        h.links.m_Network->Deliver("LOGIN:Marovan OK");  // verdicts count only from a server we logged into
        h.Pump();
        h.doc.m_nNetworkState = 10;  // the server has begun the game
        h.view->GameStart();
        ASSERT_EQ(h.view->State(), GameState::WaitNetwork);
        h.links.m_Network->Deliver("+7776FU");
        h.Pump();
        ASSERT_EQ(h.doc.MoveCount(), 1);
        ASSERT_EQ(h.view->State(), GameState::WaitPick);
        CSST reply;
        auto copy = std::make_unique<CBoard>(h.doc.Board());
        ASSERT_TRUE(ReadUsiMove(*copy, "3c3d", reply));
        h.view->DoMove(reply, 0);
        EXPECT_EQ(h.links.m_Network->m_Sent.back(), "-3334FU");
        h.links.m_Network->Deliver("-3334FU,T1");  // the server's echo
        h.links.m_Network->Deliver(c.line);
        h.Pump();
        EXPECT_EQ(h.view->State(), GameState::NoGame) << c.line;
        EXPECT_EQ(h.doc.m_nWinner, c.winner) << c.line;
        EXPECT_EQ(h.doc.MoveCount(), 2) << c.line;  // no result code from the server: no closing record
    }
}

TEST(GameFlow, AnsweringCommandsAreRefusedWhileTheGameEngineThinks) {
    GameHarness h;
    h.ui.m_NewGame = GameHarness::Players(PlayerKind::Engine, PlayerKind::Human);
    h.view->NewGame();  // no script: the engine keeps thinking
    ASSERT_EQ(h.view->State(), GameState::EngineThinking);
    EXPECT_FALSE(h.view->CanAnswer());
    EXPECT_FALSE(h.view->AnswerNextMove());
    // While the game's own search runs, answer requests are refused and make no new request, so
    // the count stays at one.
    EXPECT_FALSE(h.view->AnswerMate());
    EXPECT_EQ(h.engine.m_Requests.size(), 1u);
    h.engine.Answer(PlayUsi(h.engine.m_Requests.back(), "7g7f"));
    h.Pump();
    ASSERT_EQ(h.view->State(), GameState::WaitPick);
    // Once it is the human's turn the engine is free, and the answer search runs on it.
    EXPECT_TRUE(h.view->AnswerNextMove());
    h.engine.Answer(PlayUsi(h.engine.m_Requests.back(), "3c3d"));
    h.Pump();
    // An answer is shown, never played.
    EXPECT_EQ(h.doc.MoveCount(), 1);
    EXPECT_EQ(h.view->State(), GameState::WaitPick);
}

TEST(GameFlow, ALateResultOfAStoppedSearchChangesNothing) {
    GameHarness h;
    h.ui.m_NewGame = GameHarness::Players(PlayerKind::Engine, PlayerKind::Human);
    h.view->NewGame();
    h.engine.Answer(PlayUsi(h.engine.m_Requests.back(), "7g7f"));  // posted, not yet handled
    h.view->Navigate(kNavStop);
    COutputCapture capture;
    // The stop falls between the answer being posted and handled. Pumping therefore reports a
    // search that ended before the stop, and its move is not played.
    h.Pump();
    EXPECT_TRUE(capture.Contains("■■ 停止するまえに終了してしまった\r\n"));
    EXPECT_EQ(h.doc.MoveCount(), 0);
    EXPECT_EQ(h.view->State(), GameState::Stopped);
}

TEST(GameFlow, TheLibraryIsEndedWhenOneSideIsIt) {
    GameHarness h;
    h.links.m_bLibrary = true;
    h.ui.m_NewGame = GameHarness::Players(PlayerKind::Library, PlayerKind::Human);
    h.view->NewGame();
    ASSERT_EQ(h.view->State(), GameState::LibraryThinking);
    ASSERT_EQ(h.links.m_Library->m_Sent.size(), 1u);
    h.links.m_Library->Deliver("+7776FU", 55);
    h.Pump();
    // The value 55 delivered with the line is stored as the evaluation of ply 1.
    EXPECT_EQ(h.doc.Eval(1), 55);
    EXPECT_EQ(h.view->State(), GameState::WaitPick);
    h.view->Resign();
    // Resigning ends the game and closes the library link exactly once.
    EXPECT_EQ(h.links.m_Library->m_nClosed, 1);
}

TEST(GameFlow, NavigationClampsAtBothEnds) {
    GameHarness h;
    h.PlayRepetitionGame();
    const int last = h.doc.LastPly();
    struct Case {
        int from, step, to;
    } cases[] = {{4, -10, 0},       {0, -1, 0},
                 {0, -10, 0},       {last, 1, last},
                 {last, 10, last},  {5, 10, last},
                 {5, kNavFirst, 0}, {5, kNavLast, last},
                 {3, 1, 4},         {kNavRowBase + 7, kNavStop, 7}};
    for (const Case& c : cases) {
        // Rows are addressed as kNavRowBase plus a ply, and a from value already at or above
        // kNavRowBase is used as given. Steps are clamped to 0..last: from 5, a step of +10 lands
        // on last, and from 4, a step of -10 lands on 0.
        h.view->Navigate(c.from >= kNavRowBase ? c.from : kNavRowBase + c.from);
        h.view->Navigate(c.step);
        EXPECT_EQ(h.doc.CurrentPly(), c.to) << c.from << " " << c.step;
        EXPECT_EQ(h.view->SelectedRow(), c.to);
    }
    const int shown = h.doc.CurrentPly();
    // Asking for a ply past the last one is ignored, and the shown ply stays.
    h.doc.GoToPly(last + 1);
    EXPECT_EQ(h.doc.CurrentPly(), shown);
    EXPECT_EQ(h.view->State(), GameState::NoGame);
}

// A row appended during the game reads the same after the list is rebuilt from the record.
TEST(GameFlow, RowsAppendedAndRebuiltAgree) {
    GameHarness h;
    h.engine.m_Script = [](const CSearchRequest& r) {
        return PlayUsi(r, r.m_Moves.empty() ? "7g7f" : "3c3d", 120);
    };
    h.ui.m_NewGame = GameHarness::Players(PlayerKind::Engine, PlayerKind::Human);
    h.view->NewGame();
    h.Pump();
    ASSERT_EQ(h.doc.MoveCount(), 1);
    const std::vector<std::string> appended = h.view->MoveListTexts();
    ASSERT_EQ(appended.size(), 2u);
    // The row ends with the score of 120 that the script returned.
    EXPECT_EQ(appended[1], "  1 ▲７６歩(77)     1 00:01    120");
    h.view->Navigate(kNavStop);
    h.view->Resume();
    // After a stop and a resume, the list must read exactly as the rows appended live during play.
    EXPECT_EQ(h.view->MoveListTexts(), appended);
    CMoveListRow corrected = h.view->MoveListRows()[1];
    corrected.m_bCorrected = true;
    // Marking a row as corrected puts * in place of the space before the time.
    EXPECT_EQ(RowText(corrected), "  1 ▲７６歩(77)     1*00:01    120");
}

}  // namespace
}  // namespace marovan::test
