#pragma once
// The chat window ("チャットウィンドウ"): shows CChatForm. Server lines are appended as plain text in
// their colours; 送信, WHO and LIST go to the server through the link the board window gives.
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

#include "app/chatform.h"

namespace marovan {

class CDlgChat : public QWidget {
    Q_OBJECT
public:
    CDlgChat(CChatForm::LinkUp linkUp, CChatForm::Sender send, QWidget* parent = nullptr);

    void SetUserName(const std::string& name);
    void Append(const CChatText& text);
    // Command 32821: shows the window below the main window (or hides a visible one).
    void Toggle(const QRect& mainFrame, const QRect& screen);
    // Shows it below the main window when hidden.
    void ShowBelow(const QRect& mainFrame, const QRect& screen);

    QTextEdit* Control() const { return m_pText; }
    QLineEdit* Edit() const { return m_pEdit; }

private:
    void UpdateButtons();
    void OnSend();

    CChatForm m_Form;
    QLineEdit* m_pEdit;
    QPushButton *m_pSend, *m_pWho, *m_pList;
    QTextEdit* m_pText;
};

}  // namespace marovan
