#include "board/nodeanalysis.h"

#include <algorithm>

namespace marovan {

void CNodeAnalysis::Reset() {
    m_bComputed = 0;
    m_nOuteKomaNum = 0;
    m_nThreatValue = 0;
    m_nThreatTarget = -1;
    m_nThreatAttackerNum = 0;
    m_nKingSafety[0] = m_nKingSafety[1] = 0;
    m_nEscapeAttackerNum = 0;
    m_nNeighbourAttackerNum = 0;
    m_nFormID = -1;
    m_nGroupID = -1;
    m_dCastleScore = 0.0;
    std::fill(std::begin(m_nImportance), std::end(m_nImportance), 0);
    m_bThreat = 0;
    m_bInheritedThreat = 0;
}

// Until the analysis is written it finds nothing: no threat, no weights.
void MakeNodeAnalysis(CNodeAnalysis& analysis, CBoard&, const CForm*) { analysis.m_bComputed = 1; }

}  // namespace marovan
