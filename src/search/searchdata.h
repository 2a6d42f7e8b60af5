#pragma once
// CSearchData: everything one searching thread keeps while it searches — its own board, its
// counters, the positions on its path and, for a thread helping at a split node, that node's state.
#include <atomic>
#include <chrono>
#include <cstdint>

#include "board/board.h"
#include "board/sst.h"

namespace marovan {

struct CSplitPoint;

// One position on the search path.
struct CPathEntry {
    uint64_t m_nHash = 0;
    MochigomaPack m_nMochigomaPack = 0;
    uint8_t m_nSide = 0;
    uint8_t m_bCheck = 0;
};

// Per-thread counters; a split adds the helpers' counters into the splitting thread's.
struct CSearchStats {
    uint64_t m_nNodes = 0;
    uint64_t m_nNodesSinceClock = 0;
    uint64_t m_nLeaves = 0;  // an illegal move counts as a leaf at the child's ply
    int m_nMaxLeafPly = 0;
    uint64_t m_nLeafPlySum = 0;
    uint64_t m_nHashHits = 0;
    uint64_t m_nTsumeCalls = 0;    // node mate searches run
    uint64_t m_nTsumeSuccess = 0;  // ... and mates found
    uint64_t m_nTsumeNodes = 0;
    uint64_t m_nTsumeLeaves = 0;
    uint64_t m_nTsumeNodesSinceClock = 0;
    uint64_t m_nTsumeHashHits = 0;
    int m_nTsumeMaxLeafPly = 0;       // mate-solving mode only
    uint64_t m_nTsumeLeafPlySum = 0;  // mate-solving mode only
    double m_dTsumeSeconds = 0;
    uint64_t m_nHashNodes = 0;  // nodes with a hash move, and the moves they tried
    uint64_t m_nHashMoves = 0;
    uint64_t m_nNoHashNodes = 0;  // nodes without one
    uint64_t m_nNoHashMoves = 0;
    uint64_t m_nSplits = 0;   // participants of the splits made
    uint64_t m_nSimilar = 0;  // similar-mate counters, only reported
    uint64_t m_nSimilarOk = 0;

    void Add(const CSearchStats& o);
};

class CSearchData {
public:
    static constexpr int kPathSize = 72;  // plies 0..63 and a margin

    CSearchData() = default;
    CSearchData(const CSearchData&) = delete;
    CSearchData& operator=(const CSearchData&) = delete;

    CBoard m_Board;
    CSearchStats m_Stats;
    CPathEntry m_Path[kPathSize];       // normal search, by ply
    CPathEntry m_TsumePath[kPathSize];  // mate search, by mate ply
    // Board hash of the last position in which each side was found to have a mate.
    uint64_t m_nMateHash[2] = {0, 0};

    // --- split data (used by the parallel search) ---
    int m_nBlockID = 0;
    bool m_bInUse = false;             // under the pool lock
    CSearchData* m_pParent = nullptr;  // the block of the thread that split; set under the pool lock
    std::atomic<int> m_bStop{0};       // a split point above was cut off: drop this share
    int m_nBestScore = 0;              // result of the block's share, or an abort code
    CSST m_BestSST;
    bool m_bThreat = false;
    int m_nTried = 0;                      // moves the share tried
    CSplitPoint* m_pSplitPoint = nullptr;  // the split node whose moves the block shares
    uint64_t m_nTsumeNodesBase = 0;        // the splitter's mate nodes, handed over for its threshold

    // Counters, path and split state back to the start; the board is left alone.
    void Clear();
};

}  // namespace marovan
