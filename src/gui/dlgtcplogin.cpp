/*
 * Builds the login dialog over a CLoginForm made from the current conditions. The edits start from
 * the form's fields, and the form gets the typed values back only in OnOk, not on each keystroke.
 * OnOk passes the form's Check() result to AcceptUnless. The caller then gets its own conditions
 * with the accepted fields through Values(current).
 */
#include "gui/dlgtcplogin.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/dialogfont.h"

namespace marovan {

namespace {

QLineEdit* Edit(const std::string& text, const char* name) {
    auto* edit = new QLineEdit(Q(text));
    edit->setObjectName(name);
    // All four edits share this minimum width, so the form layout's field column is at least this
    // wide.
    edit->setMinimumWidth(200);
    return edit;
}

}  // namespace

CDlgTCPLogin::CDlgTCPLogin(const CGameConditions& current, QWidget* parent)
    : CCheckedDialog(parent), m_Form(current) {
    setWindowTitle(QString::fromUtf8("ログイン"));
    setFont(DialogFont());
    m_pAddress = Edit(m_Form.m_Address, "address");
    m_pPort = Edit(m_Form.m_Port, "port");
    m_pUser = Edit(m_Form.m_UserName, "user");
    m_pPassword = Edit(m_Form.m_Password, "password");
    // Password echo mode only hides what is shown; text() in OnOk still returns the typed
    // characters.
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pKeepPassword = new QCheckBox(QString::fromUtf8("パスワードを保存"));
    m_pKeepPassword->setObjectName("keepPassword");
    m_pKeepPassword->setChecked(m_Form.m_bKeepPassword);

    auto* fields = new QFormLayout;
    fields->addRow(QString::fromUtf8("接続先アドレス :"), m_pAddress);
    fields->addRow(QString::fromUtf8("ポート :"), m_pPort);
    fields->addRow(QString::fromUtf8("ユーザ名 :"), m_pUser);
    fields->addRow(QString::fromUtf8("パスワード :"), m_pPassword);
    // The empty label puts the checkbox in the field column, under the password.
    fields->addRow(QString(), m_pKeepPassword);

    QWidget* buttons = Buttons("ログイン", [this] { OnOk(); });

    auto* whole = new QVBoxLayout(this);
    whole->addLayout(fields);
    whole->addWidget(new QLabel(QString::fromUtf8("拡張モードでログインします")));
    whole->addWidget(buttons);
}

// Every field is copied before the check, so the form validates the whole login at once.
void CDlgTCPLogin::OnOk() {
    m_Form.m_Address = m_pAddress->text().toStdString();
    m_Form.m_Port = m_pPort->text().toStdString();
    m_Form.m_UserName = m_pUser->text().toStdString();
    m_Form.m_Password = m_pPassword->text().toStdString();
    m_Form.m_bKeepPassword = m_pKeepPassword->isChecked();
    AcceptUnless(m_Form.Check());
}

}  // namespace marovan
