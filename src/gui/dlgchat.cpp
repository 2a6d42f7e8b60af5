/*
 * Builds the chat window around a CChatForm it owns. Whatever the form outputs is appended to the
 * read-only text box, and the edit field and its buttons pass typed text and WHO and LIST requests
 * to the form. After each edit, send or user-name change, the buttons are re-enabled from the
 * form's rules. ShowBelow places the window with ChatPlacement, using the main frame and the
 * screen height.
 */
#include "gui/dlgchat.h"

#include <QHBoxLayout>
#include <QTextCursor>
#include <QVBoxLayout>

#include "gui/dialogfont.h"
#include "gui/richtext.h"

namespace marovan {

CDlgChat::CDlgChat(CChatForm::LinkUp linkUp, CChatForm::Sender send, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_Form([this](const CChatText& t) { Append(t); }, std::move(linkUp), std::move(send)),
      m_pEdit(new QLineEdit),
      m_pSend(new QPushButton(QString::fromUtf8("送信"))),
      m_pWho(new QPushButton("WHO")),
      m_pList(new QPushButton("LIST")),
      m_pText(new QTextEdit) {
    setWindowTitle(QString::fromUtf8("チャットウィンドウ"));
    setFont(DialogFont());
    m_pEdit->setObjectName("edit");
    m_pSend->setObjectName("send");
    m_pWho->setObjectName("who");
    m_pList->setObjectName("list");
    m_pText->setObjectName("text");
    m_pText->setReadOnly(true);
    m_pText->setAcceptRichText(false);
    QPalette palette = m_pText->palette();
    palette.setColor(QPalette::Base, QColor(220, 220, 220));
    m_pText->setPalette(palette);

    auto* row = new QHBoxLayout;
    row->addWidget(m_pEdit, 1);
    row->addWidget(m_pSend);
    row->addWidget(m_pWho);
    row->addWidget(m_pList);
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(12, 6, 16, 16);
    whole->addLayout(row);
    whole->addWidget(m_pText, 1);

    connect(m_pEdit, &QLineEdit::textChanged, this, &CDlgChat::UpdateButtons);
    connect(m_pEdit, &QLineEdit::returnPressed, this, &CDlgChat::OnSend);
    connect(m_pSend, &QPushButton::clicked, this, &CDlgChat::OnSend);
    connect(m_pWho, &QPushButton::clicked, this, [this] { m_Form.Who(); });
    connect(m_pList, &QPushButton::clicked, this, [this] { m_Form.List(); });
    resize(600, 200);
    // ShowStartLines runs once the layout is built, so its lines land in the finished text box.
    m_Form.ShowStartLines();
    UpdateButtons();
}

void CDlgChat::SetUserName(const std::string& name) {
    m_Form.SetUserName(name);
    UpdateButtons();
    // Focus moves to the edit field only when the form enables the controls for this user name.
    if (m_Form.ControlsEnabled()) m_pEdit->setFocus();
}

void CDlgChat::Append(const CChatText& text) {
    AppendPlainText(*m_pText, text.m_Text, text.m_Colour);
    m_pText->ensureCursorVisible();
    // Moving the cursor to the end keeps the newest text in view.
    m_pText->moveCursor(QTextCursor::End);
}

void CDlgChat::UpdateButtons() {
    const bool on = m_Form.ControlsEnabled();
    m_pEdit->setEnabled(on);
    m_pWho->setEnabled(on);
    m_pList->setEnabled(on);
    // 送信 also needs the form to accept the current text, not just enabled controls.
    m_pSend->setEnabled(on && m_Form.CanSend(m_pEdit->text().toStdString()));
}

void CDlgChat::OnSend() {
    // The edit is cleared only when the form reports the text as sent, so refused text stays in
    // the field.
    if (m_Form.Send(m_pEdit->text().toStdString())) m_pEdit->clear();
    UpdateButtons();
}

void CDlgChat::ShowBelow(const QRect& mainFrame, const QRect& screen) {
    // A visible window keeps its place; only a hidden one is placed and shown.
    if (isVisible()) return;
    const CChatRect r =
        ChatPlacement({mainFrame.x(), mainFrame.y(), mainFrame.width(), mainFrame.height()}, screen.height());
    setGeometry(r.x, r.y, r.w, r.h);
    show();
}

void CDlgChat::Toggle(const QRect& mainFrame, const QRect& screen) {
    if (isVisible()) {
        hide();
        return;
    }
    ShowBelow(mainFrame, screen);
}

}  // namespace marovan
