#pragma once
// The far end of a real TCP connection on 127.0.0.1, for tests of the network code: a listener on a
// free port and a connection read and written line by line. Every wait is bounded, so a fault shows
// as a failed test, never as a hang.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace marovan::test {

inline constexpr std::chrono::milliseconds kNetWait{20000};  // only bounds a hang

class CLoopbackConnection {
public:
    explicit CLoopbackConnection(int fd = -1) : m_nFd(fd) {}
    ~CLoopbackConnection();
    CLoopbackConnection(CLoopbackConnection&& other) noexcept;
    CLoopbackConnection& operator=(CLoopbackConnection&& other) noexcept;

    // Connects to 127.0.0.1:port; false when refused.
    bool Connect(int port);
    bool IsOpen() const { return m_nFd >= 0; }
    // Sends bytes as they are.
    bool Send(std::string_view bytes);
    bool SendLine(std::string_view line) { return Send(std::string(line) + "\n"); }
    // The next line without "\n" (and "\r"); nullopt when the peer closed or the wait ran out.
    std::optional<std::string> ReadLine(std::chrono::milliseconds wait = kNetWait);
    // True when the peer has closed the connection (reads and drops what still comes).
    bool WaitClosed(std::chrono::milliseconds wait = kNetWait);
    void Close();

private:
    int m_nFd;
    std::string m_Buffer;
};

class CLoopbackListener {
public:
    // Listens on 127.0.0.1 at a free port.
    CLoopbackListener();
    ~CLoopbackListener();
    int Port() const { return m_nPort; }
    // The next connection; not open when none came in time.
    CLoopbackConnection Accept(std::chrono::milliseconds wait = kNetWait);

private:
    int m_nFd = -1;
    int m_nPort = 0;
};

// A port on 127.0.0.1 that was free a moment ago and that nobody listens on.
int FreeLoopbackPort();

}  // namespace marovan::test
