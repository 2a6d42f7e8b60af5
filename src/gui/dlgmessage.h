#pragma once
// "Marovan メッセージ": a modeless window with one centred text and "OK"; OK or closing destroys it,
// and the program goes on meanwhile (the next game of a series, the engine).
#include <QDialog>
#include <QLabel>
#include <string>

namespace marovan {

class CDlgMessage : public QDialog {
    Q_OBJECT
public:
    // Made with WA_DeleteOnClose: the caller shows it and forgets it.
    CDlgMessage(const std::string& text, QWidget* parent);
    QLabel* Text() const { return m_pText; }

private:
    QLabel* m_pText;
};

}  // namespace marovan
