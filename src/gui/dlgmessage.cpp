/*
 * Builds a modeless message window: a centred plain-text label above a default "OK" button that
 * closes the window. Since WA_DeleteOnClose is set, that close also deletes it, so callers must
 * not keep the pointer after showing it.
 */
#include "gui/dlgmessage.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "gui/dialogfont.h"

namespace marovan {

CDlgMessage::CDlgMessage(const std::string& text, QWidget* parent)
    : QDialog(parent), m_pText(new QLabel(QString::fromStdString(text))) {
    setWindowTitle(QString::fromUtf8("Marovan メッセージ"));
    setFont(DialogFont());
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    m_pText->setObjectName("text");
    m_pText->setAlignment(Qt::AlignCenter);
    // PlainText makes text that looks like HTML show literally, instead of being taken as rich
    // text.
    m_pText->setTextFormat(Qt::PlainText);
    m_pText->setMinimumWidth(240);
    auto* ok = new QPushButton("OK");
    ok->setObjectName("ok");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    auto* whole = new QVBoxLayout(this);
    whole->addWidget(m_pText, 1);
    whole->addWidget(ok, 0, Qt::AlignCenter);
}

}  // namespace marovan
