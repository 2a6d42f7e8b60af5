// A direct match between two game controllers over a real connection on 127.0.0.1, one listening with
// a password, with everything written to the output window and the log file.
#include <gtest/gtest.h>

#include <fstream>

#include "app/game_fakes.h"
#include "app/game_harness.h"
#include "app/marovandoc.h"
#include "app/marovanview.h"
#include "app/tcplinks.h"
#include "platform/infowindow.h"
#include "platform/scheduler.h"
#include "platform/uiqueue.h"
#include "support/loopback.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

class DirectMatch : public TempFolderTest {};

// One side of the match: its own document, controller, engine and connection; the UI queue is shared.
struct Side {
    Side(CManualUiQueue& queue, const std::string& bindHost)
        : engine(queue), links(queue, CTcpOptions{20, 50}, bindHost) {
        view = std::make_unique<CMarovanView>(
            doc, CViewServices{ui, queue, scheduler, engine, links, nullptr, {}});
    }
    CVirtualScheduler scheduler;
    CFakeGameUi ui;
    CScriptedEngine engine;
    CTcpLinks links;
    CMarovanDoc doc;
    std::unique_ptr<CMarovanView> view;
};

// Four moves, then Black is mated and resigns.
CSearchResult ShortGame(const CSearchRequest& r) {
    static const char* const kMoves[] = {"7g7f", "3c3d", "2g2f", "8c8d"};
    const size_t n = r.m_Moves.size();
    if (n < 4) return PlayUsi(r, kMoves[n]);
    return PlayUsi(r, "2f2e", -30000);
}

// Logs are checked both ways: the output window copy sent and received by the server, and the log
// file.
TEST_F(DirectMatch, OverLoopbackLogsNoPasswordEitherWay) {
    const std::string secret = "pw-Xyzzy";
    // The capture starts before either side is built, so the whole login exchange is caught.
    COutputCapture capture(9);
    // The log is opened before the sides exist so that every line of the match also goes to the
    // file in the temporary folder.
    ASSERT_TRUE(TheInfoWindow().OpenLog(m_dir / "Marovan.log"));
    CManualUiQueue queue;
    // Both sides share one queue, so every callback of server, client, engines and connections
    // runs on this thread when the loop below pumps it.
    Side server(queue, "127.0.0.1"), client(queue, "");
    // Each engine picks its next move by how many moves the request already holds, so one script
    // serves both colours.
    server.engine.m_Script = client.engine.m_Script = &ShortGame;

    CGameConditions s = GameHarness::Players(PlayerKind::Engine, PlayerKind::TcpServer);
    s.m_nTcpMode = 1;
    s.m_nTcpServerPort = 0;  // a free port
    s.m_TcpPassword = secret;
    server.ui.m_NewGame = s;
    server.view->NewGame();
    // The server must already be waiting for a login before the client connects.
    ASSERT_EQ(server.doc.m_nNetworkState, csa::kServerWaitLogin);

    CGameConditions c = GameHarness::Players(PlayerKind::TcpClient, PlayerKind::Engine);
    c.m_nTcpMode = 1;
    c.m_bTcpExtMode = false;
    c.m_TcpClientIp = "127.0.0.1";
    // Port 0 lets the system pick a port, so the client reads the one the server actually bound,
    // which exists only after the server's NewGame.
    c.m_nTcpClientPort = server.links.LastPort();
    c.m_TcpUserName = "visitor";
    c.m_TcpPassword = secret;
    client.ui.m_NewGame = c;
    client.view->NewGame();

    bool started = false;
    // `started` latches once both views have left NoGame. Without it, the NoGame state both views
    // hold before connecting would end the loop at once.
    auto over = [&] {
        started = started ||
                  (server.view->State() != GameState::NoGame && client.view->State() != GameState::NoGame);
        return started && server.view->State() == GameState::NoGame &&
               client.view->State() == GameState::NoGame;
    };
    // Each pump waits at most 10 ms and the whole loop is bounded by kNetWait, so a stalled
    // connection fails the assertion below instead of hanging.
    for (auto end = std::chrono::steady_clock::now() + kNetWait;
         !over() && std::chrono::steady_clock::now() < end;)
        queue.waitAndPump(std::chrono::milliseconds(10));
    ASSERT_TRUE(over());
    // The log is closed here, before the file is read back.
    TheInfoWindow().CloseLog();

    EXPECT_EQ(server.doc.m_nWinner, 1);
    // Both documents record the same winner.
    EXPECT_EQ(client.doc.m_nWinner, 1);
    EXPECT_EQ(server.doc.PlayerName(1), "visitor");
    ASSERT_EQ(server.doc.MoveCount(), 5);
    ASSERT_EQ(client.doc.MoveCount(), 5);
    // Only the first four entries are moves. The fifth is the resignation checked next.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(server.doc.Record().m_Moves[i].SameMove(client.doc.Record().m_Moves[i]));
    EXPECT_EQ(server.doc.Record().m_Moves[4].m_nStatus, kStatusResign);

    std::ifstream in(m_dir / "Marovan.log", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The login line reaches the file with the password masked, and the password appears nowhere
    // in it.
    EXPECT_NE(log.find("LOGIN visitor *****"), std::string::npos);
    EXPECT_EQ(log.find(secret), std::string::npos);
    // Both the sent and the received copies of the login line are masked on the output window.
    EXPECT_TRUE(capture.Contains("TCP送信:[LOGIN visitor *****]"));
    EXPECT_TRUE(capture.Contains("TCP受信(UI):<LOGIN visitor *****>"));
    EXPECT_FALSE(capture.Contains(secret));
}

}  // namespace
}  // namespace marovan::test
