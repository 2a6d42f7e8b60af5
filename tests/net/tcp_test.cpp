// CTcp over real sockets on 127.0.0.1: connecting, logging in, framing lines, handing them over one at
// a time, the bound on a line, and closing.
#include "net/tcp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/infowindow.h"
#include "platform/uiqueue.h"
#include "support/loopback.h"

namespace marovan::test {
namespace {

using namespace std::chrono_literals;

// A CTcp whose received lines are collected as the UI thread takes them.
struct TcpFixture {
    explicit TcpFixture(CTcpOptions options = {}) : tcp(queue, options) {
        tcp.SetLineHandler([this](const std::string& line, int) { lines.push_back(line); });
    }
    // Some ends come without a queued call (a failed connect): the condition is polled as well.
    bool PumpUntil(const std::function<bool()>& done) {
        for (auto end = std::chrono::steady_clock::now() + kNetWait;
             std::chrono::steady_clock::now() < end;) {
            if (done()) return true;
            queue.waitAndPump(10ms);
        }
        return done();
    }
    bool PumpUntilLines(size_t n) {
        return PumpUntil([&] { return lines.size() >= n; });
    }
    bool PumpUntilState(int state) {
        return PumpUntil([&] { return tcp.ConnectionState() == state; });
    }

    // Connects as "me" to a listener of the test and reads the login line there.
    CLoopbackConnection LoggedIn(CLoopbackListener& listener) {
        EXPECT_TRUE(tcp.InitClient("127.0.0.1", listener.Port(), "me", "pw", false));
        CLoopbackConnection peer = listener.Accept();
        EXPECT_EQ(peer.ReadLine(), "LOGIN me pw");
        return peer;
    }

    CManualUiQueue queue;
    CTcp tcp;
    std::vector<std::string> lines;
};

TEST(SocketErrors, TextsCarryTheirNumbers) {
    EXPECT_EQ(SocketErrorText(10061), "接続を拒否されました(10061)");
    EXPECT_EQ(SocketErrorText(SocketErrorFromErrno(ECONNREFUSED)), "接続を拒否されました(10061)");
    EXPECT_EQ(SocketErrorText(SocketErrorFromErrno(EADDRINUSE)), "アドレスは使用中です(10048)");
    EXPECT_EQ(SocketErrorText(12345), "未知のWSAエラーです(12345)");
}

TEST(TcpClient, GivesUpAfterTwentyRefusals) {
    COutputCapture capture;
    TcpFixture f(CTcpOptions{20, 1});
    ASSERT_TRUE(f.tcp.InitClient("127.0.0.1", FreeLoopbackPort(), "me", "pw", false));
    ASSERT_TRUE(f.PumpUntil([&] { return capture.Contains("TCP受信停止"); }));
    EXPECT_TRUE(
        capture.Contains("CTcp::InitClient() クライアント接続エラー：接続を拒否されました(10061)\r\n"));
    EXPECT_EQ(f.tcp.ConnectionState(), CTcp::kNotConnected);
    EXPECT_FALSE(f.tcp.SendLine("AGREE"));
}

TEST(TcpClient, RetriesUntilTheServerListens) {
    const int port = FreeLoopbackPort();
    TcpFixture f(CTcpOptions{20, 250});  // five seconds for the listener to come up
    ASSERT_TRUE(f.tcp.InitClient("127.0.0.1", port, "me", "pw", false));
    std::this_thread::sleep_for(100ms);
    // The same port, now listening.
    struct PortListener {
        explicit PortListener(int p) : fd(::socket(AF_INET, SOCK_STREAM, 0)) {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(p));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0;
        }
        ~PortListener() { ::close(fd); }
        int fd;
        bool ok = false;
    } server(port);
    ASSERT_TRUE(server.ok);
    CLoopbackConnection peer(::accept(server.fd, nullptr, nullptr));
    EXPECT_EQ(peer.ReadLine(), "LOGIN me pw");
    EXPECT_TRUE(f.PumpUntilState(CTcp::kConnected));
}

TEST(TcpClient, LogsInFirstAndMasksThePasswordInTheLog) {
    COutputCapture capture(9);
    CLoopbackListener listener;
    TcpFixture f;
    ASSERT_TRUE(f.tcp.InitClient("127.0.0.1", listener.Port(), "alice", "s3cret", true));
    // Sent while connecting: it waits and follows the login line.
    EXPECT_TRUE(f.tcp.SendLine("%%WHO"));
    CLoopbackConnection peer = listener.Accept();
    ASSERT_TRUE(peer.IsOpen());
    EXPECT_EQ(peer.ReadLine(), "LOGIN alice s3cret x1");
    EXPECT_EQ(peer.ReadLine(), "%%WHO");
    ASSERT_TRUE(f.PumpUntilState(CTcp::kConnected));
    EXPECT_TRUE(capture.Contains("TCP送信:[LOGIN alice ***** x1]"));
    EXPECT_FALSE(capture.Contains("s3cret"));
}

TEST(TcpReceive, FramesLinesAndHandsThemOverOneAtATime) {
    COutputCapture capture;
    CLoopbackListener listener;
    TcpFixture f;
    CLoopbackConnection peer = f.LoggedIn(listener);
    ASSERT_TRUE(peer.IsOpen());
    // An empty line, CR LF endings, two lines in one packet and a line in two packets.
    ASSERT_TRUE(peer.Send("\r\nAGREE\r\nSTART:1 \n+7776FU\n-33"));
    for (auto end = std::chrono::steady_clock::now() + kNetWait;
         f.queue.pending() == 0 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(50ms);
    // The next line waits in the socket until the first is taken.
    EXPECT_EQ(f.queue.pending(), 1u);
    ASSERT_TRUE(peer.Send("34FU\n"));
    ASSERT_TRUE(f.PumpUntilLines(4));
    EXPECT_EQ(f.lines, (std::vector<std::string>{"AGREE", "START:1", "+7776FU", "-3334FU"}));
    EXPECT_TRUE(capture.Contains("TCP受信:空行を受信->無視\r\n"));
}

TEST(TcpReceive, AnEndlessLineClosesTheConnection) {
    COutputCapture capture;
    CLoopbackListener listener;
    TcpFixture f;
    CLoopbackConnection peer = f.LoggedIn(listener);
    ASSERT_TRUE(peer.IsOpen());
    std::thread writer([&peer] { peer.Send(std::string(1 << 20, 'x')); });
    EXPECT_TRUE(peer.WaitClosed());
    writer.join();
    EXPECT_TRUE(f.PumpUntilState(CTcp::kNotConnected));
    EXPECT_TRUE(f.lines.empty());
    EXPECT_TRUE(capture.Contains("4096バイトを超える行を受信したので切断します"));
}

TEST(TcpReceive, ALineQueuedDuringCloseFromTheHandlerIsDropped) {
    CLoopbackListener listener;
    TcpFixture f;
    f.tcp.SetLineHandler([&f](const std::string& line, int) {
        f.lines.push_back(line);
        f.tcp.Close();
    });
    CLoopbackConnection peer = f.LoggedIn(listener);
    ASSERT_TRUE(peer.IsOpen());
    ASSERT_TRUE(peer.Send("LOGIN:me OK\nSECOND\n"));
    ASSERT_TRUE(f.PumpUntilLines(1));
    EXPECT_TRUE(peer.WaitClosed());
    f.queue.pump();
    EXPECT_EQ(f.lines, std::vector<std::string>{"LOGIN:me OK"});
    EXPECT_EQ(f.tcp.ConnectionState(), CTcp::kNotConnected);
}

TEST(TcpServer, AcceptsOneOpponentAndSendsNoLogin) {
    COutputCapture capture;
    TcpFixture f;
    ASSERT_TRUE(f.tcp.InitServer(0, "127.0.0.1"));
    ASSERT_GT(f.tcp.Port(), 0);
    CLoopbackConnection peer;
    ASSERT_TRUE(peer.Connect(f.tcp.Port()));
    ASSERT_TRUE(peer.SendLine("LOGIN bob pw"));
    ASSERT_TRUE(f.PumpUntilLines(1));
    EXPECT_EQ(f.lines[0], "LOGIN bob pw");
    EXPECT_TRUE(capture.Contains("TCPIP接続しました:127.0.0.1"));
    ASSERT_TRUE(f.tcp.SendLine("LOGIN:bob OK"));
    EXPECT_EQ(peer.ReadLine(), "LOGIN:bob OK");
    peer.Close();
    EXPECT_TRUE(f.PumpUntilState(CTcp::kNotConnected));
    EXPECT_TRUE(capture.Contains("CTcp::ReceiveLine() ソケットが閉じています"));
}

TEST(TcpServer, APortInUseFailsAtOnce) {
    CLoopbackListener taken;
    TcpFixture f;
    COutputCapture capture;
    EXPECT_FALSE(f.tcp.InitServer(taken.Port(), "127.0.0.1"));
    EXPECT_TRUE(capture.Contains("bindで失敗しました:アドレスは使用中です(10048)"));
    // Closing a listener that never got an opponent ends its thread.
    ASSERT_TRUE(f.tcp.InitServer(0, "127.0.0.1"));
    f.tcp.Close();
    EXPECT_EQ(f.tcp.ConnectionState(), CTcp::kNotConnected);
}

TEST(TcpServer, DropsASilentClientRefusesASecondAndWaitsForTheOpponent) {
    COutputCapture capture;
    // Long enough that the second client comes while the first is still being waited for.
    TcpFixture f(CTcpOptions{20, 50, 2000});
    ASSERT_TRUE(f.tcp.InitServer(0, "127.0.0.1"));
    CLoopbackConnection silent, second, opponent;
    ASSERT_TRUE(silent.Connect(f.tcp.Port()));
    ASSERT_TRUE(f.PumpUntilState(CTcp::kConnected));
    ASSERT_TRUE(second.Connect(f.tcp.Port()));
    EXPECT_EQ(second.ReadLine(), "LOGIN:incorrect");
    EXPECT_TRUE(second.WaitClosed());
    EXPECT_TRUE(capture.Contains("TCP:対局中のため2人目の接続を断りました"));
    EXPECT_TRUE(silent.WaitClosed());
    EXPECT_TRUE(capture.Contains("CTcp::ReceiveLine() 2秒のあいだ相手から何も届かないので切断します"));
    // The listener is still there for the opponent, who is not timed out once it has spoken.
    ASSERT_TRUE(opponent.Connect(f.tcp.Port()));
    ASSERT_TRUE(opponent.SendLine("LOGIN bob pw"));
    ASSERT_TRUE(f.PumpUntilLines(1));
    EXPECT_EQ(f.lines[0], "LOGIN bob pw");
    std::this_thread::sleep_for(2200ms);
    ASSERT_TRUE(f.tcp.SendLine("LOGIN:bob OK"));
    EXPECT_EQ(opponent.ReadLine(), "LOGIN:bob OK");
    EXPECT_EQ(f.tcp.ConnectionState(), CTcp::kConnected);
}

TEST(TcpClient, GivesUpOnAServerThatNeverAnswersTheLogin) {
    COutputCapture capture;
    CLoopbackListener listener;
    TcpFixture f(CTcpOptions{20, 50, 300});
    bool lost = false;
    f.tcp.SetLostHandler([&lost] { lost = true; });
    CLoopbackConnection peer = f.LoggedIn(listener);
    ASSERT_TRUE(peer.IsOpen());
    EXPECT_TRUE(peer.WaitClosed());
    ASSERT_TRUE(f.PumpUntil([&] { return lost; }));
    EXPECT_EQ(f.tcp.ConnectionState(), CTcp::kNotConnected);
    EXPECT_TRUE(capture.Contains("何も届かないので切断します"));
}

}  // namespace
}  // namespace marovan::test
