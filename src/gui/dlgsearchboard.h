#pragma once
// Dialog "盤面設定" of 探索盤面の設定: the iteration ("探索深度") at which the search is to show the
// nodes of the shown position in detail.
#include <QLineEdit>

#include "gui/checkeddialog.h"

namespace marovan {

class CDlgSearchBoard : public CCheckedDialog {
    Q_OBJECT
public:
    CDlgSearchBoard(int depth, QWidget* parent = nullptr);
    int Depth() const { return m_nDepth; }

private:
    void OnOk();

    QLineEdit* m_pDepth;
    int m_nDepth;
};

}  // namespace marovan
