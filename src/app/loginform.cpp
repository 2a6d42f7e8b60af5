/*
 * Copies the connection fields out of the game conditions so the dialog can edit them, checks them
 * in a fixed order, and writes the accepted values back into a copy of the conditions.
 */
#include "app/loginform.h"

#include "app/newgameform.h"

namespace marovan {

CLoginForm::CLoginForm(const CGameConditions& c)
    : m_Address(c.m_TcpClientIp),
      m_Port(std::to_string(c.m_nTcpClientPort)),
      m_UserName(c.m_TcpUserName),
      m_Password(c.m_TcpPassword),
      m_bKeepPassword(c.m_bTcpKeepPasswd) {}

// The checks run in order (address, user name, password, port), so the message for the first
// failing field is returned; the port must read as a number from 1 to 65535.
std::string CLoginForm::Check() const {
    int port = 0;
    if (m_Address.empty()) return kNeedAddressMessage;
    if (m_UserName.empty()) return kNeedUserMessage;
    if (m_Password.empty()) return kNeedPasswordMessage;
    if (!ReadEditNumber(m_Port, 1, 65535, port)) return kPortRangeMessage;
    return "";
}

CGameConditions CLoginForm::Values(const CGameConditions& current) const {
    // Starting from a copy of `current` keeps every condition the dialog does not show.
    CGameConditions c = current;
    c.m_TcpClientIp = m_Address;
    ReadEditNumber(m_Port, 1, 65535, c.m_nTcpClientPort);
    c.m_TcpUserName = m_UserName;
    c.m_TcpPassword = m_Password;
    c.m_bTcpKeepPasswd = m_bKeepPassword;
    c.m_bTcpExtMode = true;
    return c;
}

}  // namespace marovan
