#pragma once
// What the game flow needs of the think driver. CThinkDriverEngine puts the program's CSearchThread
// behind it; tests put a scripted engine there.
#include <functional>

#include "search/cachetree.h"
#include "search/searchresult.h"
#include "search/searchthread.h"

namespace marovan {

class IGameEngine {
public:
    virtual ~IGameEngine() = default;
    // Starts a search; `done` runs on the UI thread with the outcome (a move, no legal move,
    // every move loses). False when the request is refused.
    virtual bool Start(const CSearchRequest& request, std::function<void(SearchOutcome outcome)> done) = 0;
    // Ends the running search. A result announced just before may still reach its `done` later: the
    // caller tells such a late result apart.
    virtual void Stop() = 0;
    virtual bool IsThinking() const = 0;
    virtual CSearchResult Result() const = 0;
    virtual CSearchStatus Status() const = 0;
    // Empties the two normal-search tables and the evaluation cache (a new game, an answer).
    virtual void ClearTables() = 0;
    // Searching threads of a game's search.
    virtual int ThreadCount() const = 0;
    // Searches in the caller's thread on `threads` threads (the benchmark) and puts the count back;
    // false when the search was refused or stopped.
    virtual bool SearchNow(const CSearchRequest& request, int threads, CSearchResult& result) = 0;
    // The position whose nodes the search logs in detail when it meets them at `iteration`
    // (探索盤面の設定). Called only while no search runs.
    virtual void SetInvestigation(const CBoard& board, int iteration) = 0;
    // The search-tree window's refresh from the tables: the moves below the root's `path`.
    virtual std::vector<CTreeItem> TreeItems(const std::vector<std::string>& path) = 0;
};

class CThinkDriverEngine : public IGameEngine {
public:
    explicit CThinkDriverEngine(CSearchThread& thread) : m_Thread(thread) {}
    bool Start(const CSearchRequest& request, std::function<void(SearchOutcome outcome)> done) override;
    void Stop() override { m_Thread.Stop(); }
    bool IsThinking() const override { return m_Thread.IsThinking(); }
    CSearchResult Result() const override { return m_Thread.Result(); }
    CSearchStatus Status() const override { return m_Thread.Status(); }
    void ClearTables() override;
    int ThreadCount() const override { return m_Thread.ThreadCount(); }
    bool SearchNow(const CSearchRequest& request, int threads, CSearchResult& result) override;
    void SetInvestigation(const CBoard& board, int iteration) override;
    std::vector<CTreeItem> TreeItems(const std::vector<std::string>& path) override;

private:
    CSearchThread& m_Thread;
};

}  // namespace marovan
