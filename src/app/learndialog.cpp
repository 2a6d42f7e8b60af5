/*
 * Runs progress learning on one worker thread owned by the model and hands its outcome back to the
 * UI thread through the queue. The worker shares only the atomic stop flag with the UI side. The
 * result crosses over in a posted closure, which first checks the shared pointer that the
 * destructor nulls.
 */
#include "app/learndialog.h"

#include "eval/param.h"
#include "platform/output.h"
#include "platform/uiqueue.h"

namespace marovan {

CLearnDialogModel::CLearnDialogModel(std::filesystem::path dataFolder, CShogiParamManager& params,
                                     IUiQueue& queue, ShowMessage showMessage)
    : m_DataFolder(std::move(dataFolder)),
      m_Params(params),
      m_Queue(queue),
      m_ShowMessage(std::move(showMessage)),
      m_Alive(std::make_shared<CLearnDialogModel*>(this)) {}

CLearnDialogModel::~CLearnDialogModel() {
    *m_Alive = nullptr;
    m_bStop = true;
    Join();
}

void CLearnDialogModel::Join() {
    if (m_Worker.joinable()) m_Worker.join();
}

void CLearnDialogModel::StartProgressLearning() {
    if (m_bRunning) return;
    // A finished thread is still joinable, and assigning a new thread over a joinable one would
    // terminate the program.
    Join();  // a finished run's thread
    m_bRunning = true;
    m_bStop = false;
    std::weak_ptr<CLearnDialogModel*> alive = m_Alive;
    m_Worker = std::thread([this, alive] {
        // Features only: nothing here reads or fills the evaluation cache of a running search.
        CProgressLearning learning(m_DataFolder, CProgressLearning::LearnFolder(m_DataFolder));
        const CProgressLearningOutcome outcome = learning.Run(m_bStop);
        m_Queue.post([alive, outcome] {
            const auto owner = alive.lock();
            // The pointer is null once the destructor has run, so a report still queued after the
            // model's end does nothing.
            if (!owner || *owner == nullptr) return;
            CLearnDialogModel& model = **owner;
            model.m_bRunning = false;
            if (model.m_ShowMessage) {
                // The regression box comes first, always without the information icon.
                if (!outcome.m_RegressionBox.empty()) model.m_ShowMessage(outcome.m_RegressionBox, false);
                if (!outcome.m_MessageBox.empty())
                    model.m_ShowMessage(outcome.m_MessageBox, outcome.m_bInformation);
            }
            if (model.m_OnFinished) model.m_OnFinished(outcome);
        });
    });
}

bool CLearnDialogModel::Save() { return m_Params.SaveAll(); }

void CLearnDialogModel::StartLearning() {
    if (m_ShowMessage) m_ShowMessage(kLearnNotBuilt, true);
}

void CLearnDialogModel::Stop() {
    m_bStop = true;
    Output("★学習停止\r\n");
}

void CLearnDialogModel::Close() { m_bStop = true; }

}  // namespace marovan
