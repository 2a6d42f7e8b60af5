/*
 * Gives form dialogs a shared OK and キャンセル row and a check before accepting: a non-empty refusal
 * goes to the message handler, which starts as a warning box titled like the dialog, and the
 * dialog stays open.
 */
#include "gui/checkeddialog.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

namespace marovan {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

CCheckedDialog::CCheckedDialog(QWidget* parent) : QDialog(parent) {
    m_Message = [this](const std::string& text) { QMessageBox::warning(this, windowTitle(), Q(text)); };
}

QWidget* CCheckedDialog::Buttons(const char* okText, std::function<void()> onOk) {
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QString::fromUtf8(okText), QDialogButtonBox::AcceptRole);
    ok->setObjectName("ok");
    ok->setDefault(true);
    buttons->addButton(QString::fromUtf8("キャンセル"), QDialogButtonBox::RejectRole)
        ->setObjectName("cancel");
    // OK does not close the dialog by itself: onOk runs instead of accept(), so onOk decides
    // whether the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, std::move(onOk));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return buttons;
}

// An empty refusal is the only case that accepts here; a refusal goes to whatever handler
// SetMessageHandler last set.
void CCheckedDialog::AcceptUnless(const std::string& refusal) {
    if (refusal.empty()) {
        accept();
        return;
    }
    m_Message(refusal);
}

}  // namespace marovan
