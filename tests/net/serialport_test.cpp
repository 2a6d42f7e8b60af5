// CSerialPort on a pseudo-terminal pair: we open the terminal side as the port, the test plays the
// peer on the controlling side. Line framing, the bound on a line, flow control, stopping a
// reception, and a device that is not there.
#include "net/serialport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/infowindow.h"
#include "platform/uiqueue.h"

namespace marovan::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(SerialLine, BytesBecomeLinesAndOverlongLinesAreDropped) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
        int dropped;
    } cases[] = {
        {"+7776FU\r\n", {"+7776FU"}, 0},
        {"+7776FU\n-3334FU\r\n\r\n", {"+7776FU", "-3334FU", ""}, 0},
        {"%TORYO", {}, 0},  // no line end yet
        {std::string(1024, 'x') + "\n", {std::string(1024, 'x')}, 0},
        {std::string(1025, 'x') + "\n+2726FU\n", {"+2726FU"}, 1},
        {std::string(100000, 'y') + "\r\n%TORYO\n", {"%TORYO"}, 1},
        {std::string(3000, 'z') + "\n" + std::string(3000, 'z') + "\nok\n", {"ok"}, 2},
    };
    for (const Case& c : cases) {
        CSerialLineAssembler a;
        std::vector<std::string> lines;
        int dropped = 0;
        for (char ch : c.bytes) {
            const auto r = a.Add(ch);
            // Line is read right after kLine, while it still holds the line just ended.
            if (r == CSerialLineAssembler::Result::kLine) lines.push_back(a.Line());
            if (r == CSerialLineAssembler::Result::kDropped) ++dropped;
        }
        EXPECT_EQ(lines, c.lines) << c.bytes.substr(0, 20);
        EXPECT_EQ(dropped, c.dropped) << c.bytes.substr(0, 20);
    }
}

// The port on the terminal side of a pseudo-terminal; `peer` is the controlling side.
class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        int slave = -1;
        char name[256] = {};
        ASSERT_EQ(openpty(&m_nPeer, &slave, name, nullptr, nullptr), 0);
        // openpty gives both ends; the terminal end is closed here because the port opens it again
        // by its name.
        close(slave);  // the port opens it again by name
        m_Device = name;
        // Lines reach the handler through m_Queue, so they appear only while the queue is pumped.
        m_Port.SetLineHandler([this](const std::string& line, int) { m_Lines.push_back(line); });
        std::string message;
        ASSERT_TRUE(m_Port.Open(m_Device, "COM1", message)) << message;
    }
    void TearDown() override {
        // The port is closed before the peer side it talks to.
        m_Port.Close();
        close(m_nPeer);
    }
    void PeerWrite(const std::string& bytes) {
        // Loops because write may take only part of the bytes.
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(m_nPeer, bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<size_t>(n);
        }
    }
    std::string PeerRead(size_t n) {
        std::string got;
        const auto end = Clock::now() + 5s;
        while (got.size() < n && Clock::now() < end) {
            char buf[256];
            // Asks for no more than is still missing, so bytes beyond n stay unread.
            const ssize_t r = read(m_nPeer, buf, std::min(sizeof buf, n - got.size()));
            if (r > 0) got.append(buf, static_cast<size_t>(r));
        }
        return got;
    }
    bool WaitForLines(size_t n) {
        // Pumping runs the queued calls that deliver lines to the handler.
        return m_Queue.pumpUntil([&] { return m_Lines.size() >= n; }, 5s);
    }

    CManualUiQueue m_Queue;
    // m_Queue is declared first, so it exists before the port that takes it.
    CSerialPort m_Port{m_Queue};
    int m_nPeer = -1;
    std::string m_Device;
    std::vector<std::string> m_Lines;
};

TEST_F(SerialPortTest, OneLinePerReceptionWithoutItsLineEnd) {
    COutputCapture out;
    // Both lines are written before any reception starts, and one reception hands over only the
    // first.
    PeerWrite("+7776FU\r\n-3334FU\r\n");
    ASSERT_TRUE(m_Port.StartReceive());
    ASSERT_TRUE(WaitForLines(1));
    EXPECT_EQ(m_Lines, std::vector<std::string>{"+7776FU"});
    EXPECT_EQ(m_Port.GetLine(), "+7776FU");
    EXPECT_TRUE(out.Contains("COM受信[+7776FU]\r\n"));
    // The second line waits in the port until the next reception.
    m_Queue.pumpUntil([] { return false; }, 200ms);
    EXPECT_EQ(m_Lines.size(), 1u);
    ASSERT_TRUE(m_Port.StartReceive());
    ASSERT_TRUE(WaitForLines(2));
    EXPECT_EQ(m_Lines[1], "-3334FU");
}

TEST_F(SerialPortTest, SendWritesTheTextAsItIs) {
    COutputCapture out;
    EXPECT_TRUE(m_Port.SendLine("+2726FU"));
    // Eight bytes: the seven characters plus the newline that SendLine appends.
    EXPECT_EQ(PeerRead(8), "+2726FU\n");
    // The log shows the newline inside the brackets, as it was sent.
    EXPECT_TRUE(out.Contains("COM PORT送信:[+2726FU\n]\r\n"));
}

TEST_F(SerialPortTest, ASendFailsWithinASecondWhileThePeerHoldsXoff) {
    // After the peer sends XOFF, the port's output is held back by flow control.
    PeerWrite("\x13");  // XOFF: our output stops
    std::this_thread::sleep_for(50ms);
    COutputCapture out;
    const auto start = Clock::now();
    // The send must fail, within 1.5 seconds, instead of blocking while output is held.
    EXPECT_FALSE(m_Port.SendLine(std::string(64, 'a')));
    EXPECT_LT(Clock::now() - start, 1500ms);
    EXPECT_TRUE(out.Contains("COM PORT送信エラー[COM1]"));
    PeerWrite("\x11");  // XON: what waited goes out, and the port works again
    // After XON a later send succeeds.
    EXPECT_TRUE(m_Port.SendLine("%TORYO"));
}

TEST_F(SerialPortTest, AHundredKilobyteLineWithoutLineEndIsDroppedAndReadingGoesOn) {
    COutputCapture out;
    ASSERT_TRUE(m_Port.StartReceive());
    std::thread peer([this] { PeerWrite(std::string(100000, 'x')); });
    peer.join();
    // The newline ends the overlong line, which is dropped; the next line is still delivered.
    PeerWrite("\n+7776FU\n");
    ASSERT_TRUE(WaitForLines(1));
    EXPECT_EQ(m_Lines, std::vector<std::string>{"+7776FU"});
    // The drop is logged with the 1024-byte bound and the port name.
    EXPECT_TRUE(out.Contains("COM受信 1024バイトを超える行を捨てました[COM1]\r\n"));
}

TEST_F(SerialPortTest, AStopWhileWaitingEndsWithinASecond) {
    COutputCapture out;
    ASSERT_TRUE(m_Port.StartReceive());
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(m_Port.IsReceiving());
    const auto start = Clock::now();
    // StopReceive must return within 1.2 seconds even though the port is waiting for input.
    m_Port.StopReceive();
    EXPECT_LT(Clock::now() - start, 1200ms);
    EXPECT_FALSE(m_Port.IsReceiving());
    EXPECT_TRUE(out.Contains("COM受信停止\r\n"));
    // A line that arrives afterwards is not handed to anyone.
    PeerWrite("+7776FU\n");
    m_Queue.pumpUntil([] { return false; }, 200ms);
    // After the stop, nothing is handed to the line handler.
    EXPECT_TRUE(m_Lines.empty());
}

TEST(SerialPortOpen, AMissingDeviceIsAnInvalidPort) {
    CManualUiQueue queue;
    CSerialPort port(queue);
    std::string message;
    // A missing device fails Open with a message naming the port, and later receptions and sends
    // fail too.
    EXPECT_FALSE(port.Open("/dev/marovan-no-such-port", "COM9", message));
    EXPECT_EQ(message, "無効なＣＯＭポートです。[COM9]");
    EXPECT_FALSE(port.StartReceive());
    COutputCapture out;
    EXPECT_FALSE(port.Send("+7776FU\n"));
    // A send on a port that never opened logs that no port is connected.
    EXPECT_TRUE(out.Contains("COM PORTが接続されていません"));
    // Not a terminal at all.
    EXPECT_FALSE(port.Open("/dev/null", "COM2", message));
    EXPECT_EQ(message, "無効なＣＯＭポートです。[COM2]");
}

TEST(SerialPortOpen, APseudoTerminalWithoutModemLinesStillOpensRawAndExclusive) {
    int peer = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&peer, &slave, name, nullptr, nullptr), 0);
    close(slave);
    CManualUiQueue queue;
    CSerialPort port(queue);
    COutputCapture out;
    std::string message;
    ASSERT_TRUE(port.Open(name, "COM3", message));
    // A pseudo-terminal has no modem lines, so setting DTR and RTS fails; this is only logged, and
    // Open still succeeds.
    EXPECT_TRUE(out.Contains("COM PORT DTR/RTSを設定できません[COM3]"));
    // The line settings as the terminal holds them now.
    const int fd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        EXPECT_EQ(errno, EBUSY);  // the exclusive mode keeps everyone but root out
    }
    if (fd >= 0) {
        int exclusive = 0;
        EXPECT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
        EXPECT_NE(exclusive, 0);
        termios t{};
        ASSERT_EQ(tcgetattr(fd, &t), 0);
        // Expected: 1200 baud, 8 data bits, no parity, one stop bit, XON/XOFF flow control in both
        // directions with 0x11 and 0x13 as its characters, and non-canonical input.
        EXPECT_EQ(cfgetospeed(&t), B1200);
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
        EXPECT_NE(t.c_iflag & IXON, 0u);
        EXPECT_NE(t.c_iflag & IXOFF, 0u);
        EXPECT_EQ(t.c_cc[VSTART], 0x11);
        EXPECT_EQ(t.c_cc[VSTOP], 0x13);
        EXPECT_EQ(t.c_lflag & ICANON, 0u);
        close(fd);
    }
    close(peer);
}

}  // namespace
}  // namespace marovan::test
