#pragma once
// The login dialog without its window ("TCP通信 LOGINのみ"): the server's address and port, the user
// name, the password and whether it is kept, with the checks of "ログイン".
#include <string>

#include "app/gameconditions.h"

namespace marovan {

class CLoginForm {
public:
    explicit CLoginForm(const CGameConditions& current);

    // The message that keeps the dialog open, or "" when the fields are accepted.
    std::string Check() const;
    // `current` with the accepted fields and the extended mode on.
    CGameConditions Values(const CGameConditions& current) const;

    std::string m_Address;
    std::string m_Port;
    std::string m_UserName;
    std::string m_Password;
    bool m_bKeepPassword = false;
};

}  // namespace marovan
