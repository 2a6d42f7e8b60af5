#pragma once
// The game-record analysis dialog ("棋譜解析"): shows CKifAnalysisForm (level Lv1..Lv30,
// "現在の局面からスタート", start, 停止, 閉じる, the status and the elapsed times) and forwards its
// buttons. Modeless; closing only hides it.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <functional>

namespace marovan {

class CKifAnalysisForm;

class CDlgKifAnalysis : public QDialog {
    Q_OBJECT
public:
    // `changed` (may be empty) follows every change of the form: the main window's commands depend on it.
    CDlgKifAnalysis(CKifAnalysisForm& form, std::function<void()> changed, QWidget* parent = nullptr);
    ~CDlgKifAnalysis() override;
    // Shows it centred on the main window.
    void ShowCentredOn(const QRect& mainFrame);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Refresh();

    CKifAnalysisForm& m_Form;
    std::function<void()> m_Changed;
    QComboBox* m_pLevel;
    QCheckBox* m_pFromCurrent;
    QPushButton* m_pStart;
    QPushButton* m_pStop;
    QPushButton* m_pClose;
    QLabel* m_pStatus;
    QLabel* m_pElapsed;
};

}  // namespace marovan
