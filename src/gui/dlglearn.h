#pragma once
// "機械学習" (CDlgLearn) and "GAによる学習" (CDialogGA): modeless debug dialogs. The learning logic is
// CLearnDialogModel's; these only forward the buttons and show its message boxes.
#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/learndialog.h"

namespace marovan {

class CDlgLearn : public QDialog {
    Q_OBJECT
public:
    // `onClosed` runs once when the dialog closes (the creator then lets it go).
    CDlgLearn(std::filesystem::path dataFolder, CShogiParamManager& params, IUiQueue& queue,
              std::function<void()> onClosed, QWidget* parent = nullptr);
    ~CDlgLearn() override;

    CLearnDialogModel& Model() { return *m_pModel; }

protected:
    void done(int result) override;

private:
    std::unique_ptr<CLearnDialogModel> m_pModel;
    std::function<void()> m_OnClosed;
};

class CDialogGA : public QDialog {
    Q_OBJECT
public:
    // `stopThinking` stops the engine's thinking (停止 and closing do).
    CDialogGA(std::function<void()> stopThinking, std::function<void()> onClosed, QWidget* parent = nullptr);

protected:
    void done(int result) override;

private:
    std::function<void()> m_StopThinking;
    std::function<void()> m_OnClosed;
};

}  // namespace marovan
