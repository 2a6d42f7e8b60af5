/*
 * Opens a termios device and configures it, then reads one line per StartReceive on a worker
 * thread. The worker feeds bytes to a CSerialLineAssembler and queues the finished line to the UI
 * thread, tagged with the request token. Writes go straight to the descriptor from the caller's
 * thread and wait for the driver to drain, all within a single shared deadline. Close stops and
 * joins the worker before it closes the descriptor, so the thread never reads from a closed or
 * reused descriptor.
 */
#include "net/serialport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/output.h"
#include "platform/strformat.h"
#include "platform/uiqueue.h"

namespace marovan {

namespace {

constexpr cc_t kXon = 0x11;
constexpr cc_t kXoff = 0x13;

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CSerialPort::CSerialPort(IUiQueue& queue) : m_Queue(queue) {}

CSerialPort::~CSerialPort() { Close(); }

// Any earlier port and its receive thread are shut down first, so one object holds at most one
// descriptor. Only the first failure branch fills `message`.
bool CSerialPort::Open(const std::string& device, const std::string& name, std::string& message) {
    Close();
    m_Name = name;
    // Non-blocking: every read and write waits in poll, bounded, never in the driver.
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // The port is refused if it is not a terminal or if TIOCEXCL cannot claim exclusive use; the
    // descriptor is closed so it is not leaked.
    if (fd < 0 || !isatty(fd) || ioctl(fd, TIOCEXCL) != 0) {
        if (fd >= 0) close(fd);
        message = Format("無効なＣＯＭポートです。[%s]", name.c_str());
        return false;
    }
    m_nFd = fd;
    if (!Configure()) {
        Close();
        return false;
    }
    // Bytes queued before the settings took effect are discarded in both directions, so the first
    // line read is a fresh one.
    tcflush(m_nFd, TCIOFLUSH);
    m_Line.clear();
    return true;
}

// Settings are applied on top of the current attributes. Only a failing tcgetattr or tcsetattr
// fails the open; the modem-line ioctl only logs.
bool CSerialPort::Configure() {
    termios t{};
    if (tcgetattr(m_nFd, &t) != 0) return false;
    cfmakeraw(&t);
    cfsetispeed(&t, B1200);
    cfsetospeed(&t, B1200);
    t.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    t.c_iflag &= ~(IXANY | IGNPAR | PARMRK | INPCK);
    t.c_iflag |= IXON | IXOFF;  // XON/XOFF both ways; output stops while the peer holds XOFF
    t.c_cc[VSTART] = kXon;
    t.c_cc[VSTOP] = kXoff;
    t.c_cc[VMIN] = 0;
    // VTIME counts tenths of a second: 1000 / 100 gives 10, which is one second.
    t.c_cc[VTIME] = kReadWaitMs / 100;
    if (tcsetattr(m_nFd, TCSANOW, &t) != 0) return false;
    int lines = TIOCM_DTR | TIOCM_RTS;
    // A pseudo-terminal has no modem lines; that is no reason to refuse the port.
    if (ioctl(m_nFd, TIOCMBIS, &lines) != 0)
        Output(Format("COM PORT DTR/RTSを設定できません[%s] %s\r\n", m_Name.c_str(), std::strerror(errno)));
    return true;
}

// Any previous receive thread is joined before the new one starts, so at most one thread reads the
// descriptor.
bool CSerialPort::StartReceive() {
    if (!IsOpen()) return false;
    StopReceive();
    m_bStop = false;
    m_bReceiving = true;
    // The token from Begin goes with the line to Post; StopReceive and Close call Abandon before
    // the thread is joined.
    const uint64_t request = m_Request.Begin();
    m_Thread = std::thread([this, request] { Receive(request); });
    return true;
}

// The assembler and the last line are reset at the start of each reception, so nothing from an
// earlier request carries over.
void CSerialPort::Receive(uint64_t request) {
    m_bReceiving = true;
    m_Assembler.Reset();
    m_Line.clear();
    for (;;) {
        char c = 0;
        pollfd p{m_nFd, POLLIN, 0};
        // Each wait is bounded by kReadWaitMs, and an idle round adds kIdleSleepMs, so a stop
        // request is noticed within about 1.1 s.
        const bool got = poll(&p, 1, kReadWaitMs) > 0 && read(m_nFd, &c, 1) == 1;
        if (got) {
            switch (m_Assembler.Add(c)) {
                case CSerialLineAssembler::Result::kLine:
                    m_Line = m_Assembler.Line();
                    Output(Format("COM受信[%s]\r\n", m_Line.c_str()));
                    // Receiving is cleared before the hand-over, so a StopReceive from the UI only
                    // joins and does not raise m_bStop.
                    m_bReceiving = false;
                    // The lambda takes its own copy of the line, so the handler sees this line
                    // even after m_Line is overwritten.
                    m_Request.Post(m_Queue, request, [this, line = m_Line] {
                        if (m_Handler) m_Handler(line, 0);
                    });
                    Output("COM受信終了メッセージ送信終了\r\n");
                    return;
                case CSerialLineAssembler::Result::kDropped:
                    OutputError(Format("COM受信 %zuバイトを超える行を捨てました[%s]\r\n",
                                       CSerialLineAssembler::kMaxLine, m_Name.c_str()));
                    break;
                case CSerialLineAssembler::Result::kNone:
                    break;
            }
            // After a carriage return the loop goes straight on to the next byte, skipping the
            // stop check.
            if (c == '\r') continue;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(kIdleSleepMs));
        }
        // exchange consumes the request, so a stop meant for this reception cannot also end the
        // next one.
        if (m_bStop.exchange(false)) break;
    }
    m_bReceiving = false;
    Output("COM受信停止\r\n");
}

void CSerialPort::StopReceive() {
    if (!m_Thread.joinable()) return;
    // The stop flag is raised only while a reception is running; a thread that already delivered
    // its line has returned and is only joined.
    if (m_bReceiving.load()) {
        Output("COM受信停止\r\n");
        m_bStop = true;
    }
    m_Request.Abandon();
    // The line reaches the UI thread through the queue, so the wait needs no pumping.
    m_Thread.join();
    // The flag is cleared after the join, so a stop that the thread never consumed cannot end the
    // next reception.
    m_bStop = false;
}

bool CSerialPort::Send(std::string_view text) {
    Output("COM PORT送信:[" + std::string(text) + "]\r\n", colour::kPurple);
    if (!IsOpen()) {
        Output("COM PORTが接続されていません", colour::kDarkRed);
        return false;
    }
    // A single deadline covers both the writes and the drain: if writing takes 900 ms, Drain is
    // left 100 ms.
    const int64_t deadline = NowMs() + kWriteWaitMs;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(m_nFd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // EAGAIN means the output queue is full, for example while the peer holds XOFF; the loop
        // then polls for writability with the time left. Any other error stops the loop.
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        const int64_t left = deadline - NowMs();
        if (left <= 0) break;
        pollfd p{m_nFd, POLLOUT, 0};
        poll(&p, 1, static_cast<int>(left));
    }
    if (done < text.size()) {
        OutputError(Format("COM PORT送信エラー[%s] %zu/%zuバイト\r\n", m_Name.c_str(), done, text.size()));
        return false;
    }
    // A deadline that has already passed becomes a negative wait, which Drain turns into zero.
    return Drain(static_cast<int>(deadline - NowMs()));
}

// tcdrain that gives up: waits until the driver's output queue is empty, at most waitMs.
bool CSerialPort::Drain(int waitMs) {
    // Negative waits are clamped to zero, so the queue is checked once and the send fails only if
    // output is still queued.
    const int64_t deadline = NowMs() + (waitMs > 0 ? waitMs : 0);
    for (;;) {
        int queued = 0;
        // The queue is checked every 10 ms; a failing TIOCOUTQ ioctl counts as drained.
        if (ioctl(m_nFd, TIOCOUTQ, &queued) != 0 || queued == 0) return true;
        if (NowMs() >= deadline) {
            OutputError(Format("COM PORT送信エラー[%s] 送信が終わりません\r\n", m_Name.c_str()));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The receive thread is stopped and joined before the descriptor is closed, so the thread never
// reads from a closed descriptor.
void CSerialPort::Close() {
    StopReceive();
    m_Request.Abandon();
    if (m_nFd >= 0) close(m_nFd);
    m_nFd = -1;
}

}  // namespace marovan
