// Sizing the position tables: the budget, its division, and what happens when memory runs short.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/infowindow.h"
#include "search/memorybudget.h"
#include "search/searchtables.h"

namespace marovan {
namespace {

// One megabyte in bytes.
constexpr size_t kMB = size_t{1} << 20;

// HashBudgetMB gives megabytes. A setting of 0 takes half the installed memory, at most 400. A
// given setting is held to the installed memory minus 256 and to at most 1200. The result is never
// below 32. For example, 512 installed with 400 asked gives 256, and 200 installed gives 32
// whatever is asked.
TEST(HashBudget, FollowsTheSettingWithinTheMachine) {
    struct Case {
        int installed, setting, budget;
    };
    const Case cases[] = {
        {16384, 0, 400},                                       // automatic: half the memory, at most 400
        {600, 0, 300},                                         // automatic on a small machine: half
        {512, 400, 256},                                       // 256 MB stay free
        {16384, 2000, 1200}, {16384, 10, 32}, {200, 100, 32},  // nothing to spare at all: the floor
        {16384, -5, 32},                                       // a nonsense setting is held at the floor
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HashBudgetMB(c.installed, c.setting), c.budget)
            << c.installed << " MB, setting " << c.setting;
    }
}

// m_nNormal gets a quarter of the budget, m_nTsumeOute a tenth, m_nTsumeUke a quarter and m_nSST
// 15%. m_nSennichite gets a fixed 1 MB and m_nSimilar nothing. Each share is cut down to whole
// megabytes.
TEST(HashBudget, DividesIntoWholeMegabytes) {
    const CTableSizes s = DivideBudget(400);
    EXPECT_EQ(s.m_nNormal, 100 * kMB);
    EXPECT_EQ(s.m_nTsumeOute, 40 * kMB);
    EXPECT_EQ(s.m_nTsumeUke, 100 * kMB);
    EXPECT_EQ(s.m_nSimilar, 0u);
    EXPECT_EQ(s.m_nSennichite, kMB);
    EXPECT_EQ(s.m_nSST, 60 * kMB);
    const CTableSizes small = DivideBudget(33);  // 8.25, 3.3, 4.95: truncated
    EXPECT_EQ(small.m_nNormal, 8 * kMB);
    EXPECT_EQ(small.m_nTsumeOute, 3 * kMB);
    EXPECT_EQ(small.m_nSST, 4 * kMB);
}

// Hands out memory until a total is reached, then refuses; remembers what it gave.
class CLimitedAllocator : public ITableAllocator {
public:
    explicit CLimitedAllocator(size_t limit) : m_nLimit(limit) {}
    // The running total counts the bytes requested, not the rounded block. The block is rounded up
    // to a multiple of 64 because aligned_alloc needs the size to be a multiple of the alignment,
    // so 100 bytes allocate 128.
    void* Allocate(size_t bytes) override {
        if (m_nInUse + bytes > m_nLimit) {
            ++m_nRefused;
            return nullptr;
        }
        m_nInUse += bytes;
        return std::aligned_alloc(64, (bytes + 63) / 64 * 64);
    }
    // The caller's byte count is subtracted, so m_nInUse returns to zero only when every table
    // frees the size it asked for.
    void Free(void* p, size_t bytes) override {
        m_nInUse -= bytes;
        std::free(p);
    }
    size_t m_nLimit;
    size_t m_nInUse = 0;
    int m_nRefused = 0;
};

TEST(SearchTablesInit, SmallBudgetAllocatesEveryTableAndLogsTheSteps) {
    COutputCapture out;
    CSearchTables t;
    // The 10 MB setting is raised to the 32 MB floor, and Init returns the budget it used.
    EXPECT_EQ(t.Init(16384, 10), 32);
    EXPECT_TRUE(out.Contains(
        "搭載メモリ:16384MB　指定置換表サイズ：10MB　セルサイズ：24Bytes　詰めセルサイズ：32Bytes\r\n"));
    EXPECT_TRUE(out.Contains("確保する置換表サイズ：32MB\r\n"));
    EXPECT_TRUE(out.Contains("  通常(先手)\r\n   確保予定 : ハッシュサイズ:  8MB セル数:349527\r\n"));
    EXPECT_TRUE(out.Contains("評価値置換表　セルサイズ：16Bytes 置換表サイズ:16MB\r\n"));
    EXPECT_EQ(t.m_CacheNormal[0].Cells(), 349527u);  // 8 MB / 24 = 349525 (odd) + 2
    // m_CacheSimilar got no bytes, yet it still reports one cell.
    EXPECT_EQ(t.m_CacheSimilar.Cells(), 1u);
    EXPECT_EQ(t.m_CacheSennichite.Cells(), 43691u);
    // SST capacity is counted in 4-byte entries: 15% of 32 MB is 4.8, cut to 4 MB, which holds 1M
    // entries.
    EXPECT_EQ(t.m_CacheSST.Capacity(), 4 * kMB / 4);
    EXPECT_TRUE(t.m_EvalTPT.IsReady());
    EXPECT_EQ(t.m_CacheTsumeUke.ProbeMode(), kProbeTsumeUke);
}

TEST(SearchTablesInit, ShortMemoryHalvesTheBudgetUntilItFits) {
    // 200 MB asked for, but only 60 MB to be had: 200 and 100 fail, 50 fits.
    CLimitedAllocator alloc(60 * kMB);
    COutputCapture out;
    CSearchTables t;
    // Init returns the budget at which the tables finally fitted.
    EXPECT_EQ(t.Init(16384, 200, &alloc), 50);
    EXPECT_TRUE(out.Contains("確保する置換表サイズ：200MB\r\n"));
    EXPECT_TRUE(out.Contains("確保する置換表サイズ：100MB\r\n"));
    EXPECT_TRUE(out.Contains("確保する置換表サイズ：50MB\r\n"));
    EXPECT_TRUE(out.Contains("メモリー確保失敗("));
    EXPECT_TRUE(out.Contains(" CCache::Init() 領域確保エラー\r\n"));
    EXPECT_TRUE(t.m_CacheNormal[0].IsReady());
    EXPECT_TRUE(t.m_CacheSST.IsReady());
    // A quarter of 50 MB is 12.5, which is cut to 12 MB.
    EXPECT_EQ(t.m_CacheNormal[0].Bytes() / kMB, 12u);
    EXPECT_FALSE(t.m_EvalTPT.IsReady()) << "16 MB more did not fit";
    EXPECT_TRUE(out.Contains("評価値置換表 メモリー確保失敗\r\n"));
}

TEST(SearchTablesInit, NoMemoryAtAllLeavesTablesUnusableWithoutCrashing) {
    CLimitedAllocator alloc(0);
    COutputCapture out;
    CSearchTables t;
    // Init reports the 32 MB floor even though no table got any memory.
    EXPECT_EQ(t.Init(16384, 1200, &alloc), 32);
    // Seven failure lines are logged, numbered 1 to 7.
    for (int n = 1; n <= 7; ++n) {
        EXPECT_TRUE(out.Contains("メモリー確保失敗(" + std::to_string(n) + ")\r\n")) << n;
    }
    EXPECT_TRUE(out.Contains(" CCacheSST::Init() 領域確保エラー\r\n"));
    EXPECT_TRUE(out.Contains(" CEvalTPTCell::Init() 領域確保エラー\r\n"));

    // Every operation on a missing table is harmless and only logs its message.
    CCacheCell cell;
    cell.Set(1, 0, 0, -1, 1, 0, kCacheNormal, 5, 1, false, CSST::Invalid());
    EXPECT_FALSE(t.m_CacheNormal[0].Store(cell));
    EXPECT_FALSE(t.m_CacheNormal[0].Probe(cell.Key(), cell));
    CCacheTsumeCell tc;
    EXPECT_FALSE(t.m_CacheTsumeOute.ProbeDominant({1, 0, 0}, tc));
    EXPECT_EQ(t.m_EvalTPT.Lookup({1, 0, 0}), CEvalTPT::kMiss);
    // With 1, the call reaches the table's Clear, and with 5 it reaches SetZeroDepth, as the two
    // logged messages show.
    t.ClearForSearch(1, false, false, std::chrono::steady_clock::now());
    EXPECT_TRUE(out.Contains("CCache::Clear() 初期化を行う前にクリアしようとした\r\n"));
    t.ClearForSearch(5, false, false, std::chrono::steady_clock::now());
    EXPECT_TRUE(out.Contains("CCache::SetZeroDepth() 初期化を行っていない\r\n"));
    t.m_EvalTPT.Clear();
    EXPECT_TRUE(out.Contains("CEvalTPT::Clear() 初期化を行う前にクリアしようとした\r\n"));
    // Nothing remains counted as in use, so no refused or freed block was left behind.
    EXPECT_EQ(alloc.m_nInUse, 0u);
}

}  // namespace
}  // namespace marovan
