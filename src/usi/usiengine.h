#pragma once
// The engine behind the USI front end: the think driver with its tables and parameters.
#include <filesystem>
#include <memory>

#include "eval/formlist.h"
#include "eval/openingtable.h"
#include "eval/param.h"
#include "search/searchbooks.h"
#include "search/searchthread.h"
#include "usi/usithinker.h"

namespace marovan {

class IUiQueue;

class CUsiEngine : public IUsiThinker {
public:
    CUsiEngine(IUiQueue& queue, std::filesystem::path dataDir);
    ~CUsiEngine() override;

    bool Init(int hashMB, int threads) override;
    void Start(const CUsiThinkRequest& request, std::function<void(const CUsiThinkResult&)> done) override;
    void PonderHit() override;
    void Stop() override;
    void Abort() override;
    void SetIterationHandler(std::function<void(const CUsiThinkResult&)> handler) override;
    bool Thinking() const override;
    bool Live(CUsiLive& live) const override;
    // The shared random generator's state (0 before Init).
    uint32_t RandomState() const;

private:
    void OnOutcome(SearchOutcome outcome);
    void Deliver(const CUsiThinkResult& result);

    IUiQueue& m_Queue;
    std::filesystem::path m_DataDir;
    std::unique_ptr<CShogiParamManager> m_pParam;
    std::unique_ptr<CFormList> m_pForms;
    std::unique_ptr<COpeningTable> m_pOpening;  // outlives the thread that reads it
    std::unique_ptr<CSearchThread> m_pThread;
    std::unique_ptr<CSearchBookProbe> m_pBookProbe;
    CSearchRequest m_Request;
    std::function<void(const CUsiThinkResult&)> m_Done;
    std::function<void(const CUsiThinkResult&)> m_IterationHandler;
    bool m_bStopAsked = false;
};

}  // namespace marovan
