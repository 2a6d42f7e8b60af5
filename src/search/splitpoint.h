#pragma once
// CSplitPoint: a node whose remaining moves several threads search together. It lives in the frame
// of the node that split, which waits until every share has come back. The participants draw moves
// from the node's one generator (it has its own lock) and narrow one shared window.
#include <atomic>
#include <cstdint>

#include "board/sst.h"

namespace marovan {

class CSSTGen;
class CSSTKillerMoves;
class CSearchData;
struct CAlphaBetaArgs;

struct CSplitPoint {
    // --- fixed while the split runs ---
    CSSTGen* m_pGen = nullptr;
    const CAlphaBetaArgs* m_pArgs = nullptr;
    CSSTKillerMoves* m_pChildKillers = nullptr;
    int m_nRestPoint = 0;
    int m_nExtPoint = 0;
    int m_nRefCost = 0;  // the cost of the first move, the reference for re-searches
    int m_nSide = 0;
    bool m_bInCheck = false;
    int m_nParticipants = 0;
    int m_nMasterID = 0;              // the splitting thread
    CSearchData* m_pBlock = nullptr;  // the splitting thread's block

    // --- shared while the split runs ---
    std::atomic<int> m_nAlpha{0};  // read freely, narrowed under m_nLock
    std::atomic<int> m_nBeta{0};
    std::atomic<bool> m_bThreat{false};  // a pass in some share showed a mate threat
    std::atomic<bool> m_bCut{false};     // some share cut off
    std::atomic<int> m_nPending{0};      // helpers' shares not yet back
    std::atomic<uint8_t> m_nLock{0};

    // Narrows the window with a share's best score (Black raises alpha, White lowers beta) and
    // returns the window as it now stands.
    void Narrow(int bestScore, int& alpha, int& beta);
};

}  // namespace marovan
