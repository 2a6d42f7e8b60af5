#pragma once
// "GameName選択": the lines of the users waiting for a game; OK, or a double-click, returns the chosen
// line's index.
#include <QDialog>
#include <QListWidget>
#include <optional>
#include <string>
#include <vector>

namespace marovan {

class CDlgGameNameSel : public QDialog {
    Q_OBJECT
public:
    CDlgGameNameSel(const std::vector<std::string>& lines, QWidget* parent = nullptr);
    // The row of an accepted dialog; nullopt when none was chosen.
    std::optional<int> Chosen() const;
    QListWidget* List() const { return m_pList; }

private:
    QListWidget* m_pList;
};

}  // namespace marovan
