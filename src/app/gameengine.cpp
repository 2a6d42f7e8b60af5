#include "app/gameengine.h"

#include "search/search.h"

namespace marovan {

bool CThinkDriverEngine::Start(const CSearchRequest& request, std::function<void(int outcome)> done) {
    // The driver takes the handler when it announces, so a result of this search reaches this `done`.
    m_Thread.SetResultHandler(std::move(done));
    return m_Thread.Start(request);
}

void CThinkDriverEngine::ClearTables() {
    CSearchTables& tables = m_Thread.Search().m_Tables;
    tables.m_CacheNormal[0].Clear();
    tables.m_CacheNormal[1].Clear();
    tables.m_EvalTPT.Clear();
}

}  // namespace marovan
