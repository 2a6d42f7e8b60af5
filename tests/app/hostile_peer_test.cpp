// The game controller against shogi servers that misbehave on a real connection on 127.0.0.1: each
// case ends with a clear message and the record kept, and the same controller then plays a whole game
// against a server that behaves. A direct-match listener against clients that misbehave, and where a
// remembered password is found after a game.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "app/game_fakes.h"
#include "app/game_harness.h"
#include "app/marovandoc.h"
#include "app/marovanview.h"
#include "app/settings.h"
#include "app/tcplinks.h"
#include "platform/infowindow.h"
#include "platform/scheduler.h"
#include "platform/secretstore.h"
#include "platform/uiqueue.h"
#include "records/record.h"
#include "support/loopback.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

using Script = std::function<void(CLoopbackConnection&)>;

// Our engine plays Black: two moves, then it resigns.
CSearchResult TwoMovesThenResign(const CSearchRequest& r) {
    const size_t n = r.m_Moves.size();
    if (n == 0) return PlayUsi(r, "7g7f");
    if (n == 2) return PlayUsi(r, "2g2f");
    return PlayUsi(r, "2f2e", -30000);
}

// One controller with a real network link; the virtual clock follows the real one.
struct Player {
    explicit Player(CTcpOptions options = CTcpOptions{3, 50, 1500}, CSettings* settings = nullptr)
        : links(queue, options, "127.0.0.1") {
        engine.m_Script = &TwoMovesThenResign;
        view = std::make_unique<CMarovanView>(
            doc, CViewServices{ui, queue, scheduler, engine, links, settings, {}});
    }
    // Pumps the queue until `done` holds; false when it did not within the wait.
    bool RunUntil(const std::function<bool()>& done) {
        auto last = std::chrono::steady_clock::now();
        for (const auto end = last + kNetWait; std::chrono::steady_clock::now() < end;) {
            queue.waitAndPump(std::chrono::milliseconds(5));
            const auto now = std::chrono::steady_clock::now();
            scheduler.advance(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
            last = now;
            if (done()) return true;
        }
        return false;
    }
    bool Idle() const {
        return view->State() == GameState::NoGame && doc.m_nNetworkState == csa::kIdle &&
               !scheduler.isRunning(CMarovanView::kLogoutTimer);
    }
    // A game through the server at `port`: we are Black, our engine against the network.
    void Start(int port) {
        CGameConditions c = GameHarness::Players(PlayerKind::Engine, PlayerKind::TcpClient);
        c.m_nTcpMode = 0;
        c.m_bTcpExtMode = false;
        c.m_TcpClientIp = "127.0.0.1";
        c.m_nTcpClientPort = port;
        c.m_TcpUserName = "me";
        c.m_TcpPassword = m_Password;
        c.m_bTcpKeepPasswd = true;
        ui.m_NewGame = c;
        view->NewGame();
    }

    std::string m_Password = "game-600-10,trip";
    CManualUiQueue queue;
    CVirtualScheduler scheduler;
    CFakeGameUi ui;
    CScriptedEngine engine{queue};
    CTcpLinks links;
    CMarovanDoc doc;
    std::unique_ptr<CMarovanView> view;
};

// The server's side of a standard-mode game up to the start.
bool Greet(CLoopbackConnection& c) {
    const auto login = c.ReadLine();
    if (!login || login->rfind("LOGIN me ", 0) != 0) return false;
    for (const char* line :
         {"LOGIN:me OK", "BEGIN Game_Summary", "Protocol_Version:1.1", "Game_ID:g1", "Name+:me", "Name-:them",
          "Your_Turn:+", "To_Move:+", "BEGIN Position", "PI", "+", "END Position", "END Game_Summary"})
        c.SendLine(line);
    const auto agree = c.ReadLine();
    return agree && *agree == "AGREE" && c.SendLine("START:g1");
}

// Takes our next move, echoes it and answers with White's move number `i`; false at our resignation.
bool Exchange(CLoopbackConnection& c, int i) {
    static const char* const kWhite[] = {"-3334FU,T1", "-8384FU,T1", "-8485FU,T1"};
    const auto ours = c.ReadLine();
    if (!ours || *ours == "%TORYO") return false;
    return c.SendLine(*ours + ",T1") && c.SendLine(kWhite[i]);
}

// Runs the script as the server of one connection while the player plays through it.
void Serve(Player& p, const Script& script, const std::function<bool()>& over) {
    CLoopbackListener listener;
    std::atomic<bool> served{false};
    std::thread server([&] {
        CLoopbackConnection c = listener.Accept();
        if (c.IsOpen()) script(c);
        served = true;
    });
    p.Start(listener.Port());
    // `over` may act (log out), so it runs at every turn.
    EXPECT_TRUE(p.RunUntil([&] { return over() && served; }))
        << "served " << served << " state " << StateCode(p.view->State()) << " network "
        << p.doc.m_nNetworkState << " logout " << p.scheduler.isRunning(CMarovanView::kLogoutTimer);
    server.join();
}

// A server that behaves: the game goes on until we resign and it gives its verdict.
void Behaves(CLoopbackConnection& c) {
    if (!Greet(c)) return;
    for (int i = 0; Exchange(c, i); ++i) {
    }
    c.SendLine("#RESIGN");
    c.SendLine("#LOSE");
    c.WaitClosed();
}

void PlaysTheNextGame(Player& p) {
    SCOPED_TRACE("the next game");
    bool ended = false;
    Serve(p, &Behaves, [&] {
        if (!ended && p.doc.Record().EndRecord() != nullptr && p.Idle()) {
            ended = true;
            p.view->Logout();
        }
        return ended && p.Idle();
    });
    const CSST* end = p.doc.Record().EndRecord();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->m_nStatus, kStatusResign);
    EXPECT_EQ(p.doc.m_nWinner, 1);
    EXPECT_EQ(p.doc.Record().PlayedMoveCount(), 4);
}

TEST(HostileServer, EachMisdeedEndsWithAMessageAndTheRecordAndTheNextGamePlays) {
    struct Case {
        const char* name;
        Script script;
        const char* message;  // in the output window
        int played;           // moves the record keeps at least
        int ending;           // its closing record; 0 none (no game began)
    };
    const std::string megabyte(1 << 20, 'x');
    const Case cases[] = {
        {"drops the connection mid-game",
         [](CLoopbackConnection& c) {
             if (Greet(c)) Exchange(c, 0);
         },
         "TCP:通信が切断されました", 2, kStatusSuspend},
        {"sends a line of a megabyte",
         [&](CLoopbackConnection& c) {
             if (Greet(c) && Exchange(c, 0)) c.Send(megabyte + "\n");
         },
         "4096バイトを超える行を受信したので切断します", 2, kStatusSuspend},
        {"sends garbage and half a line",
         [](CLoopbackConnection& c) {
             if (!Greet(c) || !Exchange(c, 0)) return;
             c.ReadLine();
             c.Send("garbage\n\x01\xff\xfe\n+99\n-\n#\n%\n,T5\n-8384");
         },
         "受信した指し手は無効", 3, kStatusSuspend},
        {"sends an illegal move",
         [](CLoopbackConnection& c) {
             if (!Greet(c) || !Exchange(c, 0)) return;
             c.ReadLine();
             c.SendLine("-5958OU,T1");
             c.SendLine("-3322KA,T1");
         },
         "受信した指し手は無効", 3, kStatusSuspend},
        {"sends #WIN to the side that resigned",
         [](CLoopbackConnection& c) {
             if (!Greet(c)) return;
             for (int i = 0; Exchange(c, i); ++i) {
             }
             c.SendLine("#RESIGN");
             c.SendLine("#WIN");
         },
         "#WIN 受信", 4, kStatusResign},
        {"never answers the login",
         [](CLoopbackConnection& c) {
             c.ReadLine();
             c.WaitClosed();
         },
         "秒のあいだ相手から何も届かないので切断します", 0, 0},
        {"floods chat lines",
         [](CLoopbackConnection& c) {
             if (!Greet(c)) return;
             std::string flood;
             for (int i = 0; i < 5000; ++i) flood += "##[CHAT]spam: " + std::to_string(i) + "\n";
             c.Send(flood);
             for (int i = 0; Exchange(c, i); ++i) {
             }
             c.SendLine("#RESIGN");
             c.SendLine("#LOSE");
         },
         "spam: 4999", 4, kStatusResign},
        {"sends absurd times",
         [](CLoopbackConnection& c) {
             if (!Greet(c)) return;
             const auto ours = c.ReadLine();
             if (!ours) return;
             c.SendLine(*ours + ",T99999999999999999999");
             c.SendLine("-3334FU,T100000000");
             c.ReadLine();
         },
         "サーバ計測時間が不正なので無視します", 2, kStatusSuspend},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Player p;
        COutputCapture capture;
        Serve(p, k.script, [&] { return p.Idle() && capture.Contains("TCP:通信が切断されました"); });
        EXPECT_TRUE(capture.Contains(k.message));
        EXPECT_GE(p.doc.Record().PlayedMoveCount(), k.played);
        const CSST* end = p.doc.Record().EndRecord();
        if (k.ending == 0) {
            EXPECT_EQ(end, nullptr);
        } else {
            ASSERT_NE(end, nullptr);
            EXPECT_EQ(end->m_nStatus, k.ending);
        }
        if (k.ending == kStatusSuspend) {
            ASSERT_FALSE(p.ui.m_Results.empty());
            EXPECT_EQ(p.ui.m_Results.back(), "通信が切断されたため対局を中断しました");
        }
        if (k.ending == kStatusResign) {
            EXPECT_EQ(p.doc.m_nWinner, 1);  // a verdict after the end changes nothing
        }
        EXPECT_LE(p.doc.m_nClock[0] + p.doc.m_nClock[1], 60);
        PlaysTheNextGame(p);
    }
}

// Listening for a direct match: a client that says nothing is dropped after the time-out, a second
// one at the same time is refused, and a wrong password is refused.
TEST(HostileClient, TheListenerRefusesWhatIsNotItsOpponent) {
    Player p(CTcpOptions{3, 50, 2000});
    CGameConditions s = GameHarness::Players(PlayerKind::Engine, PlayerKind::TcpServer);
    s.m_nTcpMode = 1;
    s.m_nTcpServerPort = 0;
    s.m_TcpPassword = "pw-right";
    p.ui.m_NewGame = s;
    p.view->NewGame();
    ASSERT_EQ(p.doc.m_nNetworkState, csa::kServerWaitLogin);
    const int port = p.links.LastPort();
    COutputCapture capture;
    CLoopbackConnection silent, second, wrong;
    ASSERT_TRUE(silent.Connect(port));
    ASSERT_TRUE(p.RunUntil([&] { return capture.Contains("TCPIP接続しました:127.0.0.1"); }));
    ASSERT_TRUE(second.Connect(port));
    EXPECT_EQ(second.ReadLine(), "LOGIN:incorrect");
    EXPECT_TRUE(second.WaitClosed());
    EXPECT_TRUE(silent.WaitClosed());
    EXPECT_TRUE(capture.Contains("何も届かないので切断します"));
    EXPECT_EQ(p.doc.m_nNetworkState, csa::kServerWaitLogin);  // still waiting for the opponent

    ASSERT_TRUE(wrong.Connect(port));
    ASSERT_TRUE(wrong.SendLine("LOGIN visitor pw-wrong"));
    ASSERT_TRUE(p.RunUntil([&] { return p.doc.m_nNetworkState == csa::kIdle; }));
    EXPECT_EQ(wrong.ReadLine(), "LOGIN:incorrect");
    EXPECT_TRUE(wrong.WaitClosed());
    EXPECT_TRUE(capture.Contains("TCP:パスワードが違う"));
    EXPECT_FALSE(capture.Contains("pw-wrong"));
    EXPECT_EQ(p.view->State(), GameState::NoGame);
}

class SecretKept : public TempFolderTest {};

// After a server game with a remembered password it is in the keyring and nowhere else: not in the
// settings file, the log, the output window or the process list.
TEST_F(SecretKept, AfterAServerGameThePasswordIsOnlyInTheKeyring) {
    CMemorySecretStore keyring;
    CSettings settings(m_dir, &keyring);
    COutputCapture window(9);
    ASSERT_TRUE(TheInfoWindow().OpenLog(m_dir / "Marovan.log"));
    Player p(CTcpOptions{3, 50, 1500}, &settings);
    p.m_Password = "Zx9-kept-secret";
    PlaysTheNextGame(p);
    TheInfoWindow().CloseLog();

    std::string kept;
    ASSERT_TRUE(keyring.Read(CSettings::kPasswordSecretKey, kept));
    EXPECT_EQ(kept, p.m_Password);
    const std::string settingsFile = ReadBytes(m_dir / CSettings::kFileName);
    EXPECT_NE(settingsFile.find("TCP_USER_NAME=me"), std::string::npos);
    const std::string places[] = {settingsFile, ReadBytes(m_dir / "Marovan.log"), window.Text(),
                                  ReadBytes("/proc/self/cmdline"), ReadBytes("/proc/self/environ")};
    for (const std::string& place : places) EXPECT_EQ(place.find(p.m_Password), std::string::npos);
    EXPECT_TRUE(window.Contains("LOGIN me *****"));
}

}  // namespace
}  // namespace marovan::test
