#pragma once
// The "機械学習" dialog's logic: the progress learning on a worker thread that reports through the UI
// queue and stops between positions, saving the parameter sets under new names, and the learning
// proper that this build does not have. The Qt dialog only forwards its buttons here.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/progresslearning.h"

namespace marovan {

class CShogiParamManager;
class IUiQueue;

inline constexpr const char* kLearnNotBuilt = "LEARN_MODEでビルドしてください";

class CLearnDialogModel {
public:
    // Shows a message box on the UI thread: its text and whether it carries the information icon.
    using ShowMessage = std::function<void(const std::string& text, bool information)>;

    CLearnDialogModel(std::filesystem::path dataFolder, CShogiParamManager& params, IUiQueue& queue,
                      ShowMessage showMessage);
    // Stops a running learning and waits for its thread.
    ~CLearnDialogModel();
    CLearnDialogModel(const CLearnDialogModel&) = delete;
    CLearnDialogModel& operator=(const CLearnDialogModel&) = delete;

    // 進行度学習開始: starts the progress learning unless it runs already. The outcome's message box
    // comes through the UI queue, and `m_OnFinished` after it.
    void StartProgressLearning();
    // 保存: the four sets as P0_, P1_, P2_, PC_.
    bool Save();
    // 学習開始.
    void StartLearning();
    // 停止: the learning stops at the next position; "★学習停止" goes to the output.
    void Stop();
    // 閉じる: stops as 停止 does, without the line.
    void Close();

    bool Running() const { return m_bRunning; }

    std::function<void(const CProgressLearningOutcome&)> m_OnFinished;

private:
    void Join();

    std::filesystem::path m_DataFolder;
    CShogiParamManager& m_Params;
    IUiQueue& m_Queue;
    ShowMessage m_ShowMessage;
    bool m_bRunning = false;  // UI thread only
    std::atomic<bool> m_bStop{false};
    std::thread m_Worker;
    // The worker's report may still be queued when the dialog is gone: it checks this first.
    std::shared_ptr<CLearnDialogModel*> m_Alive;
};

}  // namespace marovan
