// The CSA protocol in the game flow, with a scripted peer: logging in, the game summary, starting,
// the server's echoes and verdicts, the waiting-user list, and the server role's login check.
#include "app/csaprotocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/game_harness.h"
#include "board/notation.h"
#include "board/positiontext.h"
#include "board/sfen.h"
#include "platform/infowindow.h"
#include "records/csa.h"
#include "support/board_fixture.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

// Conditions of a client through a shogi server in standard mode: we play Black.
CGameConditions ServerClient(PlayerKind black = PlayerKind::Human) {
    // With m_bTcpExtMode off, the client expects the game summary straight after the login reply
    // and sends no %% commands.
    CGameConditions c = GameHarness::Players(black, PlayerKind::TcpClient);
    c.m_bTcpExtMode = false;
    c.m_TcpUserName = "me";
    c.m_TcpPassword = "game-600-10,trip";
    return c;
}

void Deliver(GameHarness& h, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        // Pumping after each line lets the session act on it before the next line arrives, as it
        // would between network reads.
        h.links.m_Network->Deliver(line);
        h.Pump();
    }
}

// What a shogi server sends from the login reply to the start, with the given position block.
std::vector<std::string> Summary(const std::string& yourTurn, const std::string& position) {
    // The first line is the login reply; callers that have already delivered it drop it.
    std::vector<std::string> lines = {"LOGIN:me OK",           "BEGIN Game_Summary", "Protocol_Version:1.1",
                                      "Game_ID:20261213-1",    "Name+:black-player", "Name-:white-player",
                                      "Your_Turn:" + yourTurn, "To_Move:+",          "BEGIN Position"};
    std::istringstream in(position);
    for (std::string line; std::getline(in, line);) {
        // A trailing carriage return is cut, so position text with CRLF line ends gives the same
        // lines.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    lines.insert(lines.end(), {"END Position", "END Game_Summary"});
    return lines;
}

// The even starting position in CSA rows P1 to P9, with empty hands for both sides and Black to
// move.
const char* const kEvenPosition =
    "P1-KY-KE-GI-KI-OU-KI-GI-KE-KY\nP2 * -HI *  *  *  *  * -KA * \nP3-FU-FU-FU-FU-FU-FU-FU-FU-FU\n"
    "P4 *  *  *  *  *  *  *  *  * \nP5 *  *  *  *  *  *  *  *  * \nP6 *  *  *  *  *  *  *  *  * \n"
    "P7+FU+FU+FU+FU+FU+FU+FU+FU+FU\nP8 * +KA *  *  *  *  * +HI * "
    "\nP9+KY+KE+GI+KI+OU+KI+GI+KE+KY\nP+\nP-\n+\n";

TEST(CsaClient, SwapsSidesAndPlaysTheInitialMovesOfTheSummary) {
    GameHarness h;
    h.ui.m_NewGame = ServerClient();
    h.view->NewGame();
    ASSERT_EQ(h.doc.m_nNetworkState, csa::kClientWaitLogin);
    COutputCapture capture;
    // We asked for Black; the server gives us White, after two moves already played.
    Deliver(h, Summary("-", std::string(kEvenPosition) + "+2726FU,T12\n-8384FU,T7\n+2625FU,T3\n"));
    // Your_Turn:- against a request for Black makes the session swap the two players rather than
    // refuse the game.
    EXPECT_TRUE(capture.Contains("TCP:手番が想定と異なるため入れ替える"));
    ASSERT_FALSE(h.links.m_Network->m_Sent.empty());
    EXPECT_EQ(h.links.m_Network->m_Sent.back(), "AGREE");
    EXPECT_EQ(h.doc.m_nNetworkState, csa::kClientWaitStart);
    Deliver(h, {"START:20261213-1"});
    EXPECT_EQ(h.doc.m_nNetworkState, csa::kGame);
    EXPECT_EQ(h.doc.m_Cond.m_nPlayer[0], PlayerKind::TcpClient);
    EXPECT_EQ(h.doc.m_Cond.m_nPlayer[1], PlayerKind::Human);
    EXPECT_EQ(h.doc.PlayerName(0), "black-player");
    ASSERT_EQ(h.doc.MoveCount(), 3);
    // Each move's T time adds to its side's total: Black's 12 and 3 give 15 after move 3, and
    // White's single move gives 7.
    EXPECT_EQ(h.doc.CumulativeTime(1), 12);
    EXPECT_EQ(h.doc.CumulativeTime(2), 7);
    EXPECT_EQ(h.doc.CumulativeTime(3), 15);
    EXPECT_EQ(h.view->State(), GameState::WaitPick);  // White, ours, is to move
    // The move list shows one row more than the three moves.
    EXPECT_EQ(h.view->MoveListRows().size(), 4u);
}

// Plays the start of a client game in which we are Black: the server has said START.
void StartAsBlack(GameHarness& h, CGameConditions c = ServerClient()) {
    h.ui.m_NewGame = c;
    h.view->NewGame();
    // Your_Turn:+ matches the request, so no swap takes place.
    Deliver(h, Summary("+", kEvenPosition));
    Deliver(h, {"START:20261213-1"});
    ASSERT_EQ(h.doc.m_nNetworkState, csa::kGame);
}

CSST Usi(GameHarness& h, const char* usi) {
    CSST move;
    // The move is read on a copy, so parsing never touches the document's board.
    auto copy = std::make_unique<CBoard>(h.doc.Board());
    EXPECT_TRUE(ReadUsiMove(*copy, usi, move)) << usi;
    return move;
}

TEST(CsaClient, TheServersEchoCorrectsTheMeasuredTime) {
    GameHarness h;
    StartAsBlack(h);
    ASSERT_EQ(h.view->State(), GameState::WaitPick);
    // Three seconds of measured thought before our move give a cumulative time of 3 until the
    // server's echo reports 5.
    h.Advance(3000);
    h.view->DoMove(Usi(h, "7g7f"), 0);
    EXPECT_EQ(h.links.m_Network->m_Sent.back(), "+7776FU");
    EXPECT_EQ(h.doc.CumulativeTime(1), 3);
    COutputCapture capture;
    // The echo's T5 replaces the measured 3 in the record, on Black's clock and in the move list
    // row.
    Deliver(h, {"+7776FU,T5"});
    EXPECT_TRUE(capture.Contains("計測時間:3 サーバ計測時間:5\r\n"));
    EXPECT_EQ(h.doc.CumulativeTime(1), 5);
    EXPECT_EQ(h.doc.m_nClock[0], 5);
    EXPECT_EQ(h.doc.MoveCount(), 1);
    EXPECT_NE(RowText(h.view->MoveListRows()[1]).find("  5*00:05"), std::string::npos)
        << RowText(h.view->MoveListRows()[1]);
    // The opponent's move with its time, then an echo that agrees changes nothing.
    Deliver(h, {"-3334FU,T2", "+2726FU,T1"});
    EXPECT_EQ(h.doc.MoveCount(), 2);
    EXPECT_EQ(h.doc.CumulativeTime(2), 2);
}

TEST(CsaClient, AVerdictBeforeTheEchoTakesOurLastMoveBack) {
    GameHarness h;
    StartAsBlack(h);
    h.view->DoMove(Usi(h, "7g7f"), 0);
    Deliver(h, {"+7776FU,T1", "-3334FU,T1"});
    h.view->DoMove(Usi(h, "2g2f"), 0);
    // The verdict arrives while our 2g2f is still unconfirmed, so that move leaves the record and
    // the time-up entry takes its place at index 2.
    Deliver(h, {"#TIME_UP", "#LOSE"});
    EXPECT_EQ(h.view->State(), GameState::NoGame);
    EXPECT_EQ(h.doc.m_nWinner, 1);
    ASSERT_EQ(h.doc.MoveCount(), 3);  // the two moves the server played, then the loss on time
    EXPECT_EQ(h.doc.Record().m_Moves[2].m_nStatus, kStatusTimeUp);
    EXPECT_EQ(h.view->MoveListRows().size(), 4u);
}

TEST(CsaClient, AResignationThroughTheServerWaitsForTheVerdict) {
    GameHarness h;
    StartAsBlack(h);
    h.view->DoMove(Usi(h, "7g7f"), 0);
    Deliver(h, {"+7776FU,T1"});
    // Once the echo arrives it is White's turn, and the view waits on the network.
    ASSERT_EQ(h.view->State(), GameState::WaitNetwork);
    Deliver(h, {"%TORYO"});
    // The opponent's %TORYO alone ends nothing; the game ends only with the server's #RESIGN and
    // #WIN.
    EXPECT_EQ(h.view->State(), GameState::WaitNetwork);
    Deliver(h, {"#RESIGN", "#WIN"});
    EXPECT_EQ(h.view->State(), GameState::NoGame);
    EXPECT_EQ(h.doc.m_nWinner, 0);
    // The record holds 7g7f and then the resignation entry at index 1.
    ASSERT_EQ(h.doc.MoveCount(), 2);
    EXPECT_EQ(h.doc.Record().m_Moves[1].m_nStatus, kStatusResign);
}

// The server judges repetition: a perpetual check here at its third occurrence plays on.
TEST(CsaClient, PerpetualCheckPlaysOnUntilTheServersVerdict) {
    GameHarness h;
    // The engine answers by the number of moves so far: 1c1a first, then 1a1b and 1b1a in turns.
    // Each is a rook check along the rank of White's king as it steps between 9a and 9b.
    h.engine.m_Script = [](const CSearchRequest& r) {
        const size_t n = r.m_Moves.size();
        return PlayUsi(r, n == 0 ? "1c1a" : (n / 2) % 2 == 1 ? "1a1b" : "1b1a");
    };
    h.ui.m_NewGame = ServerClient(PlayerKind::Engine);
    h.view->NewGame();
    CBoard board;
    ASSERT_EQ(SetupFromTokens(board, "+OU59 +HI13 -OU91", 0, true), 1);
    Deliver(h, Summary("+", CsaPositionText(board)));
    Deliver(h, {"START:x"});
    ASSERT_EQ(h.doc.MoveCount(), 1);  // our first check
    for (int i = 0; i < 8; ++i) {
        // Each round echoes our last move with a time and then plays White's reply, which the
        // engine answers with the next check.
        Deliver(h, {h.links.m_Network->m_Sent.back() + ",T1", i % 2 == 0 ? "-9192OU" : "-9291OU"});
        ASSERT_NE(h.view->State(), GameState::NoGame) << "after White's move " << i + 1;
    }
    // One opening check plus eight rounds of two moves make 1 + 8 * 2 = 17, and no repetition rule
    // on our side has ended the game.
    EXPECT_EQ(h.doc.MoveCount(), 17);
    // The server's #OUTE_SENNICHITE with #LOSE makes White the winner and adds the repetition
    // entry at record index 17.
    Deliver(h, {h.links.m_Network->m_Sent.back() + ",T1", "#OUTE_SENNICHITE", "#LOSE"});
    EXPECT_EQ(h.view->State(), GameState::NoGame);
    EXPECT_EQ(h.doc.m_nWinner, 1);
    EXPECT_EQ(h.doc.Record().m_Moves[17].m_nStatus, kStatusSennichite);
}

TEST(CsaClient, WhoWithoutWaitingUsersLogsOut) {
    GameHarness h;
    CGameConditions c = ServerClient();
    c.m_bTcpExtMode = true;
    c.m_nTcpGameNameMode = 1;
    h.ui.m_NewGame = c;
    h.view->NewGame();
    // With game name mode 1, a confirmed extended login makes the client ask for the waiting-user
    // list instead of a game.
    Deliver(h, {"LOGIN:me OK", "##[LOGIN] +OK"});
    EXPECT_EQ(h.links.m_Network->m_Sent.back(), "%%WHO");
    EXPECT_EQ(h.doc.m_nNetworkState, csa::kWhoList);
    // alice is connected but not waiting, so the list ends with no one to play.
    Deliver(h, {"##[WHO] alice x1 connected", "##[WHO] +OK"});
    EXPECT_EQ(h.ui.m_Messages, std::vector<std::string>{"待ち状態のユーザが誰もいません"});
    EXPECT_EQ(h.links.m_Network->m_Sent.back(), "LOGOUT");
    EXPECT_EQ(h.view->StatusLine(), "対局停止");
    // LOGOUT goes out at once, but the connection closes only after kLogoutPauseMs.
    h.Advance(CMarovanView::kLogoutPauseMs);
    EXPECT_EQ(h.links.m_Network->m_nClosed, 1);
    EXPECT_EQ(h.doc.m_nNetworkState, csa::kIdle);
}

TEST(CsaClient, ExtendedModeAsksForTheGameAndShowsTheServersRefusal) {
    GameHarness h;
    CGameConditions c = ServerClient();
    c.m_bTcpExtMode = true;
    c.m_TcpGameName = "Marovan";
    c.m_bTcpGameNameNoSpecifi = false;
    h.ui.m_NewGame = c;
    h.view->NewGame();
    Deliver(h, {"LOGIN:me OK", "##[LOGIN] +OK"});
    EXPECT_EQ(h.links.m_Network->m_Sent.back(), "%%GAME Marovan +");  // the opponent plays White
    // An ##[ERROR] reply from the server is shown in the status line as it stands.
    Deliver(h, {"##[ERROR] bad game name"});
    EXPECT_EQ(h.view->StatusLine(), "##[ERROR] bad game name");
}

TEST(CsaClient, ALoginAnswerForAnotherNameIsNoLogin) {
    GameHarness h;
    h.ui.m_NewGame = ServerClient();
    h.view->NewGame();
    // A login reply that names someone other than our user counts as a failed login: the
    // connection closes and the session goes idle.
    Deliver(h, {"LOGIN:someone OK"});
    EXPECT_EQ(h.doc.m_nNetworkState, csa::kIdle);
    EXPECT_FALSE(h.view->Csa().m_bLoggedIn);
    EXPECT_EQ(h.links.m_Network->m_nClosed, 1);
}

TEST(CsaClient, ALoginWithNoServerSaysSoInTheStatusBar) {
    GameHarness h;
    h.doc.m_Cond = ServerClient();
    h.links.m_bFailNetwork = true;
    h.view->LoginOnly();
    // With the network link set to fail, the status line must start with the server's address;
    // rfind at position 0 is a prefix test.
    EXPECT_EQ(h.view->StatusLine().rfind("サーバ[" + h.doc.m_Cond.m_TcpClientIp + ":", 0), 0u)
        << h.view->StatusLine();
    EXPECT_EQ(h.doc.m_nNetworkState, csa::kIdle);
}

TEST(CsaClient, LoginOnlyReachesTheExtendedModeAndLogsOut) {
    GameHarness h;
    h.doc.m_Cond = ServerClient();
    h.view->LoginOnly();
    // LoginOnly opens a session that stops after the extended login instead of asking for a game.
    EXPECT_EQ(h.doc.m_nNetworkState, csa::kLoginOnlyWaitLogin);
    Deliver(h, {"LOGIN:me OK", "##[LOGIN] +OK"});
    EXPECT_EQ(h.doc.m_nNetworkState, csa::kLoginOnly);
    EXPECT_TRUE(h.view->Csa().m_bExtendedConfirmed);
    ASSERT_TRUE(h.view->CanLogout());
    h.view->Logout();
    EXPECT_EQ(h.links.m_Network->m_Sent.back(), "LOGOUT");
    // Logout sends LOGOUT without closing the connection; the close waits for the pause.
    EXPECT_EQ(h.links.m_Network->m_nClosed, 0);
    h.Advance(CMarovanView::kLogoutPauseMs);
    EXPECT_EQ(h.links.m_Network->m_nClosed, 1);
}

class CsaSeries : public TempFolderTest {};

// A server in standard mode closes the connection after each game; in extended mode it stays open.
TEST_F(CsaSeries, TheNextGameLogsInAgainOrAsksOnTheSameConnection) {
    // In each mode one game of a two-game series is played, with the opponent resigning after our
    // first move.
    for (const bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended" : "standard");
        GameHarness h(m_dir);
        CGameConditions c = ServerClient();
        c.m_bSeries = true;
        c.m_nSeriesLength = 2;
        c.m_bTcpExtMode = extended;
        c.m_TcpGameName = "Marovan-600-10";
        c.m_bTcpGameNameNoSpecifi = false;
        h.ui.m_NewGame = c;
        h.view->NewGame();
        if (extended) Deliver(h, {"LOGIN:me OK", "##[LOGIN] +OK"});
        std::vector<std::string> summary = Summary("+", kEvenPosition);
        // In extended mode the login reply has already been delivered, so the summary's first line
        // is dropped.
        if (extended) summary.erase(summary.begin());
        Deliver(h, summary);
        Deliver(h, {"START:1"});
        ASSERT_EQ(h.view->State(), GameState::WaitPick);
        h.view->DoMove(Usi(h, "7g7f"), 0);
        Deliver(h, {"+7776FU,T1", "%TORYO,T1", "#RESIGN", "#WIN"});
        EXPECT_EQ(h.doc.m_nSeriesWins + h.doc.m_nSeriesLosses, 1);
        if (extended) {
            EXPECT_EQ(h.links.m_Network->m_nOpened, 1);
            EXPECT_EQ(h.links.m_Network->m_Sent.back(), "%%GAME Marovan-600-10 -");  // the sides changed
            EXPECT_EQ(h.doc.m_nNetworkState, csa::kClientWaitSummary);
        } else {
            // In standard mode the server has closed the line, so the next game opens a second
            // connection and logs in again.
            EXPECT_EQ(h.links.m_Network->m_nOpened, 2);
            EXPECT_EQ(h.doc.m_nNetworkState, csa::kClientWaitLogin);
        }
    }
}

// The server role: a direct match in which the opponent logs into us.
CGameConditions Listening() {
    // We listen as the server, and the client must log in with the password pw.
    CGameConditions c = GameHarness::Players(PlayerKind::Human, PlayerKind::TcpServer);
    c.m_nTcpMode = 1;
    c.m_TcpPassword = "pw";
    return c;
}

TEST(CsaServer, RefusesAnEmptyNameAndAWrongPassword) {
    // An empty name, a missing password, a wrong one, and one that only begins with pw each get
    // exactly one LOGIN:incorrect before the connection closes.
    for (const char* login : {"LOGIN ", "LOGIN  pw", "LOGIN bob", "LOGIN bob wrong", "LOGIN bob pwx"}) {
        GameHarness h;
        h.ui.m_NewGame = Listening();
        h.view->NewGame();
        ASSERT_EQ(h.doc.m_nNetworkState, csa::kServerWaitLogin);
        Deliver(h, {login});
        EXPECT_EQ(h.links.m_Network->m_Sent, std::vector<std::string>{"LOGIN:incorrect"}) << login;
        EXPECT_EQ(h.links.m_Network->m_nClosed, 1) << login;
        EXPECT_EQ(h.doc.m_nNetworkState, csa::kIdle) << login;
    }
}

TEST(CsaServer, SendsTheSummaryStartsOnAgreeAndIgnoresAClientsVerdict) {
    GameHarness h;
    h.ui.m_NewGame = Listening();
    h.view->NewGame();
    COutputCapture capture(9);
    // Extra words after the password are accepted, and the client is given White under its own
    // name.
    Deliver(h, {"LOGIN bob pw x1"});
    const auto& sent = h.links.m_Network->m_Sent;
    ASSERT_GT(sent.size(), 5u);
    EXPECT_EQ(sent[0], "LOGIN:bob OK");
    EXPECT_EQ(sent[1], "BEGIN Game_Summary");
    EXPECT_NE(std::find(sent.begin(), sent.end(), "Your_Turn:-"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "Name-:bob"), sent.end());
    EXPECT_EQ(sent.back(), "END Game_Summary");
    EXPECT_EQ(h.doc.m_nNetworkState, csa::kServerWaitAgree);
    Deliver(h, {"AGREE"});
    EXPECT_EQ(sent.back(), "START");
    ASSERT_EQ(h.view->State(), GameState::WaitPick);
    h.view->DoMove(Usi(h, "7g7f"), 0);
    // A client may not send verdicts: #WIN and #RESIGN are logged as unsupported, and the game
    // keeps waiting for the client's move.
    Deliver(h, {"#WIN", "#RESIGN"});
    EXPECT_TRUE(capture.Contains("サポートしないコマンドを受信しました"));
    EXPECT_EQ(h.view->State(), GameState::WaitNetwork);
    Deliver(h, {"-3334FU"});
    EXPECT_EQ(h.doc.MoveCount(), 2);
    // Even with this capture, the words of the login line after the name never reach the output.
    EXPECT_FALSE(capture.Contains("pw x1"));
}

TEST(CsaProtocol, ServerGameNamesHaveTwoNumbersAtTheEnd) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {{"Marovan-600-10", true}, {"league-300-10F", true},   {"my-game-0-0", true},
                 {"Marovan", false},       {"Marovan-600", false},     {"-600-10", false},
                 {"Marovan-600-", false},  {"Maro van-600-10", false}, {"Marovan-6x0-10", false}};
    // A valid name ends in -digits-digits, where the last group may have a letter after it; it
    // needs a non-empty part in front and no spaces.
    for (const Case& c : cases) EXPECT_EQ(IsServerGameName(c.name), c.ok) << c.name;
}

TEST(CsaProtocol, AnyLineInAnyStateIsSafe) {
    const char* lines[] = {"",
                           "P",
                           "Your_Turn:",
                           "N+",
                           "LOGIN",
                           "LOGIN:",
                           "##[WHO]",
                           "END Position",
                           "BEGIN Position",
                           "+",
                           "-",
                           "#WIN",
                           "%",
                           "##[LOGIN] +OK",
                           "START",
                           "+9999XX,T-5",
                           "LOGIN x y z w"};
    // Every state from 0 to kGame, with odd states inside a position block, meets each malformed
    // or out-of-place line on a fresh session, and the state must stay within range.
    for (int state = 0; state <= csa::kGame; ++state) {
        for (const char* line : lines) {
            CCsaSession s;
            s.m_nState = state;
            s.m_bInPosition = state % 2 == 1;
            CCsaContext c;
            c.m_nPlayer[1] = PlayerKind::TcpClient;
            ReadCsaLine(s, c, line);
            EXPECT_GE(s.m_nState, 0);
            EXPECT_LE(s.m_nState, csa::kGame);
        }
    }
}

TEST(CsaProtocol, TheWaitingUserListKeeps256Lines) {
    CCsaSession s;
    s.m_nState = csa::kWhoList;
    COutputCapture capture;
    for (int i = 0; i < 300; ++i)
        ReadCsaLine(s, CCsaContext{}, "##[WHO] user" + std::to_string(i) + " game_waiting g-1-1 +");
    EXPECT_EQ(s.m_WaitingUsers.size(), csa::kMaxWaitingUsers);
    EXPECT_TRUE(s.m_bWaitingUsersDropped);
    std::string name;
    char mark = 0;
    // ReadWaitingUser takes the game name and the side mark from a kept line.
    ASSERT_TRUE(ReadWaitingUser(s.m_WaitingUsers[0], name, mark));
    EXPECT_EQ(name, "g-1-1");
    EXPECT_EQ(mark, '+');
}

// A server's times are bounded: an echo or a move with a time that no game holds keeps our measure.
TEST(CsaClient, AbsurdTimesFromTheServerAreRefused) {
    // An echo time that overflows, one of 3600000 seconds and a negative one are each refused.
    for (const char* echo : {"+7776FU,T99999999999999999999", "+7776FU,T3600000", "+7776FU,T-5"}) {
        SCOPED_TRACE(echo);
        GameHarness h;
        StartAsBlack(h);
        h.Advance(3000);
        h.view->DoMove(Usi(h, "7g7f"), 0);
        COutputCapture capture;
        Deliver(h, {echo});
        EXPECT_TRUE(capture.Contains("TCP:サーバ計測時間が不正なので無視します"));
        EXPECT_EQ(h.doc.CumulativeTime(1), 3);
        EXPECT_EQ(h.doc.m_nClock[0], 3);
        // The opponent's move with a time beyond any game is played with the measured time.
        h.Advance(2000);
        // The opponent's 100000000-second time is refused too, and the 2 seconds measured since
        // our move are recorded instead.
        Deliver(h, {"-3334FU,T100000000"});
        EXPECT_TRUE(capture.Contains("受信した消費時間が不正なので計測時間を使います:100000000秒"));
        ASSERT_EQ(h.doc.MoveCount(), 2);
        EXPECT_EQ(h.doc.CumulativeTime(2), 2);
    }
}

// More moves before the game than the record holds, or a position block without end: the game is
// refused before it starts, and board and record never part.
TEST(CsaClient, ASummaryTooLongForTheRecordIsRefused) {
    const char* const kShuffle[] = {"+2838HI", "-8272HI", "+3828HI", "-7282HI"};
    std::string moves;
    // kRecordCapacity + 1 rook moves, shuffling back and forth, are one more than the record can
    // hold.
    for (int i = 0; i <= kRecordCapacity; ++i) (moves += kShuffle[i % 4]) += "\n";
    std::string rows;
    // A hundred extra hand rows make the position block too long.
    for (int i = 0; i < 100; ++i) rows += "P+00FU\n";
    for (const std::string& extra : {moves, rows}) {
        GameHarness h;
        h.ui.m_NewGame = ServerClient();
        h.view->NewGame();
        COutputCapture capture;
        Deliver(h, Summary("+", kEvenPosition + extra));
        // Either refusal message is accepted, since the two inputs hit different limits.
        EXPECT_TRUE(capture.Contains("TCP:対局条件の指し手が多すぎるため切断します") ||
                    capture.Contains("TCP:対局条件の局面が長すぎるため切断します"));
        EXPECT_EQ(h.links.m_Network->m_Sent.back(), "LOGOUT");
        EXPECT_EQ(std::count(h.links.m_Network->m_Sent.begin(), h.links.m_Network->m_Sent.end(), "AGREE"), 0);
        EXPECT_EQ(h.doc.m_nNetworkState, csa::kIdle);
        // Replaying the record from the start board must reach the document's board hash, so no
        // move went into one without the other.
        auto replay = std::make_unique<CBoard>(h.doc.StartBoard());
        for (int i = 0; i < h.doc.MoveCount(); ++i) replay->Move(h.doc.Record().m_Moves[i]);
        EXPECT_EQ(replay->m_nHash, h.doc.Board().m_nHash);
    }
}

// Resigning while the server's player thinks: the resignation is ours and goes to the server.
TEST(CsaClient, AResignationOnTheOpponentsTurnIsOursAndReachesTheServer) {
    GameHarness h;
    StartAsBlack(h);
    h.view->DoMove(Usi(h, "7g7f"), 0);
    Deliver(h, {"+7776FU,T1"});
    ASSERT_EQ(h.view->State(), GameState::WaitNetwork);
    // Resigning is allowed on the opponent's turn.
    ASSERT_TRUE(h.view->CanResign());
    h.view->Resign();
    EXPECT_EQ(h.links.m_Network->m_Sent.back(), "%TORYO");
    EXPECT_EQ(h.doc.m_nWinner, 1);
    ASSERT_EQ(h.doc.MoveCount(), 2);
    EXPECT_EQ(h.doc.Record().m_Moves[1].m_nStatus, kStatusResign);
    // The resignation entry is Black's, our side, even though White was to move.
    EXPECT_EQ(h.doc.Record().m_Moves[1].m_nSrcOwner, 0);
    // The verdict that follows changes nothing.
    Deliver(h, {"#RESIGN", "#LOSE"});
    EXPECT_EQ(h.doc.m_nWinner, 1);
    EXPECT_EQ(h.doc.MoveCount(), 2);
}

}  // namespace
}  // namespace marovan::test
