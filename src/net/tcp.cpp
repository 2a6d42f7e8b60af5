/*
 * Runs a single TCP line connection, as a client or as a one-peer server, on one background thread
 * that stays alive for the whole connection. The thread connects and sends the login, or accepts a
 * peer, then sends any lines queued in the meantime and loops reading lines. Received lines go one
 * at a time through a single-slot hand-off to a call queued on the UI queue. CTcp keeps every
 * piece of state it shares with the thread in a reference-counted Shared object, which each
 * InitClient or InitServer replaces. Queued UI calls hold only weak references, so once that
 * object is gone they do nothing. When the thread ends, the lost handler is posted unless Close
 * caused the end.
 */
#include "net/tcp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/mask.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "platform/uiqueue.h"

namespace marovan {

namespace {

// Pairs a socket error number with the text shown for it; SocketErrorText searches these entries
// in order.
struct SocketError {
    int code;
    const char* text;
};

// The texts the log and the window show for each socket error number.
constexpr SocketError kSocketErrors[] = {
    {10004, "割り込みが発生しました"},
    {10013, "アクセスは拒否されました"},
    {10014, "アドレスが不良です"},
    {10022, "無効な引数です"},
    {10024, "ファイルを開きすぎです"},
    {10035, "ブロック中です"},
    {10036, "既に実行中です"},
    {10037, "既に動作中です"},
    {10038, "無効なソケットです"},
    {10039, "Destinationアドレスが必要です"},
    {10040, "メッセージが長すぎます"},
    {10041, "無効なプロトコルタイプです"},
    {10042, "無効なプロトコルオプションが指定されています"},
    {10043, "サポートしていないプロトコルです"},
    {10044, "サポートしていないソケットタイプです"},
    {10045, "サポートしていないオペレーションです"},
    {10046, "サポートしていないプロトコルファミリです"},
    {10047, "このプロトコルではそのアドレスはサポートしていません"},
    {10048, "アドレスは使用中です"},
    {10049, "無効なアドレスです"},
    {10050, "ネットワークがダウンしています"},
    {10051, "ネットワークが到達できない"},
    {10052, "ネットワークのリセット"},
    {10053, "接続を中断されました"},
    {10054, "接続をリセットしました"},
    {10055, "メモリ不足です"},
    {10056, "既に接続中です"},
    {10057, "ソケットが接続していません"},
    {10058, "既に閉じたソケットです"},
    {10060, "タイムアウトしました"},
    {10061, "接続を拒否されました"},
    {10064, "ホストがダウンしています"},
    {10065, "ホストに到達できません"},
    {10067, "プロセスが多すぎます"},
    {10091, "ネットワークサブシステムが準備できません"},
    {10092, "サポートしていないWinsockのバージョンです"},
    {10093, "初期化していません"},
    {10101, "正しく切断しました"},
    {11001, "ホストが見つかりません"},
    {11002, "再試行中です"},
    {11003, "復旧不能なエラーです"},
    {11004, "データがありません"},
};

struct ErrnoCode {
    int err;
    int code;
};

// Maps errno values to the numbers used in kSocketErrors. Several errno values share a number:
// EPIPE and ECONNABORTED both give 10053, ENOBUFS and ENOMEM both give 10055.
constexpr ErrnoCode kErrnoCodes[] = {
    {EINTR, 10004},        {EACCES, 10013},          {EFAULT, 10014},          {EINVAL, 10022},
    {EMFILE, 10024},       {EWOULDBLOCK, 10035},     {EINPROGRESS, 10036},     {EALREADY, 10037},
    {ENOTSOCK, 10038},     {EDESTADDRREQ, 10039},    {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},
    {EPFNOSUPPORT, 10046}, {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},      {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050},     {ENETUNREACH, 10051},     {ENETRESET, 10052},       {ECONNABORTED, 10053},
    {EPIPE, 10053},        {ECONNRESET, 10054},      {ENOBUFS, 10055},         {ENOMEM, 10055},
    {EISCONN, 10056},      {ENOTCONN, 10057},        {ESHUTDOWN, 10058},       {EBADF, 10038},
    {ETIMEDOUT, 10060},    {ECONNREFUSED, 10061},    {EHOSTDOWN, 10064},       {EHOSTUNREACH, 10065},
};

// Maps getaddrinfo results onto the resolver entries of kSocketErrors; every other result, success
// included, gives 11004.
int ResolverErrorCode(int gaiError) {
    switch (gaiError) {
        case EAI_NONAME:
            return 11001;
        case EAI_AGAIN:
            return 11002;
        case EAI_FAIL:
            return 11003;
        default:
            return 11004;
    }
}

// Strips trailing spaces, tabs, carriage returns and newlines; "MOVE 1\r\n" becomes "MOVE 1", and
// an all-blank input becomes an empty string.
std::string RightTrimmed(std::string_view s) {
    size_t end = s.size();
    while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\r' || s[end - 1] == '\n'))
        --end;
    return std::string(s.substr(0, end));
}

// Reads errno at the moment of the call, so it must run before any other call that could change
// errno.
std::string ErrnoText() { return SocketErrorText(SocketErrorFromErrno(errno)); }

}  // namespace

// Known numbers are shown as "text(code)"; an unknown number still shows the number itself after
// the fallback text.
std::string SocketErrorText(int code) {
    for (const SocketError& e : kSocketErrors)
        if (e.code == code) return Format("%s(%d)", e.text, code);
    return Format("未知のWSAエラーです(%d)", code);
}

// An errno with no entry is returned unchanged, so SocketErrorText shows it with the fallback
// text.
int SocketErrorFromErrno(int err) {
    for (const ErrnoCode& e : kErrnoCodes)
        if (e.err == err) return e.code;
    return err;
}

// Shared between CTcp and its thread. Close sets m_bClosing and never clears it, so each new
// connection gets a fresh Shared.
struct CTcp::Shared {
    // Lock order: m_SendMutex before m_Mutex.
    std::mutex m_SendMutex;  // one line goes out whole before the next
    std::mutex m_Mutex;      // everything below
    std::condition_variable m_Cv;
    // Atomic so ConnectionState can read it without the lock; it is still written under m_Mutex
    // wherever lines are queued or flushed.
    std::atomic<int> m_nState{kNotConnected};
    // Once set, every wait, post and queued UI call gives up.
    bool m_bClosing = false;
    // The slot holds one received line until the UI thread takes it; Deliver blocks while the slot
    // is full.
    bool m_bSlotFull = false;
    std::string m_Slot;
    LineHandler m_Handler;
    std::function<void()> m_LostHandler;
    // The connected or connecting socket; Close shuts it down to wake the thread.
    int m_nSocket = -1;
    int m_nListenSocket = -1;
    std::vector<std::string> m_Pending;  // lines sent while connecting

    // The host, user and password are set only for a client and are used by Connect and its login
    // line.
    bool client = false;
    std::string host, user, password;
    bool extended = false;
    int port = 0;

    // Sends the whole text; the caller holds m_SendMutex.
    bool SendLocked(std::string_view text) {
        // The descriptor is copied out under m_Mutex and then used without it, so Close can take
        // m_Mutex to shut the socket down while a send is blocked.
        int fd;
        {
            std::lock_guard lock(m_Mutex);
            fd = m_nSocket;
        }
        if (fd < 0) {
            OutputError("CTcp::Send() 接続されていません\r\n");
            return false;
        }
        Output("TCP送信:[" + MaskPassword(RightTrimmed(text)) + "]\r\n", colour::kPurple);
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            // An interrupted send is retried, and a partial send continues from `done`.
            // MSG_NOSIGNAL turns a closed peer into an error return instead of a signal.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                OutputError(Format("CTcp::Send() 送信エラー：%s\r\n", ErrnoText().c_str()));
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // Waits up to ms; false when the connection is being closed.
    bool Pause(int ms) {
        // The condition variable is signalled by Close, so a retry pause ends at once when the
        // connection closes.
        std::unique_lock lock(m_Mutex);
        return !m_Cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bClosing; });
    }

    // shutdown before close wakes any thread still blocked on the descriptor; the descriptor is
    // reset to -1 so a second call does nothing.
    void CloseSocketLocked(int& fd) {
        if (fd < 0) return;
        ::shutdown(fd, SHUT_RDWR);
        if (::close(fd) != 0)
            OutputError(Format("CTcp::Close() ソケットクローズ時にエラー：%s\r\n", ErrnoText().c_str()));
        fd = -1;
    }

    // Takes both locks in the documented order, so no send is in progress while the sockets close.
    // Lines still queued are reported and discarded.
    void Fail() {
        std::lock_guard send(m_SendMutex);
        std::lock_guard lock(m_Mutex);
        CloseSocketLocked(m_nSocket);
        CloseSocketLocked(m_nListenSocket);
        if (!m_Pending.empty())
            OutputError(Format("CTcp::Send() 接続できなかったため%d行を送信しませんでした\r\n",
                               static_cast<int>(m_Pending.size())));
        m_Pending.clear();
        m_nState = kNotConnected;
    }

    bool Connect(const CTcpOptions& options);
    bool Accept();
    // post() queues the UI-side call that takes the slot. True when the peer was dropped for saying
    // nothing (a server then waits for the next one).
    bool ReceiveLoop(const std::function<void()>& post, const CTcpOptions& options);
    void RefuseSecondPeer(int& listening);
    // The state goes back to kConnecting, so SendLine queues lines for the next peer instead of
    // failing them.
    void DropPeer() {
        std::lock_guard send(m_SendMutex);
        std::lock_guard lock(m_Mutex);
        CloseSocketLocked(m_nSocket);
        m_nState = kConnecting;
    }
    bool Deliver(const std::function<void()>& post, std::string line);
};

// Resolves the host, then tries each address in turn; failed attempts are repeated, with a pause
// between rounds. After connecting it sends the login, then the queued lines.
bool CTcp::Shared::Connect(const CTcpOptions& options) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
        OutputError("サーバのホスト名が解決できませんでした\r\n");
        return false;
    }
    Output("TCPIP接続します\r\n");
    int code = 0;
    int fd = -1;
    // Example: with 3 attempts and every address refusing, there are 3 rounds with 2 pauses; any
    // other error ends the retries after the first round.
    for (int attempt = 0; attempt < options.m_nConnectAttempts && fd < 0; ++attempt) {
        // Pause returns false when Close starts, which stops retrying at once.
        if (attempt > 0 && !Pause(options.m_nRetryPauseMs)) break;
        for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
            // A socket whose connect failed cannot be used again: a new one for each attempt.
            const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (s < 0) {
                code = SocketErrorFromErrno(errno);
                continue;
            }
            {
                std::lock_guard lock(m_Mutex);
                if (m_bClosing) {
                    ::close(s);
                    ::freeaddrinfo(found);
                    return false;
                }
                // The socket is published before connect, so Close can shut it down and interrupt
                // a connect that is still waiting.
                m_nSocket = s;  // so that Close can interrupt it
            }
            if (::connect(s, a->ai_addr, a->ai_addrlen) == 0) {
                fd = s;
            } else {
                code = SocketErrorFromErrno(errno);
                std::lock_guard lock(m_Mutex);
                ::close(s);
                m_nSocket = -1;
            }
        }
        // `code` holds the error from the last address tried in the round.
        if (fd < 0 && code != 10061) break;  // only a refusal is worth waiting for
    }
    ::freeaddrinfo(found);
    if (fd < 0) {
        OutputError(
            Format("CTcp::InitClient() クライアント接続エラー：%s\r\n", SocketErrorText(code).c_str()));
        return false;
    }
    Output("TCPIP接続しました\r\n");
    // The send lock is held from the login until the queued lines are flushed, so no line from
    // SendLine can get ahead of them.
    std::lock_guard send(m_SendMutex);
    std::string login = "LOGIN " + user + " " + password;
    // The login line is "LOGIN user password", with " x1" added in extended mode; SendLocked logs
    // it through MaskPassword.
    if (extended) login += " x1";
    if (!SendLocked(login + "\n")) {
        OutputError("TCPログイン 送信エラー\r\n");
        return false;
    }
    // Connected only now: lines sent meanwhile waited and follow the login line in order.
    std::vector<std::string> pending;
    {
        // The state becomes connected and the queue is taken under one lock, so SendLine either
        // queued its line before this point or sends directly after it.
        std::lock_guard lock(m_Mutex);
        m_nState = kConnected;
        pending.swap(m_Pending);
    }
    for (const std::string& line : pending)
        if (!SendLocked(line)) return false;
    return true;
}

// Blocks in accept until a peer comes or Close shuts the listening socket down; an accept failure
// is logged only when Close did not cause it.
bool CTcp::Shared::Accept() {
    int listening;
    {
        std::lock_guard lock(m_Mutex);
        listening = m_nListenSocket;
    }
    Output("TCPIP接続待ち\r\n");
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    // The peer address is read only to log it.
    const int fd = ::accept4(listening, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0) {
        std::lock_guard lock(m_Mutex);
        if (!m_bClosing)
            OutputError(Format("CTcp::InitServer() acceptで失敗しました:%s\r\n", ErrnoText().c_str()));
        return false;
    }
    char address[INET6_ADDRSTRLEN] = "?";
    if (peer.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, address, sizeof address);
    else if (peer.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr, address, sizeof address);
    Output(Format("TCPIP接続しました:%s\r\n", address));
    // The send lock is taken before m_Mutex, in the documented order, and held while the queued
    // lines go out first.
    std::lock_guard send(m_SendMutex);
    std::vector<std::string> pending;
    {
        std::lock_guard lock(m_Mutex);
        // A Close that raced with accept wins: the new peer is closed and never published.
        if (m_bClosing) {
            ::close(fd);
            return false;
        }
        m_nSocket = fd;
        m_nState = kConnected;
        pending.swap(m_Pending);
    }
    for (const std::string& line : pending)
        if (!SendLocked(line)) return false;
    return true;
}

// Hands one line to the UI thread. It returns false only when closing, which also wakes the wait.
bool CTcp::Shared::Deliver(const std::function<void()>& post, std::string line) {
    {
        std::unique_lock lock(m_Mutex);
        // One line waits for the UI thread at a time.
        m_Cv.wait(lock, [this] { return !m_bSlotFull || m_bClosing; });
        if (m_bClosing) return false;
        m_Slot = std::move(line);
        m_bSlotFull = true;
    }
    // post runs outside the lock; the queued call takes the slot under m_Mutex and notifies the
    // condition variable.
    post();
    return true;
}

// Accepts the waiting extra connection, answers it once without blocking, and closes it, so the
// current peer keeps the game.
void CTcp::Shared::RefuseSecondPeer(int& listening) {
    const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        listening = -1;  // closed under us: only the connection is watched from now on
        return;
    }
    OutputError("TCP:対局中のため2人目の接続を断りました\r\n");
    // The answer a client gives a refused login; it is sent once, without waiting.
    static constexpr char kRefusal[] = "LOGIN:incorrect\n";
    ::send(fd, kRefusal, sizeof kRefusal - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

// Reads lines until an error, a close or a silent first-line timeout. It returns true only on that
// timeout, and only for a server.
bool CTcp::Shared::ReceiveLoop(const std::function<void()>& post, const CTcpOptions& options) {
    int fd, listening;
    {
        std::lock_guard lock(m_Mutex);
        fd = m_nSocket;
        listening = m_nListenSocket;
    }
    Output("TCPIP受信用ループに入ります\r\n");
    // The deadline covers only the first line; after it, poll waits without limit.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options.m_nFirstLineTimeoutMs);
    bool heard = false;  // a line came: from then on a silent peer is no error
    std::string line;
    char buffer[4096];
    for (;;) {
        // -1 makes poll wait forever; before the first line, the wait is the time left, never
        // negative.
        int wait = -1;
        if (!heard) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            wait = static_cast<int>(std::max<int64_t>(0, left.count()));
        }
        pollfd watched[2] = {{fd, POLLIN, 0}, {listening, POLLIN, 0}};
        // The listening socket is watched only while it is open; once it is -1 only the connection
        // is polled.
        const int ready = ::poll(watched, listening >= 0 ? 2 : 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            std::lock_guard lock(m_Mutex);
            if (m_bClosing) return false;
            // The seconds are rounded up: a 1500 ms timeout is reported as 2 seconds.
            OutputError(Format("CTcp::ReceiveLine() %d秒のあいだ相手から何も届かないので切断します\r\n",
                               (options.m_nFirstLineTimeoutMs + 999) / 1000));
            // A silent client connection ends with false; a silent server peer returns true, so
            // Start drops it and accepts again.
            return !client;
        }
        // An extra connection is refused even while the current peer has data ready.
        if (listening >= 0 && watched[1].revents != 0) RefuseSecondPeer(listening);
        // If only the listening socket was ready, there is nothing to read from the peer yet.
        if (ready > 0 && watched[0].revents == 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // errno is saved before the lock and log calls can change it. n == 0 means the peer
            // closed the connection.
            const int err = errno;
            std::lock_guard lock(m_Mutex);
            if (!m_bClosing) {
                if (n == 0)
                    OutputError("CTcp::ReceiveLine() ソケットが閉じています\r\n");
                else
                    OutputError(Format("CTcp::ReceiveLine() 受信時にエラー：%s\r\n",
                                       SocketErrorText(SocketErrorFromErrno(err)).c_str()));
            }
            return false;
        }
        // Bytes are added to `line` across recv calls until a newline, so a line may arrive split
        // over several reads.
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n') {
                // The check comes before the append, so `line` never grows past kMaxLine.
                if (line.size() >= kMaxLine) {
                    // A peer that never ends its line would make us hold it all: it ends here.
                    OutputError(Format("CTcp::ReceiveLine() %dバイトを超える行を受信したので切断します\r\n",
                                       static_cast<int>(kMaxLine)));
                    return false;
                }
                line += buffer[i];
                continue;
            }
            // Trailing whitespace, a carriage return included, is removed; lines that are empty
            // after trimming are logged and skipped, and do not count as heard.
            std::string text = RightTrimmed(line);
            line.clear();
            if (text.empty()) {
                Output("TCP受信:空行を受信->無視\r\n", colour::kOlive);
                continue;
            }
            // heard is set before delivery, so the first-line timeout no longer applies even if
            // delivery then blocks.
            heard = true;
            if (!Deliver(post, std::move(text))) return false;
        }
    }
}

// The object starts with an empty Shared, so handlers can be set before any connection exists.
CTcp::CTcp(IUiQueue& queue, CTcpOptions options)
    : m_Queue(queue), m_Options(options), m_pShared(std::make_shared<Shared>()) {}

CTcp::~CTcp() { Close(); }

int CTcp::ConnectionState() const { return m_pShared->m_nState.load(); }

void CTcp::SetLineHandler(LineHandler handler) {
    std::lock_guard lock(m_pShared->m_Mutex);
    m_pShared->m_Handler = std::move(handler);
}

void CTcp::SetLostHandler(std::function<void()> handler) {
    std::lock_guard lock(m_pShared->m_Mutex);
    m_pShared->m_LostHandler = std::move(handler);
}

// Closes any previous connection, then starts a new thread that connects in the background; the
// result only tells whether that thread started.
bool CTcp::InitClient(const std::string& host, int port, const std::string& user, const std::string& password,
                      bool extended) {
    Output("クライアントとしてTCPIP接続します");
    if (extended) Output("【拡張モード】", colour::kDarkGreen);
    Output(Format("\r\n接続先:%s  接続先ポート:%d\r\n", host.c_str(), port));
    Close();
    // The handlers are carried over from the old Shared, so handlers set once survive reconnects.
    auto shared = std::make_shared<Shared>();
    shared->m_Handler = m_pShared->m_Handler;
    shared->m_LostHandler = m_pShared->m_LostHandler;
    shared->client = true;
    shared->host = host;
    shared->port = port;
    shared->user = user;
    shared->password = password;
    shared->extended = extended;
    m_pShared = shared;
    m_nPort = port;
    m_bExtended = extended;
    Start();
    return m_Thread.joinable();
}

// Binds and listens synchronously, so errors in those steps are reported here; accepting is left
// to the thread.
bool CTcp::InitServer(int port, const std::string& bindHost) {
    Output(Format("サーバとしてTCPIP接続します\r\n待ち受けポート:%d\r\n", port));
    Close();
    auto shared = std::make_shared<Shared>();
    shared->m_Handler = m_pShared->m_Handler;
    shared->m_LostHandler = m_pShared->m_LostHandler;
    m_pShared = shared;
    m_bExtended = false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // With an empty bindHost, a null host and AI_PASSIVE make getaddrinfo return a wildcard
    // address; only the first result is used.
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int resolved =
        ::getaddrinfo(bindHost.empty() ? nullptr : bindHost.c_str(), service.c_str(), &hints, &found);
    if (resolved != 0 || found == nullptr) {
        OutputError(Format("CTcp::InitServer() socketで失敗しました:%s\r\n",
                           SocketErrorText(ResolverErrorCode(resolved)).c_str()));
        return false;
    }
    const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    // step names the call that failed, so the message shows socket, bind or listen.
    const char* step = "socket";
    bool ok = fd >= 0;
    if (ok) {
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        step = "bind";
        ok = ::bind(fd, found->ai_addr, found->ai_addrlen) == 0;
    }
    if (ok) {
        step = "listen";
        // A backlog of 1 is enough: a second peer waiting here is refused by RefuseSecondPeer.
        ok = ::listen(fd, 1) == 0;
    }
    ::freeaddrinfo(found);
    if (!ok) {
        OutputError(Format("CTcp::InitServer() %sで失敗しました:%s\r\n", step, ErrnoText().c_str()));
        if (fd >= 0) ::close(fd);
        return false;
    }
    // The actual bound port is read back, so a request for port 0 records the port the system
    // picked.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    m_nPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    shared->m_nListenSocket = fd;
    Start();
    return m_Thread.joinable();
}

// The thread owns a reference to Shared, so Shared outlives any CTcp change. It captures the queue
// by reference; the destructor's Close joins the thread first.
void CTcp::Start() {
    std::shared_ptr<Shared> shared = m_pShared;
    shared->m_nState = kConnecting;
    IUiQueue& queue = m_Queue;
    const CTcpOptions options = m_Options;
    m_Thread = std::thread([shared, &queue, options] {
        bool up = shared->client ? shared->Connect(options) : shared->Accept();
        while (up) {
            // The UI-side call holds only a weak pointer, so a call that runs after Shared is gone
            // returns at once.
            std::weak_ptr<Shared> weak = shared;
            // Each line is handed over by a queued call that takes it from the slot.
            const std::function<void()> post = [weak, &queue] {
                queue.post([weak] {
                    auto s = weak.lock();
                    if (!s) return;
                    std::string line;
                    LineHandler handler;
                    {
                        std::lock_guard lock(s->m_Mutex);
                        // If Close ran, or the slot is empty, the queued call does nothing.
                        if (s->m_bClosing || !s->m_bSlotFull) return;  // closed meanwhile: dropped
                        line = std::move(s->m_Slot);
                        s->m_bSlotFull = false;
                        handler = s->m_Handler;
                    }
                    // Notified outside the lock, so Deliver on the receive thread can store the
                    // next line.
                    s->m_Cv.notify_all();
                    if (handler) handler(line, 0);
                });
            };
            // Only a server peer dropped for silence leads back to Accept; every other ending
            // leaves the loop.
            if (!shared->ReceiveLoop(post, options)) break;
            // A client that never logged in is gone; the opponent may still come.
            shared->DropPeer();
            up = shared->Accept();
        }
        // Fail runs on every exit path, closing the sockets and discarding any lines still queued
        // for sending.
        shared->Fail();
        Output("TCP受信停止\r\n");
        std::weak_ptr<Shared> weak = shared;
        // The lost handler is posted only when the connection ended on its own; after Close, the
        // m_bClosing check inside the posted call stops it.
        queue.post([weak] {
            auto s = weak.lock();
            if (!s) return;
            std::function<void()> lost;
            {
                std::lock_guard lock(s->m_Mutex);
                if (s->m_bClosing) return;
                lost = s->m_LostHandler;
            }
            if (lost) lost();
        });
    });
}

// While connecting, lines are queued and true is returned; they go out after the login or accept,
// or are discarded by Fail.
bool CTcp::SendLine(std::string_view line) {
    Shared& s = *m_pShared;
    std::string text(line);
    text += '\n';
    std::lock_guard send(s.m_SendMutex);
    {
        std::lock_guard lock(s.m_Mutex);
        // Queueing and the state change in Connect or Accept both take m_Mutex, so a line cannot
        // be queued after the queue was flushed.
        if (s.m_nState == kConnecting && !s.m_bClosing) {
            Output("CTcp::Send() 接続中です\r\n");
            s.m_Pending.push_back(std::move(text));
            return true;
        }
        if (s.m_nState != kConnected || s.m_bClosing) {
            OutputError("CTcp::Send() 接続されていません\r\n");
            return false;
        }
    }
    return s.SendLocked(text);
}

// Idempotent: the first call shuts the sockets down and joins the thread, and later calls return
// at the first check.
void CTcp::Close() {
    Shared& s = *m_pShared;
    {
        std::lock_guard send(s.m_SendMutex);
        std::lock_guard lock(s.m_Mutex);
        // A server whose thread never started still has a listening socket, which is closed here
        // through Fail.
        if (s.m_bClosing || (!m_Thread.joinable() && s.m_nListenSocket < 0)) return;
        Output("ソケットを閉じます\r\n");
        s.m_bClosing = true;
        // Shutting the sockets down wakes the thread's blocking accept or receive.
        if (s.m_nListenSocket >= 0) ::shutdown(s.m_nListenSocket, SHUT_RDWR);
        if (s.m_nSocket >= 0) ::shutdown(s.m_nSocket, SHUT_RDWR);
    }
    // Wakes Pause and Deliver, which wait on the condition variable rather than on a socket.
    s.m_Cv.notify_all();
    if (m_Thread.joinable()) {
        if (s.m_nState != kNotConnected) Output("TCP受信用スレッドが停止するまで待つ\r\n");
        m_Thread.join();
    }
    // Runs after the join, so the thread's own Fail has already finished; a second Fail finds the
    // sockets at -1.
    s.Fail();
}

}  // namespace marovan
