/*
 * Puts CSearchThread behind the IGameEngine interface that the game flow drives. The game flow
 * gets asynchronous starts with a result handler, table clearing, the investigation position, the
 * search-tree items and a synchronous benchmark search.
 */
#include "app/gameengine.h"

#include "search/search.h"

namespace marovan {

bool CThinkDriverEngine::Start(const CSearchRequest& request,
                               std::function<void(SearchOutcome outcome)> done) {
    // The driver takes the handler when it announces, so a result of this search reaches this `done`.
    m_Thread.SetResultHandler(std::move(done));
    return m_Thread.Start(request);
}

// Only these three tables are emptied here.
void CThinkDriverEngine::ClearTables() {
    CSearchTables& tables = m_Thread.Search().m_Tables;
    tables.m_CacheNormal[0].Clear();
    tables.m_CacheNormal[1].Clear();
    tables.m_EvalTPT.Clear();
}

void CThinkDriverEngine::SetInvestigation(const CBoard& board, int iteration) {
    m_Thread.Search().m_Investigation.Set(board, iteration);
}

std::vector<CTreeItem> CThinkDriverEngine::TreeItems(const std::vector<std::string>& path) {
    return TreeFromTables(m_Thread.Search(), path);
}

// The thread count is changed for this call only and is put back even when the start fails. Only a
// move, no-move or all-lose outcome counts as success, so a stopped or refused search gives false.
bool CThinkDriverEngine::SearchNow(const CSearchRequest& request, int threads, CSearchResult& result) {
    const int before = m_Thread.ThreadCount();
    m_Thread.SetThreadCount(threads);
    // Copied, so the caller's request keeps its own synchronous flag.
    CSearchRequest r = request;
    r.m_bSynchronous = true;
    bool ok = m_Thread.Start(r);
    result = m_Thread.Result();
    m_Thread.SetThreadCount(before);
    return ok && (result.m_eOutcome == SearchOutcome::kMove || result.m_eOutcome == SearchOutcome::kNoMove ||
                  result.m_eOutcome == SearchOutcome::kAllLose);
}

}  // namespace marovan
