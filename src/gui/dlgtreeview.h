#pragma once
// The search-tree window ("探索木"): a tree of move items. A right click on an item posts the path
// from the root to it, "初期局面" posts the empty path; the board window replays the path.
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace marovan {

class DlgTreeView : public QWidget {
    Q_OBJECT
public:
    using PathHandler = std::function<void(const std::vector<std::string>& path)>;
    explicit DlgTreeView(QWidget* parent = nullptr);

    // Where the paths go (queued, as a posted message).
    void SetPathHandler(PathHandler handler) { m_ShowPath = std::move(handler); }
    QTreeWidget* Tree() const { return m_pTree; }
    const std::vector<std::string>& Path() const { return m_Path; }
    // Command 32798: shows the window at the top left with the screen's width (or hides it).
    void Toggle(const QRect& screen);

private:
    void OnItemRightClicked(QTreeWidgetItem* item);
    void Post();

    QTreeWidget* m_pTree;
    std::vector<std::string> m_Path;
    PathHandler m_ShowPath;
};

}  // namespace marovan
