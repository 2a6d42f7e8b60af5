#include "gui/checkeddialog.h"

#include <QMessageBox>

namespace marovan {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

CCheckedDialog::CCheckedDialog(QWidget* parent) : QDialog(parent) {
    m_Message = [this](const std::string& text) { QMessageBox::warning(this, windowTitle(), Q(text)); };
}

void CCheckedDialog::AcceptUnless(const std::string& refusal) {
    if (refusal.empty()) {
        accept();
        return;
    }
    m_Message(refusal);
}

}  // namespace marovan
