#pragma once
// The login dialog ("ログイン") of "TCP通信 LOGINのみ": address, port, user name, the masked password
// and whether it is kept; "ログイン" closes only when CLoginForm accepts the fields.
#include <QCheckBox>
#include <QLineEdit>

#include "app/loginform.h"
#include "gui/checkeddialog.h"

namespace marovan {

class CDlgTCPLogin : public CCheckedDialog {
    Q_OBJECT
public:
    explicit CDlgTCPLogin(const CGameConditions& current, QWidget* parent = nullptr);
    // `current` with the accepted fields.
    CGameConditions Values(const CGameConditions& current) const { return m_Form.Values(current); }

private:
    void OnOk();

    CLoginForm m_Form;
    QLineEdit *m_pAddress, *m_pPort, *m_pUser, *m_pPassword;
    QCheckBox* m_pKeepPassword;
};

}  // namespace marovan
