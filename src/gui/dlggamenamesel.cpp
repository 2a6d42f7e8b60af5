/*
 * Lists the waiting users' lines, with the first row preselected when there are any. The dialog
 * closes with OK, a double-click or キャンセル, and Chosen then reads the list's current row.
 */
#include "gui/dlggamenamesel.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/dialogfont.h"

namespace marovan {

CDlgGameNameSel::CDlgGameNameSel(const std::vector<std::string>& lines, QWidget* parent)
    : QDialog(parent), m_pList(new QListWidget) {
    setWindowTitle(QString::fromUtf8("GameName選択"));
    setFont(DialogFont());
    m_pList->setObjectName("waitingUsers");
    for (const std::string& line : lines) m_pList->addItem(QString::fromStdString(line));
    // With rows present, a plain OK always gives row 0 or the row the user picked; with none, the
    // current row stays -1.
    if (!lines.empty()) m_pList->setCurrentRow(0);
    m_pList->setMinimumSize(440, 200);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* note = new QLabel(QString::fromUtf8(
        "※この画面ではGameNameを指定するだけですので、選択したユーザと対局できるとは限りません。"
        "（同じGameNameのユーザの中からサーバが組み合わせを決めます）"));
    note->setWordWrap(true);
    // The standard buttons are relabelled so OK and キャンセル read the same on any locale.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* whole = new QVBoxLayout(this);
    whole->addWidget(new QLabel(QString::fromUtf8("対局待ちユーザ一覧")));
    whole->addWidget(m_pList);
    whole->addWidget(note);
    whole->addWidget(buttons);
}

std::optional<int> CDlgGameNameSel::Chosen() const {
    const int row = m_pList->currentRow();
    // currentRow is -1 when there is no current item, as in an empty list, and that becomes
    // nullopt.
    if (row < 0) return std::nullopt;
    return row;
}

}  // namespace marovan
