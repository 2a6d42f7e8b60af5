#pragma once
// The network links: a CTcp connecting as client with the login data of the conditions, or listening
// for one opponent. As a link provider on its own it has no serial port or library.
#include <functional>
#include <memory>
#include <string>

#include "app/gameconditions.h"
#include "app/linkprovider.h"
#include "net/tcp.h"

namespace marovan {

class IUiQueue;

class CTcpLinks : public ILinkProvider {
public:
    // bindHost: where a listening link accepts ("" every local address).
    CTcpLinks(IUiQueue& queue, CTcpOptions options = {}, std::string bindHost = "")
        : m_Queue(queue), m_Options(options), m_BindHost(std::move(bindHost)) {}

    std::unique_ptr<ILineLink> OpenSerial(int) override { return nullptr; }
    bool LibraryAvailable() const override { return false; }
    std::unique_ptr<ILineLink> OpenLibrary(const CBoard&) override { return nullptr; }
    std::unique_ptr<ILineLink> ConnectClient(const CGameConditions& conditions) override;
    std::unique_ptr<ILineLink> Listen(int port) override;
    // The port of the last link opened (the free port chosen for a listening port 0).
    int LastPort() const { return m_nLastPort; }

private:
    IUiQueue& m_Queue;
    CTcpOptions m_Options;
    std::string m_BindHost;
    int m_nLastPort = 0;
};

}  // namespace marovan
