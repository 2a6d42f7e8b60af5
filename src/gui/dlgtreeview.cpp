/*
 * Shows the search-tree window and fills it from an item source and a thinking probe set from
 * outside. A timer polls the probe, and in "探索中に更新" mode it refills the root once a search is seen
 * to end. In hash mode, the tree is refilled as soon as that radio is turned on. Items with
 * children get a placeholder child so they can be expanded, and their real children arrive through
 * a queued call. A right click or 初期局面 sets m_Path and posts a copy of it, queued, to the path
 * handler. m_nRootFills counts root refills, so that a queued expansion can tell whether its item
 * was deleted in the meantime.
 */
#include "gui/dlgtreeview.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/treepath.h"
#include "gui/dialogfont.h"
#include "platform/output.h"

namespace marovan {

namespace {

// The child that marks an item whose position the tables know: expanding it lists the moves there.
constexpr const char* kMoreMark = "D";

// For example, an item filled in hash mode with m_bHasChild set has exactly one "D" child and
// passes this test. Once its real moves replace that child, it fails, so expanding it again
// fetches nothing.
bool HasOnlyMoreMark(const QTreeWidgetItem* item) {
    return item->childCount() == 1 && item->child(0)->text(0) == kMoreMark;
}

}  // namespace

// The Qt::Window flag makes this a top-level window even though it has a parent.
DlgTreeView::DlgTreeView(QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_pTree(new QTreeWidget),
      m_pDuringSearch(new QRadioButton(QString::fromUtf8("探索中に更新"))),
      m_pFromHash(new QRadioButton(QString::fromUtf8("ハッシュから更新"))) {
    setWindowTitle(QString::fromUtf8("探索木"));
    setFont(DialogFont());
    m_pTree->setObjectName("tree");
    m_pTree->setHeaderHidden(true);
    m_pTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { OnItemRightClicked(m_pTree->itemAt(at)); });
    connect(m_pTree, &QTreeWidget::itemExpanded, this, &DlgTreeView::OnItemExpanded);
    m_pDuringSearch->setObjectName("duringSearch");
    m_pFromHash->setObjectName("fromHash");
    m_pDuringSearch->setChecked(true);
    // Only switching hash mode on refills the tree. Switching back to "探索中に更新" leaves the tree as
    // it is until the next search ends.
    connect(m_pFromHash, &QRadioButton::toggled, this, [this](bool on) {
        if (on) RefreshRoot();
    });
    auto* start = new QPushButton(QString::fromUtf8("初期局面"));
    start->setObjectName("start");
    connect(start, &QPushButton::clicked, this, [this] {
        // An empty path stands for the starting position, so the handler replays no moves.
        m_Path.clear();
        Post();
    });
    auto* strip = new QHBoxLayout;
    strip->addWidget(m_pDuringSearch);
    strip->addWidget(m_pFromHash);
    strip->addWidget(start);
    strip->addStretch();
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(strip);
    whole->addWidget(m_pTree, 1);
    resize(800, 400);
    m_Watch.setInterval(kWatchMs);
    connect(&m_Watch, &QTimer::timeout, this, &DlgTreeView::WatchSearch);
}

// The timer starts only when a probe is given; without one WatchSearch() never runs and the
// during-search mode never refills the tree.
void DlgTreeView::SetItemSource(ItemSource source, ThinkingProbe thinking) {
    m_Items = std::move(source);
    m_Thinking = std::move(thinking);
    if (m_Thinking) m_Watch.start();
}

bool DlgTreeView::PathTo(QTreeWidgetItem* item) {
    std::vector<std::string> itemToRoot;
    // The texts are collected from the clicked item up to its top-level item, so itemToRoot is
    // leaf-first. CollectTreePath builds m_Path from it and fails for paths deeper than the error
    // text allows.
    for (QTreeWidgetItem* at = item; at; at = at->parent()) itemToRoot.push_back(at->text(0).toStdString());
    if (!CollectTreePath(itemToRoot, m_Path)) {
        OutputError("探索木: 64手より深い局面は表示できません\r\n");
        return false;
    }
    return true;
}

void DlgTreeView::OnItemRightClicked(QTreeWidgetItem* item) {
    // itemAt returns null for a click on empty space, and such a click posts nothing.
    if (item && PathTo(item)) Post();
}

// Only the hash mode lists the moves below an item; the listing comes as a posted refresh, so that
// the expansion itself returns at once.
void DlgTreeView::OnItemExpanded(QTreeWidgetItem* item) {
    // PathTo sets m_Path as a side effect, and the queued lambda copies it at this moment, so
    // later clicks do not change which moves are fetched.
    if (!FromHash() || !m_Items || !HasOnlyMoreMark(item) || !PathTo(item)) return;
    QMetaObject::invokeMethod(
        this,
        [this, item, path = m_Path, generation = m_nRootFills] {
            // A refill of the whole tree in between took the item away.
            if (generation != m_nRootFills || !FromHash() || !HasOnlyMoreMark(item)) return;
            Fill(item, m_Items(path));
        },
        Qt::QueuedConnection);
}

// With a parent, takeChildren detaches the children, including the placeholder, and qDeleteAll
// frees them. Without one, the generation counter is bumped before clear() deletes every item.
void DlgTreeView::Fill(QTreeWidgetItem* parent, const std::vector<CTreeItem>& items) {
    if (parent) {
        qDeleteAll(parent->takeChildren());
    } else {
        ++m_nRootFills;
        m_pTree->clear();
    }
    for (const CTreeItem& i : items) {
        const QStringList text{QString::fromStdString(i.m_Text)};
        auto* item = parent ? new QTreeWidgetItem(parent, text) : new QTreeWidgetItem(m_pTree, text);
        // The placeholder is added only in hash mode, since only hash mode answers an expansion.
        // In the other mode items therefore show no expand arrow.
        if (i.m_bHasChild && FromHash()) new QTreeWidgetItem(item, QStringList{kMoreMark});
    }
}

void DlgTreeView::RefreshRoot() {
    // An empty path asks the source for the root's moves; without a source, nothing is cleared or
    // drawn.
    if (m_Items) Fill(nullptr, m_Items({}));
}

// "探索中に更新": the search's result position is listed once each search ends.
void DlgTreeView::WatchSearch() {
    // Only a change from thinking to not thinking, seen on a visible window in during-search mode,
    // triggers a refill. For example, polls of true, true, false refill once, at the third poll. A
    // search that starts and ends between two 500 ms polls is never seen.
    const bool thinking = m_Thinking && m_Thinking();
    if (m_bWasThinking && !thinking && isVisible() && !FromHash()) RefreshRoot();
    m_bWasThinking = thinking;
}

void DlgTreeView::Post() {
    if (!m_ShowPath) return;
    // The path is copied into the queued call, so the handler runs after the current event with
    // the path as it was when posted.
    QMetaObject::invokeMethod(
        this, [this, path = m_Path] { m_ShowPath(path); }, Qt::QueuedConnection);
}

void DlgTreeView::Toggle(const QRect& mainFrame, const QRect& screen) {
    if (isVisible()) {
        hide();
        return;
    }
    // For example, a 1920x1080 screen and a 1200-wide main frame give width max(200, 1920 - 1200 -
    // 8) = 712. The window is placed at x = right + 1 = 1200, with height max(200, 1048) = 1048.
    const int width = std::max(200, screen.width() - mainFrame.width() - 8);
    setGeometry(mainFrame.right() + 1, screen.top(), width, std::max(200, screen.height() - 32));
    show();
}

}  // namespace marovan
