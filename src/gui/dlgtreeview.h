#pragma once
// The search-tree window ("探索木"): a tree of move items. A right click on an item posts the path
// from the root to it, "初期局面" posts the empty path; the board window replays the path.
// "探索中に更新" lists the root's moves from the tables each time a search ends; with "ハッシュから
// 更新" the root's moves are listed at once and expanding an item lists the moves below it.
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "search/cachetree.h"

namespace marovan {

class DlgTreeView : public QWidget {
    Q_OBJECT
public:
    using PathHandler = std::function<void(const std::vector<std::string>& path)>;
    // The moves below the root's path, from the transposition tables.
    using ItemSource = std::function<std::vector<CTreeItem>(const std::vector<std::string>& path)>;
    // Whether the engine is searching now.
    using ThinkingProbe = std::function<bool()>;
    static constexpr int kWatchMs = 500;

    explicit DlgTreeView(QWidget* parent = nullptr);

    // Where the paths go (queued, as a posted message).
    void SetPathHandler(PathHandler handler) { m_ShowPath = std::move(handler); }
    void SetItemSource(ItemSource source, ThinkingProbe thinking);
    QTreeWidget* Tree() const { return m_pTree; }
    const std::vector<std::string>& Path() const { return m_Path; }
    bool FromHash() const { return m_pFromHash->isChecked(); }
    // Command 32798: shows the window right of the main window, as high as the screen (or hides it).
    void Toggle(const QRect& mainFrame, const QRect& screen);
    // The root's moves from the tables again.
    void RefreshRoot();

private:
    void OnItemRightClicked(QTreeWidgetItem* item);
    void OnItemExpanded(QTreeWidgetItem* item);
    void Fill(QTreeWidgetItem* parent, const std::vector<CTreeItem>& items);
    bool PathTo(QTreeWidgetItem* item);
    void WatchSearch();
    void Post();

    QTreeWidget* m_pTree;
    QRadioButton* m_pDuringSearch;
    QRadioButton* m_pFromHash;
    QTimer m_Watch;
    bool m_bWasThinking = false;
    int m_nRootFills = 0;
    std::vector<std::string> m_Path;
    PathHandler m_ShowPath;
    ItemSource m_Items;
    ThinkingProbe m_Thinking;
};

}  // namespace marovan
