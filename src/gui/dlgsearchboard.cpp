/*
 * Asks for the search depth in one edit. OK parses the text into m_nDepth, limited to
 * 1..kMaxInvestigatedDepth, and calls AcceptUnless with an empty text on success or with the range
 * message otherwise. m_nDepth starts as the depth given to the constructor.
 */
#include "gui/dlgsearchboard.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/debugcommands.h"
#include "app/newgameform.h"
#include "gui/dialogfont.h"

namespace marovan {

CDlgSearchBoard::CDlgSearchBoard(int depth, QWidget* parent)
    : CCheckedDialog(parent), m_pDepth(new QLineEdit(QString::number(depth))), m_nDepth(depth) {
    setWindowTitle(QString::fromUtf8("盤面設定"));
    setFont(DialogFont());
    m_pDepth->setObjectName("depth");
    auto* fields = new QFormLayout;
    fields->addRow(QString::fromUtf8("探索深度"), m_pDepth);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(fields);
    whole->addWidget(new QLabel(QString::fromUtf8("※探索中、現在の盤面になった場合、詳細を表示")));
    whole->addWidget(Buttons("OK", [this] { OnOk(); }));
}

void CDlgSearchBoard::OnOk() {
    // A failed read, such as an empty or out-of-range entry, passes SearchDepthRangeText() instead
    // of the empty text.
    const bool read = ReadEditNumber(m_pDepth->text().toStdString(), 1, kMaxInvestigatedDepth, m_nDepth);
    AcceptUnless(read ? "" : SearchDepthRangeText());
}

}  // namespace marovan
