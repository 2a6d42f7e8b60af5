#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace marovan::test {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// An interrupted poll restarts with the full wait. A hang-up or error also makes poll return above
// zero, so the following recv sees the end.
bool Readable(int fd, std::chrono::milliseconds wait) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, static_cast<int>(wait.count()));
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

int BoundPort(int fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

}  // namespace

CLoopbackConnection::~CLoopbackConnection() { Close(); }

// The source is left at -1 so that its destructor closes nothing.
CLoopbackConnection::CLoopbackConnection(CLoopbackConnection&& other) noexcept
    : m_nFd(std::exchange(other.m_nFd, -1)), m_Buffer(std::move(other.m_Buffer)) {}

CLoopbackConnection& CLoopbackConnection::operator=(CLoopbackConnection&& other) noexcept {
    if (this != &other) {
        Close();
        m_nFd = std::exchange(other.m_nFd, -1);
        m_Buffer = std::move(other.m_Buffer);
    }
    return *this;
}

bool CLoopbackConnection::Connect(int port) {
    // Closing first keeps a reused object from leaking its earlier descriptor.
    Close();
    m_nFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = Loopback(port);
    if (::connect(m_nFd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        Close();
        return false;
    }
    return true;
}

bool CLoopbackConnection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE, and the loop covers
        // partial sends.
        const ssize_t n = ::send(m_nFd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Bytes after the first newline stay buffered for the next call: "ok\r\nnext" yields "ok" and
// keeps "next".
std::optional<std::string> CLoopbackConnection::ReadLine(std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const size_t at = m_Buffer.find('\n');
        if (at != std::string::npos) {
            std::string line = m_Buffer.substr(0, at);
            m_Buffer.erase(0, at + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (m_nFd < 0 || left.count() <= 0 || !Readable(m_nFd, left)) return std::nullopt;
        char buffer[4096];
        const ssize_t n = ::recv(m_nFd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        // End of stream or an error returns nullopt, and any partial line stays in the buffer.
        if (n <= 0) return std::nullopt;
        m_Buffer.append(buffer, static_cast<size_t>(n));
    }
}

// Drains incoming data until recv reports end of stream or an error; it never closes the
// descriptor itself.
bool CLoopbackConnection::WaitClosed(std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (m_nFd >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Readable(m_nFd, left)) return false;
        char buffer[4096];
        const ssize_t n = ::recv(m_nFd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
    }
    return true;
}

void CLoopbackConnection::Close() {
    if (m_nFd >= 0) ::close(m_nFd);
    m_nFd = -1;
}

// Port 0 lets the kernel choose, and getsockname then reads back the chosen port.
CLoopbackListener::CLoopbackListener() {
    m_nFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = Loopback(0);
    ::bind(m_nFd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    ::listen(m_nFd, 4);
    m_nPort = BoundPort(m_nFd);
}

CLoopbackListener::~CLoopbackListener() {
    if (m_nFd >= 0) ::close(m_nFd);
}

CLoopbackConnection CLoopbackListener::Accept(std::chrono::milliseconds wait) {
    // A timeout gives a connection at -1, and so does a failed accept4.
    if (!Readable(m_nFd, wait)) return CLoopbackConnection();
    return CLoopbackConnection(::accept4(m_nFd, nullptr, nullptr, SOCK_CLOEXEC));
}

// Binds to a kernel-chosen port and closes it without listening, so connections there are refused
// until someone else takes the port.
int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = Loopback(0);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    const int port = BoundPort(fd);
    ::close(fd);
    return port;
}

}  // namespace marovan::test
