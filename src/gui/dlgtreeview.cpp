#include "gui/dlgtreeview.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "app/treepath.h"
#include "gui/dialogfont.h"
#include "platform/output.h"

namespace marovan {

DlgTreeView::DlgTreeView(QWidget* parent) : QWidget(parent, Qt::Window), m_pTree(new QTreeWidget) {
    setWindowTitle(QString::fromUtf8("探索木"));
    setFont(DialogFont());
    m_pTree->setObjectName("tree");
    m_pTree->setHeaderHidden(true);
    m_pTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { OnItemRightClicked(m_pTree->itemAt(at)); });
    auto* start = new QPushButton(QString::fromUtf8("初期局面"));
    start->setObjectName("start");
    connect(start, &QPushButton::clicked, this, [this] {
        m_Path.clear();
        Post();
    });
    auto* whole = new QVBoxLayout(this);
    whole->addWidget(start, 0, Qt::AlignLeft);
    whole->addWidget(m_pTree, 1);
    resize(800, 400);
}

void DlgTreeView::OnItemRightClicked(QTreeWidgetItem* item) {
    if (!item) return;
    std::vector<std::string> itemToRoot;
    for (QTreeWidgetItem* at = item; at; at = at->parent()) itemToRoot.push_back(at->text(0).toStdString());
    if (!CollectTreePath(itemToRoot, m_Path)) {
        OutputError("探索木: 64手より深い局面は表示できません\r\n");
        return;
    }
    Post();
}

void DlgTreeView::Post() {
    if (!m_ShowPath) return;
    QMetaObject::invokeMethod(
        this, [this, path = m_Path] { m_ShowPath(path); }, Qt::QueuedConnection);
}

void DlgTreeView::Toggle(const QRect& screen) {
    if (isVisible()) {
        hide();
        return;
    }
    move(screen.topLeft());
    resize(screen.width(), height());
    show();
}

}  // namespace marovan
