/*
 * Builds the search's shared position tables, resets them before each search and reports how full
 * they are. Init turns installed memory and the hash setting into an MB budget, splits it with
 * DivideBudget and allocates the tables in a fixed order; on a failure it releases everything and
 * retries with half the budget until kMinBudgetMB. At that floor every table is still tried and
 * start-up goes on. ClearForSearch and EnterGameRecord prepare the tables for one search, and
 * Stats collects the figures for the per-move summary.
 */
#include "search/searchtables.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// Allocates the shared tables of one budget in the order of their failure numbers. With
// `keepGoing` a failed table is left unusable and the others are still tried; without it the
// first failure ends the pass.
bool AllocateShares(CSearchTables& t, const CTableSizes& s, ITableAllocator* alloc, bool keepGoing) {
    // Each step pairs a log label with a deferred Init call; the lambdas capture the tables, sizes
    // and allocator by reference, so nothing is allocated until the loop runs them.
    struct Step {
        const char* label;
        std::function<bool()> init;
    };
    const Step steps[] = {
        {"  通常(先手)", [&] { return t.m_CacheNormal[0].Init(s.m_nNormal, kProbeBucket, alloc); }},
        {"  通常(後手)", [&] { return t.m_CacheNormal[1].Init(s.m_nNormal, kProbeBucket, alloc); }},
        {"  詰め(攻め)", [&] { return t.m_CacheTsumeOute.Init(s.m_nTsumeOute, kProbeTsumeOute, alloc); }},
        {"  詰め(受け)", [&] { return t.m_CacheTsumeUke.Init(s.m_nTsumeUke, kProbeTsumeUke, alloc); }},
        {"  類似詰め  ", [&] { return t.m_CacheSimilar.Init(s.m_nSimilar, kProbeTsumeOute, alloc); }},
        {"  千日手    ", [&] { return t.m_CacheSennichite.Init(s.m_nSennichite, kProbeSennichite, alloc); }},
        {"  指し手リスト    ", [&] { return t.m_CacheSST.Init(s.m_nSST, alloc); }},
    };
    bool all = true;
    // The 1-based position of the step, printed as the failure number: a failing move-list store
    // logs (7).
    int number = 1;
    for (const Step& step : steps) {
        Output(std::string(step.label) + "\r\n");
        if (!step.init()) {
            OutputError(Format("メモリー確保失敗(%d)\r\n", number));
            all = false;
            // Without keepGoing the tables already allocated in this pass stay allocated; the
            // caller releases them before it retries.
            if (!keepGoing) return false;
        }
        ++number;
    }
    return all;
}

// Releases all seven share tables, whichever of them this pass managed to allocate; Init calls it
// between a failed pass and the next, smaller one.
void ReleaseShares(CSearchTables& t) {
    t.m_CacheNormal[0].Release();
    t.m_CacheNormal[1].Release();
    t.m_CacheTsumeOute.Release();
    t.m_CacheTsumeUke.Release();
    t.m_CacheSimilar.Release();
    t.m_CacheSennichite.Release();
    t.m_CacheSST.Release();
}

}  // namespace

int CSearchTables::Init(int installedMB, int settingMB, ITableAllocator* allocator) {
    Output(Format("搭載メモリ:%dMB　指定置換表サイズ：%dMB　セルサイズ：%dBytes　詰めセルサイズ：%dBytes\r\n",
                  installedMB, settingMB, kCacheCellBytes, kCacheTsumeCellBytes));
    int budget = HashBudgetMB(installedMB, settingMB);
    for (;;) {
        Output(Format("確保する置換表サイズ：%dMB\r\n", budget));
        // At the floor keepGoing is true, so every table is attempted, and the loop ends whatever
        // the result.
        const bool atFloor = budget <= kMinBudgetMB;
        if (AllocateShares(*this, DivideBudget(budget), allocator, atFloor) || atFloor) break;
        // Less memory than the budget: give back what this pass got and try with half.
        ReleaseShares(*this);
        // Halves the budget but never goes below the floor: with a 40 MB budget and a 32 MB floor,
        // max(20, 32) gives 32, and the next pass is the last.
        budget = std::max(budget / 2, kMinBudgetMB);
    }
    Output(Format("評価値置換表　セルサイズ：%dBytes 置換表サイズ:%dMB\r\n",
                  static_cast<int>(sizeof(CEvalTPTCell)),
                  static_cast<int>((sizeof(CEvalTPTCell) * CEvalTPT::kCells) >> 20)));
    // Allocated outside the budget loop: a failure here is only logged, is not retried and does
    // not change the returned budget.
    if (!m_EvalTPT.Init(allocator)) OutputError("評価値置換表 メモリー確保失敗\r\n");
    // The budget of the last pass; at the floor some tables from that pass may be unusable.
    return budget;
}

void CSearchTables::ClearForSearch(int level, bool fixedMove, bool keepNormal,
                                   std::chrono::steady_clock::time_point searchStart) {
    const auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - searchStart).count();
    };
    Output(Format("+++ ハッシュのクリア開始 (%.3f秒)\r\n", seconds()));
    for (CCache& normal : m_CacheNormal) {
        // Only a level-1 search without a fixed move empties the normal tables; every other search
        // keeps their cells and either starts a new generation or drops their depths.
        if (level == 1 && !fixedMove) {
            normal.Clear();
        } else if (keepNormal) {
            normal.NewGeneration();
        } else {
            normal.SetZeroDepth();
        }
    }
    Output(Format("+++ 通常ハッシュのクリア終了 (%.3f秒)\r\n", seconds()));
    // The attack and defence mate tables are cleared only when they hold cells, which skips the
    // cost of clearing an empty table.
    if (m_CacheTsumeOute.Used() > 0) m_CacheTsumeOute.Clear();
    if (m_CacheTsumeUke.Used() > 0) m_CacheTsumeUke.Clear();
    m_CacheSimilar.Clear();
    m_CacheSennichite.Clear();
    m_CacheSST.Reset();
    Output(Format("+++ 全ハッシュのクリア終了 (%.3f秒)\r\n", seconds()));
}

void CSearchTables::EnterGameRecord(const CBoard& start, const CSSTBase& moves, int count) {
    // A count larger than the record is logged and cut down to the record's size, so the loop
    // below never indexes past the record.
    if (count > moves.Size()) {
        OutputError("CSearch::SetInitialRecord() : 棋譜のサイズが不正\r\n");
        count = moves.Size();
    }
    // Kept on the heap, as the comment says, so a large CBoard is not placed on the calling
    // thread's stack.
    auto board = std::make_unique<CBoard>(start);  // too large for a thread's stack
    for (int i = 0; i < count; ++i) {
        const CSST& m = moves[i];
        // A move that is neither ordinary nor a pass ends the replay; the positions before it have
        // already been entered.
        if (!m.IsOrdinary() && !m.IsPass()) break;
        // Enters the position before move i, so the position after the last replayed move is not
        // entered here.
        m_CacheSennichite.EnterRepetition(CCacheKey::Of(*board), board->InCheck());
        // A move the board rejects also ends the replay, leaving the repetition table with only
        // the positions reached so far.
        if (board->Move(m) != 0) break;
        board->CommitMoves();
    }
}

CTableStats CSearchTables::Stats() const {
    CTableStats s;
    for (int side = 0; side < 2; ++side) {
        s.m_nFillNormal[side] = m_CacheNormal[side].FillPercent();
        s.m_nCollisions[side] = m_CacheNormal[side].Collisions();
    }
    s.m_nFillTsumeOute = m_CacheTsumeOute.FillPercent();
    s.m_nFillTsumeUke = m_CacheTsumeUke.FillPercent();
    s.m_nFillSimilar = m_CacheSimilar.FillPercent();
    s.m_nFillSennichite = m_CacheSennichite.FillPercent();
    s.m_nFillSST = m_CacheSST.FillPercent();
    s.m_nSSTErrors = m_CacheSST.Errors();
    s.m_fFillEval = m_EvalTPT.FillPercent();
    return s;
}

}  // namespace marovan
