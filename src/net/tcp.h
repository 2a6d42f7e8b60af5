#pragma once
// CTcp: the program's one TCP connection for network play, line by line. As a client it connects
// (retrying while the server refuses) and sends the login line; as a server it accepts one
// opponent; a second one that connects meanwhile is refused ("LOGIN:incorrect") and closed. A receive
// thread hands each line to the UI thread through the UI queue, one at a time: the next line is read
// from the socket only after the previous one was taken.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/linelink.h"

namespace marovan {

class IUiQueue;

struct CTcpOptions {
    int m_nConnectAttempts = 20;
    int m_nRetryPauseMs = 1000;  // after a refused connect
    // A peer that sends no line this long after the connection is up is dropped: a server that
    // never answers the login, a client that never logs in (we then wait for the next one).
    int m_nFirstLineTimeoutMs = 60000;
};

// The Winsock-style text of a socket error number: "接続を拒否されました(10061)".
std::string SocketErrorText(int code);
// The socket error number of an errno value.
int SocketErrorFromErrno(int err);

class CTcp : public ILineLink {
public:
    // A received line longer than this is an error and ends the connection.
    static constexpr size_t kMaxLine = 4096;
    enum State : int { kNotConnected = 0, kConnecting = 1, kConnected = 2 };

    explicit CTcp(IUiQueue& queue, CTcpOptions options = {});
    ~CTcp() override;
    CTcp(const CTcp&) = delete;
    CTcp& operator=(const CTcp&) = delete;

    // Starts connecting to host:port; the receive thread connects and logs in. False when the
    // thread could not be started.
    bool InitClient(const std::string& host, int port, const std::string& user, const std::string& password,
                    bool extended);
    // Listens on port (0: a free port, see Port()) at `bindHost` ("" = every local address) and
    // accepts one opponent on the receive thread. False when the port cannot be opened.
    bool InitServer(int port, const std::string& bindHost = "");
    // The port listened on or connected to.
    int Port() const { return m_nPort; }
    int ConnectionState() const;
    bool ExtendedMode() const { return m_bExtended.load(); }
    void SetExtendedMode(bool on) { m_bExtended = on; }

    void SetLineHandler(LineHandler handler) override;
    // Runs on the UI thread when the connection ends by itself (refused, lost, closed by the peer),
    // after the lines received before.
    void SetLostHandler(std::function<void()> handler) override;
    // While connecting the line waits and goes out right after the login line.
    bool SendLine(std::string_view line) override;
    void Close() override;

    struct Shared;  // what the receive thread and queued hand-overs share with this object

private:
    void Start();

    IUiQueue& m_Queue;
    CTcpOptions m_Options;
    std::shared_ptr<Shared> m_pShared;
    std::thread m_Thread;
    int m_nPort = 0;
    std::atomic<bool> m_bExtended{false};
};

}  // namespace marovan
