/*
 * Merges one thread's search counters into another's and returns a thread's search block to its
 * starting state between uses.
 */
#include "search/searchdata.h"

#include <algorithm>

namespace marovan {

// Counts and times are summed and the two deepest-leaf plies take the maximum; the two since-clock
// counters are not merged.
void CSearchStats::Add(const CSearchStats& o) {
    m_nNodes += o.m_nNodes;
    m_nLeaves += o.m_nLeaves;
    m_nMaxLeafPly = std::max(m_nMaxLeafPly, o.m_nMaxLeafPly);
    m_nLeafPlySum += o.m_nLeafPlySum;
    m_nHashHits += o.m_nHashHits;
    m_nTsumeCalls += o.m_nTsumeCalls;
    m_nTsumeSuccess += o.m_nTsumeSuccess;
    m_nTsumeNodes += o.m_nTsumeNodes;
    m_nTsumeLeaves += o.m_nTsumeLeaves;
    m_nTsumeHashHits += o.m_nTsumeHashHits;
    m_nTsumeMaxLeafPly = std::max(m_nTsumeMaxLeafPly, o.m_nTsumeMaxLeafPly);
    m_nTsumeLeafPlySum += o.m_nTsumeLeafPlySum;
    m_dTsumeSeconds += o.m_dTsumeSeconds;
    m_nHashNodes += o.m_nHashNodes;
    m_nHashMoves += o.m_nHashMoves;
    m_nNoHashNodes += o.m_nNoHashNodes;
    m_nNoHashMoves += o.m_nNoHashMoves;
    m_nSplits += o.m_nSplits;
    m_nSimilar += o.m_nSimilar;
    m_nSimilarOk += o.m_nSimilarOk;
}

// The board, the block ID and the in-use flag keep their values, since the pool manages them.
void CSearchData::Clear() {
    m_Stats = CSearchStats{};
    for (CPathEntry& e : m_Path) e = CPathEntry{};
    for (CPathEntry& e : m_TsumePath) e = CPathEntry{};
    m_nMateHash[0] = m_nMateHash[1] = 0;
    m_pParent = nullptr;
    m_bStop.store(0, std::memory_order_relaxed);
    m_nBestScore = 0;
    m_BestSST = CSST::Invalid();
    m_bThreat = false;
    m_nTried = 0;
    m_pSplitPoint = nullptr;
    m_nTsumeNodesBase = 0;
}

}  // namespace marovan
