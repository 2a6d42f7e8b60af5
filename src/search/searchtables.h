#pragma once
// CSearchTables: every table that remembers positions between nodes, built once at start-up and
// shared by all search threads.
#include <chrono>

#include "board/board.h"
#include "board/cachesst.h"
#include "eval/evaltpt.h"
#include "platform/tableallocator.h"
#include "search/cache.h"
#include "search/cachetsume.h"
#include "search/memorybudget.h"

namespace marovan {

// What the per-move summary line reports about the tables.
struct CTableStats {
    int m_nFillNormal[2] = {0, 0};  // percent, Black's table and White's
    int m_nFillTsumeOute = 0;
    int m_nFillTsumeUke = 0;
    int m_nFillSimilar = 0;
    int m_nFillSennichite = 0;
    int m_nFillSST = 0;
    int m_nSSTErrors = 0;
    uint64_t m_nCollisions[2] = {0, 0};  // of the two normal tables
    double m_fFillEval = 0;
};

class CSearchTables {
public:
    CCache m_CacheNormal[2];       // "通常(先手)", "通常(後手)": by the side to move
    CCacheTsume m_CacheTsumeOute;  // "詰め(攻め)"
    CCacheTsume m_CacheTsumeUke;   // "詰め(受け)"
    CCache m_CacheSimilar;         // "類似詰め": one cell, only cleared and reported
    CCache m_CacheSennichite;      // "千日手": positions of the game so far
    CCacheSST m_CacheSST;          // "指し手リスト"
    CEvalTPT m_EvalTPT;            // "評価値置換表"

    // Sizes and allocates every table from the installed memory and the HASH_SIZE setting, logging
    // each step. When a table cannot be had the whole budget is halved and tried again, down to
    // 32 MB; at 32 MB a table that still fails stays unusable and start-up goes on. Returns the
    // budget in MB that was used.
    int Init(int installedMB, int settingMB, ITableAllocator* allocator = nullptr);

    CCache& Normal(int side) { return m_CacheNormal[side & 1]; }

    // At the start of a search: the normal tables are cleared at level 1 without a fixed move and
    // otherwise only lose their depths (with `keepNormal` they keep them and start a new generation);
    // mate tables holding cells are cleared; the similar-mate and
    // repetition tables are cleared and the move-list store is reset. Logs the times since
    // `searchStart`.
    void ClearForSearch(int level, bool fixedMove, bool keepNormal,
                        std::chrono::steady_clock::time_point searchStart);
    // Enters the position before each of the first `count` moves of a game, replayed from `start`.
    // A count beyond the record is logged and cut to it; replay stops at a game-ending record.
    void EnterGameRecord(const CBoard& start, const CSSTBase& moves, int count);

    CTableStats Stats() const;
};

}  // namespace marovan
