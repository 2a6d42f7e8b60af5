// The position tables: sizing, replacement, probing, the 90 % rule and the bounded scans.
#include "search/cache.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/infowindow.h"
#include "search/cachetsume.h"

namespace marovan {
namespace {

// Builds an ordinary cell with the window INT_MIN..INT_MAX, so any score lies strictly inside it
// and the cell is an exact result (see the bound cases below); replacement level 1, no move, and
// the trailing flag off.
CCacheCell NormalCell(uint64_t hash, MochigomaPack pack, int side, int depth, int score = 100) {
    CCacheCell c;
    c.Set(hash, pack, score, INT_MIN, INT_MAX, side, kCacheNormal, depth, 1, false, CSST::Invalid());
    return c;
}

// The window is -kMateScore..kMateScore, so by the bound rule a score of kMateScore is a lower
// bound, -kMateScore an upper bound and 0 exact; unlike NormalCell there is no replacement-level
// argument.
CCacheTsumeCell TsumeCell(uint64_t hash, MochigomaPack pack, int side, int mode, int depth, int score) {
    CCacheTsumeCell c;
    c.Set(hash, pack, score, -kMateScore, kMateScore, side, mode, depth, true, CSST::Invalid());
    return c;
}

// The expected counts follow bytes / 24 + 1, raised to the next odd number when it comes out even:
// 72 gives 3 + 1 = 4, hence 5; 48 gives 2 + 1 = 3, which stays. The mate table uses 32 bytes per
// cell: 320 / 32 + 1 = 11.
TEST(CacheInit, CellCountIsAlwaysOdd) {
    struct Case {
        size_t bytes;
        uint32_t cells;
    };
    const Case cases[] = {{0, 1}, {23, 1}, {24, 3}, {48, 3}, {72, 5}, {240, 11}, {24 * 1000, 1001}};
    for (const Case& c : cases) EXPECT_EQ(CCache::CellCountFor(c.bytes), c.cells) << c.bytes;
    EXPECT_EQ(CCacheTsume::CellCountFor(320), 11u);

    // Zero bytes still gives one cell, and Init prints both the planned size and the final size,
    // each with 0MB and one cell.
    COutputCapture out;
    CCache t;
    ASSERT_TRUE(t.Init(0, kProbeTsumeOute));
    EXPECT_EQ(t.Cells(), 1u);
    EXPECT_TRUE(out.Contains("   確保予定 : ハッシュサイズ:  0MB セル数:1\r\n"));
    EXPECT_TRUE(out.Contains("   ハッシュサイズ:  0MB セル数:1\r\n"));
}

// A hit needs all three key parts: the same hash with hand 8 instead of 7, or with the other side
// to move, misses.
TEST(NormalTable, ProbeNeedsHashHandAndSide) {
    CCache t;
    ASSERT_TRUE(t.Init(24 * 1000, kProbeBucket));
    ASSERT_TRUE(t.Store(NormalCell(0x1234, 7, 0, 10)));
    CCacheCell got;
    EXPECT_TRUE(t.Probe({0x1234, 7, 0}, got));
    EXPECT_EQ(got.m_nDepth, 10);
    EXPECT_EQ(got.m_nRepLevel, 1);
    EXPECT_EQ(got.m_nLock.load(), 0) << "a copy never carries a taken lock";
    EXPECT_FALSE(t.Probe({0x1234, 8, 0}, got));
    EXPECT_FALSE(t.Probe({0x1234, 7, 1}, got));
    EXPECT_EQ(t.Used(), 1u);
    // One used cell of 1001 is below one percent, so the integer percentage reads 0.
    EXPECT_EQ(t.FillPercent(), 0);
}

TEST(NormalTable, BucketKeepsFourPositionsAndReplacesTheLeastWorth) {
    CCache t;
    ASSERT_TRUE(t.Init(24 * 40, kProbeBucket));  // 41 cells: 10 buckets of 4
    // With 41 cells there are 41 / 4 = 10 buckets, so hashes 3, 13, 23, 33 and 43 fall into one
    // bucket; the SlotOf assertion below confirms this.
    const uint64_t buckets = t.Cells() / kBucketCells;
    uint64_t h[5];
    for (uint64_t i = 0; i < 5; ++i) h[i] = 3 + i * buckets;  // one bucket, five positions
    ASSERT_EQ(t.SlotOf({h[0], 0, 0}), t.SlotOf({h[4], 0, 0}));
    const int depths[4] = {30, 10, 40, 20};
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(t.Store(NormalCell(h[i], 0, 0, depths[i])));
    CCacheCell got;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(t.Probe({h[i], 0, 0}, got)) << i;
    EXPECT_EQ(t.Used(), 4u);

    // The bucket holds depths 30, 10, 40 and 20, so the fifth position evicts the depth-10 cell.
    // The bucket then holds 30, 40, 20 and 25.
    ASSERT_TRUE(t.Store(NormalCell(h[4], 0, 0, 25)));
    EXPECT_FALSE(t.Probe({h[1], 0, 0}, got)) << "the shallowest goes";
    EXPECT_TRUE(t.Probe({h[4], 0, 0}, got));

    // Three searches later every old cell is worth 24 points less: 6, 16, -4 and 1.
    for (int i = 0; i < 3; ++i) t.NewGeneration();
    // The new cell is worth 5 and evicts h[3], whose worth is now -4, the lowest; h[4] at 1 is
    // also below 5 but is not the minimum.
    ASSERT_TRUE(t.Store(NormalCell(h[1], 0, 0, 5)));
    EXPECT_FALSE(t.Probe({h[3], 0, 0}, got)) << "the least worth after ageing goes";
    EXPECT_TRUE(t.Probe({h[0], 0, 0}, got)) << "an old deep cell outlives a younger shallow one";
    EXPECT_EQ(got.m_nDepth, 30);

    // The same position in the same search: a shallower bound stays out, an exact result comes in.
    CCacheCell upper;
    // The score -50 lies below alpha 0, so the cell is an upper bound at depth 3 against the
    // stored depth 5 of the same generation.
    upper.Set(h[1], 0, -50, 0, 100, 0, kCacheNormal, 3, 1, false, CSST::Invalid());
    ASSERT_EQ(upper.Bound(), CacheBound::kUpper);
    EXPECT_FALSE(t.Store(upper));
    ASSERT_TRUE(t.Probe({h[1], 0, 0}, got));
    EXPECT_EQ(got.m_nDepth, 5);
    // An exact result replaces the cell even though it is shallower, and the Used count is
    // unchanged because the same position is overwritten.
    EXPECT_TRUE(t.Store(NormalCell(h[1], 0, 0, 3, -20)));
    ASSERT_TRUE(t.Probe({h[1], 0, 0}, got));
    EXPECT_EQ(got.m_nScore, -20);
    // In a later search the shallower bound replaces it too.
    t.NewGeneration();
    // After a new generation, depth no longer protects the old cell; Used stays 4 because the
    // position already has its slot.
    EXPECT_TRUE(t.Store(upper));
    EXPECT_EQ(t.Used(), 4u);
}

// ScoreToTable adds the ply to a mate score, making it relative to the position (kMateScore-5 at
// ply 3 becomes kMateScore-2). ScoreFromTable subtracts the new ply, giving kMateScore-2-7 =
// kMateScore-9. For a losing mate the signs mirror: 5-kMateScore at ply 3 is stored as
// 2-kMateScore, which reads back at ply 1 as 3-kMateScore.
TEST(NormalTable, MateScoresAreKeptFromThePositionItself) {
    // A mate found 5 plies below the root, 2 plies from the position at ply 3.
    const int stored = ScoreToTable(kMateScore - 5, 3);
    EXPECT_EQ(stored, kMateScore - 2);
    EXPECT_EQ(ScoreFromTable(stored, 7), kMateScore - 9) << "met again at ply 7: mate at ply 9";
    EXPECT_EQ(ScoreFromTable(ScoreToTable(5 - kMateScore, 3), 1), 3 - kMateScore);
    EXPECT_EQ(ScoreToTable(1234, 9), 1234) << "ordinary scores stay";
    EXPECT_EQ(ScoreFromTable(-1234, 9), -1234);
}

// SetZeroDepth lowers every depth to 0 but leaves cells findable. The pass comes back with
// kNoSquare as its after-square, which is how SetMove writes a pass, so the move survives. Clear
// removes the cells and resets Used.
TEST(NormalTable, SetZeroDepthKeepsMovesAndClearEmpties) {
    CCache t;
    ASSERT_TRUE(t.Init(24 * 100, kProbeBucket));
    CCacheCell c = NormalCell(42, 3, 1, 50);
    CSST pass = CSST::Pass(1);
    c.SetMove(pass);
    ASSERT_TRUE(t.Store(c));
    t.SetZeroDepth();
    CCacheCell got;
    ASSERT_TRUE(t.Probe({42, 3, 1}, got));
    EXPECT_EQ(got.m_nDepth, 0);
    EXPECT_EQ(got.m_nAfterPos, kNoSquare);
    EXPECT_TRUE(t.Store(NormalCell(42, 3, 1, 0))) << "after SetZeroDepth any result may replace";
    t.Clear();
    EXPECT_FALSE(t.Probe({42, 3, 1}, got));
    EXPECT_EQ(t.Used(), 0u);
}

// The bound rule traced by the cases is: score <= alpha gives upper, score >= beta gives lower,
// and a score strictly between them gives exact. The depth argument 300 does not fit a byte and is
// clamped to 255. The true argument sets Flag5, and passing an invalid move leaves
// kCacheNoMoveKind as the source kind.
TEST(CacheCellSet, BoundFromTheWindowAndTheMoveBytes) {
    struct Case {
        int score, alpha, beta;
        CacheBound bound;
    };
    const Case cases[] = {{-10, -10, 10, CacheBound::kUpper},
                          {10, -10, 10, CacheBound::kLower},
                          {0, -10, 10, CacheBound::kExact},
                          {-50, -10, 10, CacheBound::kUpper},
                          {50, -10, 10, CacheBound::kLower}};
    for (const Case& k : cases) {
        CCacheCell c;
        c.Set(1, 2, k.score, k.alpha, k.beta, 0, kCacheNormal, 300, 4, true, CSST::Invalid());
        EXPECT_EQ(c.Bound(), k.bound) << k.score;
        EXPECT_TRUE(c.IsValid());
        EXPECT_TRUE(c.Flag5());
        EXPECT_EQ(c.m_nDepth, 255) << "depth is clamped to its byte";
        EXPECT_EQ(c.m_nSrcKind, kCacheNoMoveKind);
    }
    // A pass is encoded as kind 0, source 0 and kNoSquare as the after-square.
    CCacheCell c;
    c.SetMove(CSST::Pass(0));
    EXPECT_EQ(c.m_nSrcKind, 0);
    EXPECT_EQ(c.m_nSrcPos, 0);
    EXPECT_EQ(c.m_nAfterPos, kNoSquare);
    // Cells of the mate table carry replacement level 0 and start without a move list.
    CCacheTsumeCell tc = TsumeCell(1, 0, 0, kCacheTsumeOute, 4, kMateScore);
    EXPECT_EQ(tc.m_nRepLevel, 0);
    EXPECT_EQ(tc.m_nListCount, 0);
    EXPECT_FALSE(tc.HasList());
}

// With 101 cells, hashes 7, 108 and 209 all start at slot 7 and take slots 7, 8 and 9 in order of
// storing. Hash 310 also starts at 7, walks past the three taken slots and stops at the empty slot
// 10. A shallower store for 108 is refused; the same depth with a new score is accepted.
TEST(MateTable, LinearProbingFindsEachOfAChain) {
    CCacheTsume t;
    ASSERT_TRUE(t.Init(32 * 100, kProbeTsumeOute));  // 101 cells
    // Three positions starting at the same slot end up side by side.
    for (uint64_t i = 0; i < 3; ++i)
        ASSERT_TRUE(t.Store(TsumeCell(7 + 101 * i, 0, 0, kCacheTsumeOute, 3, 0)));
    CCacheTsumeCell got;
    for (uint64_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(t.Probe({7 + 101 * i, 0, 0}, got)) << i;
        EXPECT_EQ(got.m_nHash, 7 + 101 * i);
    }
    ASSERT_TRUE(t.PeekSlot(9, got));
    EXPECT_EQ(got.m_nHash, 7u + 202);
    EXPECT_FALSE(t.Probe({7 + 303, 0, 0}, got)) << "the chain ends at the empty slot 10";
    // Depth rule on the position's own cell.
    EXPECT_FALSE(t.Store(TsumeCell(7 + 101, 0, 0, kCacheTsumeOute, 2, 0)));
    EXPECT_TRUE(t.Store(TsumeCell(7 + 101, 0, 0, kCacheTsumeOute, 3, kMateScore)));
    ASSERT_TRUE(t.Probe({7 + 101, 0, 0}, got));
    EXPECT_EQ(got.m_nScore, kMateScore);
    EXPECT_EQ(t.Used(), 3u);
}

// 91 / 101 is 90.1 %, which reads as 90. From that point, stores of positions not yet present are
// refused, while present positions are still overwritten, so Used stays at 91.
TEST(MateTable, AtNinetyPercentUpdatesButAddsNoNewPosition) {
    CCacheTsume t;
    ASSERT_TRUE(t.Init(32 * 100, kProbeTsumeUke));  // 101 cells: 91 of them is 90 %
    uint64_t stored = 0;
    for (uint64_t h = 1; h <= 200; ++h) {
        if (t.Store(TsumeCell(h, 0, 1, kCacheTsumeUke, 1, 0))) ++stored;
    }
    EXPECT_EQ(stored, 91u);
    EXPECT_EQ(t.Used(), 91u);
    EXPECT_EQ(t.FillPercent(), 90);
    EXPECT_TRUE(t.IsFull());
    CCacheTsumeCell got;
    EXPECT_FALSE(t.Store(TsumeCell(500, 0, 1, kCacheTsumeUke, 9, 0)));
    EXPECT_FALSE(t.Probe({500, 0, 1}, got));
    EXPECT_TRUE(t.Store(TsumeCell(50, 0, 1, kCacheTsumeUke, 9, -kMateScore))) << "present: still updated";
    ASSERT_TRUE(t.Probe({50, 0, 1}, got));
    EXPECT_EQ(got.m_nDepth, 9);
    EXPECT_EQ(t.Used(), 91u);
}

// A one-cell table with its cell taken has no empty slot to end a scan, so the probe and the store
// for hash 2 must stop after visiting that single cell once.
TEST(MateTable, ScansStopAfterOnePassOverAFullTable) {
    // The similar-mate table has one cell: once it is taken there is no empty cell to stop at.
    CCache similar;
    ASSERT_TRUE(similar.Init(0, kProbeTsumeOute));
    ASSERT_TRUE(similar.Store(NormalCell(1, 0, 0, 1)));
    CCacheCell got;
    EXPECT_FALSE(similar.Probe({2, 0, 0}, got));
    EXPECT_FALSE(similar.Store(NormalCell(2, 0, 0, 1)));
    EXPECT_TRUE(similar.Probe({1, 0, 0}, got));

    // Three cells fill up completely (two is only 66 %): probes and dominance scans must end.
    CCacheTsume t;
    // 64 bytes give 64 / 32 + 1 = 3 cells. After two stores the table is 66 %, below the 90 %
    // limit, so the third store is accepted and all three cells are taken.
    ASSERT_TRUE(t.Init(64, kProbeTsumeOute));
    ASSERT_EQ(t.Cells(), 3u);
    for (uint64_t h = 0; h < 3; ++h) ASSERT_TRUE(t.Store(TsumeCell(h, 0, 0, kCacheTsumeOute, 1, 0)));
    EXPECT_EQ(t.Used(), 3u);
    CCacheTsumeCell tc;
    EXPECT_FALSE(t.Probe({3, 0, 0}, tc));
    EXPECT_FALSE(t.ProbeDominant({3, 0, 0}, tc));
    // Hash 0 with hand 5 finds the stored hash-0 cell but neither matches it exactly nor is
    // dominated by it.
    EXPECT_FALSE(t.ProbeDominant({0, 5, 0}, tc));
    EXPECT_FALSE(t.Store(TsumeCell(3, 0, 0, kCacheTsumeOute, 1, 0)));
}

// CompareHands returns 0 for equal hands, 1 when a has at least as many of each piece and more
// overall, -1 for the reverse, and -2 when each hand has a piece the other lacks. For example, two
// rooks and three pawns against one gold and two pawns gives -2. A count of 18 pawns must compare
// correctly against a single pawn.
TEST(HandComparison, GuardBitsDecideDominance) {
    const MochigomaPack none = 0;
    const MochigomaPack pawn = PackWithCount(0, kPawn, 1);
    const MochigomaPack gold = PackWithCount(0, kGold, 1);
    const MochigomaPack pawnGold = PackWithCount(pawn, kGold, 1);
    const MochigomaPack manyPawns = PackWithCount(0, kPawn, 18);
    const MochigomaPack rooks = PackWithCount(0, kRook, 2);
    struct Case {
        MochigomaPack a, b;
        int order;
    };
    const Case cases[] = {
        {pawn, pawn, 0},
        {pawnGold, pawn, 1},
        {pawn, pawnGold, -1},
        {pawn, gold, -2},
        {manyPawns, pawn, 1},
        {none, manyPawns, -1},
        {rooks, PackWithCount(0, kRook, 1), 1},
        {PackWithCount(rooks, kPawn, 3), PackWithCount(gold, kPawn, 2), -2},
    };
    for (const Case& c : cases) EXPECT_EQ(CompareHands(c.a, c.b), c.order) << std::hex << c.a << " " << c.b;
}

// A dominance hit needs a proven score in the direction that fits the side and the mode. With
// kMateScore the probe hand must contain the stored one, and with -kMateScore it must be contained
// in it. A score of 0, or a mate score of the other sign, never dominates.
TEST(MateTable, DominanceOnHands) {
    const MochigomaPack stored = PackWithCount(PackWithCount(0, kGold, 1), kPawn, 1);
    const MochigomaPack more = PackWithCount(stored, kSilver, 1);
    const MochigomaPack fewer = PackWithCount(0, kGold, 1);
    const MochigomaPack other = PackWithCount(0, kSilver, 2);
    struct Case {
        int mode, side, score;
        MochigomaPack probe;
        bool hit;
    };
    const Case cases[] = {
        // Attack table, Black to move attacks: more Black pieces keep Black's mate.
        {kProbeTsumeOute, 0, kMateScore, more, true},
        {kProbeTsumeOute, 0, kMateScore, fewer, false},
        {kProbeTsumeOute, 0, kMateScore, other, false},
        {kProbeTsumeOute, 0, 0, more, false},  // not a proven mate
        {kProbeTsumeOute, 0, -kMateScore, more, false},
        // Attack table, White to move attacks: fewer Black pieces mean more for White.
        {kProbeTsumeOute, 1, -kMateScore, fewer, true},
        {kProbeTsumeOute, 1, -kMateScore, more, false},
        // Defence table, White defends against Black.
        {kProbeTsumeUke, 1, kMateScore, more, true},
        {kProbeTsumeUke, 1, kMateScore, fewer, false},
        // Defence table, Black defends against White.
        {kProbeTsumeUke, 0, -kMateScore, fewer, true},
        {kProbeTsumeUke, 0, -kMateScore, more, false},
    };
    for (const Case& c : cases) {
        CCacheTsume t;
        ASSERT_TRUE(t.Init(32 * 100, c.mode));
        // Another board first in the chain, so that the scan has to walk past it.
        ASSERT_TRUE(t.Store(TsumeCell(900 + 101, stored, c.side, c.mode, 1, c.score)));
        ASSERT_TRUE(t.Store(TsumeCell(900, stored, c.side, c.mode, 5, c.score)));
        CCacheTsumeCell got;
        EXPECT_EQ(t.ProbeDominant({900, c.probe, static_cast<uint8_t>(c.side)}, got), c.hit)
            << "mode " << c.mode << " side " << c.side << " score " << c.score << " probe " << std::hex
            << c.probe;
        if (c.hit) {
            EXPECT_EQ(got.m_nMochigomaPack, stored);
            EXPECT_EQ(got.m_nDepth, 5);
        }
        EXPECT_FALSE(t.ProbeDominant({900, c.probe, static_cast<uint8_t>(c.side ^ 1)}, got))
            << "side must match";
        // Every probe hand here differs from the stored one, so the exact look-up always misses.
        EXPECT_FALSE(t.Probe({900, c.probe, static_cast<uint8_t>(c.side)}, got))
            << "exact look-up ignores dominance";
    }
}

// The earlier small-hand cell holds a proven mate that would dominate the big hand, but the exact
// match on the big hand is returned with its depth 7.
TEST(MateTable, ExactCellWinsOverADominatedOneFurtherDown) {
    CCacheTsume t;
    ASSERT_TRUE(t.Init(32 * 100, kProbeTsumeOute));
    const MochigomaPack small = PackWithCount(0, kPawn, 1);
    const MochigomaPack big = PackWithCount(small, kGold, 1);
    ASSERT_TRUE(t.Store(TsumeCell(300, small, 0, kCacheTsumeOute, 2, kMateScore)));
    ASSERT_TRUE(t.Store(TsumeCell(300, big, 0, kCacheTsumeOute, 7, 0)));
    CCacheTsumeCell got;
    ASSERT_TRUE(t.ProbeDominant({300, big, 0}, got));
    EXPECT_EQ(got.m_nMochigomaPack, big);
    EXPECT_EQ(got.m_nDepth, 7);
}

// EnterRepetition counts the entries of each key in m_nScore: three for key and one for 0xABD. It
// marks the cell with kCacheSennichite and replacement level 0. The flag reads true for the key
// that had entries made with true, and false for the key entered only with false.
TEST(RepetitionTable, CountsOccurrencesAndKeepsTheCheckFlag) {
    CCache t;
    ASSERT_TRUE(t.Init(0x100000, kProbeSennichite));
    const CCacheKey key{0xABC, 3, 1};
    t.EnterRepetition(key, false);
    t.EnterRepetition({0xABD, 3, 1}, false);
    t.EnterRepetition(key, true);
    t.EnterRepetition(key, true);
    CCacheCell got;
    ASSERT_TRUE(t.Probe(key, got));
    EXPECT_EQ(got.m_nScore, 3);
    EXPECT_EQ(got.m_nMode, kCacheSennichite);
    EXPECT_EQ(got.m_nRepLevel, 0);
    EXPECT_TRUE(got.Flag5());
    ASSERT_TRUE(t.Probe({0xABD, 3, 1}, got));
    EXPECT_EQ(got.m_nScore, 1);
    EXPECT_FALSE(got.Flag5());
}

}  // namespace
}  // namespace marovan
