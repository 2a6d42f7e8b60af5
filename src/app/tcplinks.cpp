/*
 * Opens each network link as a new CTcp that shares the provider's queue and options. The port
 * goes into m_nLastPort only when initialisation succeeds; on failure the caller gets null and
 * LastPort keeps its previous value.
 */
#include "app/tcplinks.h"

namespace marovan {

std::unique_ptr<ILineLink> CTcpLinks::ConnectClient(const CGameConditions& c) {
    auto tcp = std::make_unique<CTcp>(m_Queue, m_Options);
    if (!tcp->InitClient(c.m_TcpClientIp, c.m_nTcpClientPort, c.m_TcpUserName, c.m_TcpPassword,
                         c.m_bTcpExtMode))
        return nullptr;
    m_nLastPort = tcp->Port();
    return tcp;
}

std::unique_ptr<ILineLink> CTcpLinks::Listen(int port) {
    auto tcp = std::make_unique<CTcp>(m_Queue, m_Options);
    if (!tcp->InitServer(port, m_BindHost)) return nullptr;
    m_nLastPort = tcp->Port();
    return tcp;
}

}  // namespace marovan
