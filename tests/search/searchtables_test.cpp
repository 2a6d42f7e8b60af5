// The tables across a game: clearing at the start of a search, the game record in the repetition
// table, statistics, and the search-tree texts.
#include "search/searchtables.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "board/handicap.h"
#include "board/movetemplate.h"
#include "board/notation.h"
#include "platform/infowindow.h"
#include "search/cachetree.h"
#include "support/board_fixture.h"

namespace marovan {
namespace {

using test::Sq;

// SetHandicap with 0 must answer 1; the board is returned even when it does not.
std::unique_ptr<CBoard> Start() {
    auto b = std::make_unique<CBoard>();
    EXPECT_EQ(SetHandicap(*b, 0), 1);
    return b;
}

// A normal-table cell keyed by the board's hash, hand pack and side; only depth and move vary, and
// the other arguments are fixed.
CCacheCell NormalCell(const CBoard& b, int depth, const CSST& move) {
    CCacheCell c;
    c.Set(b.m_nHash, b.m_nMochigomaPack, 12, -100, 100, b.m_nSide, kCacheNormal, depth, 3, false, move);
    return c;
}

class SearchTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        COutputCapture quiet(0);
        ASSERT_EQ(t.Init(16384, 32), 32);
    }
    // One static table set shared by the whole suite; SetUp runs Init on it again before each test
    // and stops the test unless Init answers 32.
    static inline CSearchTables t;
};

TEST_F(SearchTablesTest, StartOfSearchClearsByLevel) {
    auto b = Start();
    const CCacheKey key = CCacheKey::Of(*b);
    // One entry in each table kind, so the clear below can be checked against all of them: a
    // depth-40 normal cell, a mate cell, a repetition entry and a one-move SST list.
    ASSERT_TRUE(t.Normal(0).Store(NormalCell(*b, 40, CSST::Invalid())));
    CCacheTsumeCell mate;
    mate.Set(key.m_nHash, key.m_nMochigomaPack, kMateScore, 0, kMateScore, 0, kCacheTsumeOute, 3, true,
             CSST::Invalid());
    ASSERT_TRUE(t.m_CacheTsumeOute.Store(mate));
    t.m_CacheSennichite.EnterRepetition(key, false);
    CSSTList8 list;
    list.Add(CSST::Pass(0));
    uint32_t start;
    int count;
    ASSERT_TRUE(t.m_CacheSST.Append(list, start, count));

    COutputCapture out;
    // Level 5 with both flags off: the normal cell survives with its depth reset to 0, while the
    // mate, repetition and SST tables are emptied; the log lines report the seconds of the normal
    // and of the full clear.
    t.ClearForSearch(5, false, false, std::chrono::steady_clock::now());
    EXPECT_TRUE(out.Contains("+++ ハッシュのクリア開始 ("));
    EXPECT_TRUE(out.Contains("+++ 通常ハッシュのクリア終了 ("));
    EXPECT_TRUE(out.Contains("秒)\r\n+++ 全ハッシュのクリア終了 ("));
    CCacheCell got;
    ASSERT_TRUE(t.Normal(0).Probe(key, got)) << "above level 1 the normal tables keep their cells";
    EXPECT_EQ(got.m_nDepth, 0);
    CCacheTsumeCell gotMate;
    EXPECT_FALSE(t.m_CacheTsumeOute.Probe(key, gotMate));
    EXPECT_FALSE(t.m_CacheSennichite.Probe(key, got));
    EXPECT_EQ(t.m_CacheSST.Last(), 0u);

    ASSERT_TRUE(t.Normal(0).Store(NormalCell(*b, 40, CSST::Invalid())));
    // Generation is a uint8_t and the expectation wraps the same way, so a generation of 255 must
    // become 0.
    const uint8_t generation = t.Normal(0).Generation();
    // The third flag keeps the normal tables as they are, depth 40 included, and only advances the
    // generation by one.
    t.ClearForSearch(5, false, true, std::chrono::steady_clock::now());
    ASSERT_TRUE(t.Normal(0).Probe(key, got));
    EXPECT_EQ(got.m_nDepth, 40) << "a table kept across searches keeps its depths";
    EXPECT_EQ(t.Normal(0).Generation(), uint8_t(generation + 1));

    t.ClearForSearch(1, true, false, std::chrono::steady_clock::now());
    EXPECT_TRUE(t.Normal(0).Probe(key, got)) << "a fixed move keeps them at level 1";
    t.ClearForSearch(1, false, false, std::chrono::steady_clock::now());
    EXPECT_FALSE(t.Normal(0).Probe(key, got));
}

TEST_F(SearchTablesTest, GameRecordFillsTheRepetitionTable) {
    auto b = Start();
    // Both sides move a rook out and back twice: the start position stands before moves 1, 5 and 9;
    // the position after the last move is not entered.
    CSSTList64 record;
    auto play = [&](int from, int to) {
        const CSST m = MakeBoardMove(*b, from, to, false);
        record.Add(m);
        b->Move(m);
    };
    for (int i = 0; i < 2; ++i) {
        play(Sq(2, 8), Sq(3, 8));
        play(Sq(8, 2), Sq(7, 2));
        play(Sq(3, 8), Sq(2, 8));
        play(Sq(7, 2), Sq(8, 2));
    }
    play(Sq(7, 7), Sq(7, 6));
    auto start = Start();
    t.ClearForSearch(1, false, false, std::chrono::steady_clock::now());
    {
        COutputCapture out;
        // The third argument, 99, differs from the record's nine moves, and the size complaint is
        // expected in the log; the repetition entries are still checked below.
        t.EnterGameRecord(*start, record, 99);
        EXPECT_TRUE(out.Contains("CSearch::SetInitialRecord() : 棋譜のサイズが不正\r\n"));
    }
    CCacheCell got;
    // Before moves 1 to 9 the board reads start, A, B, C, start, A, B, C, start: four distinct
    // positions, with the start seen three times.
    ASSERT_TRUE(t.m_CacheSennichite.Probe(CCacheKey::Of(*start), got));
    EXPECT_EQ(got.m_nScore, 3);
    EXPECT_FALSE(got.Flag5());
    EXPECT_FALSE(t.m_CacheSennichite.Probe(CCacheKey::Of(*b), got)) << "the current position";
    EXPECT_EQ(t.m_CacheSennichite.Used(), 4u);
    const CTableStats s = t.Stats();
    EXPECT_EQ(s.m_nFillSennichite, 0);
    EXPECT_EQ(s.m_nFillNormal[0], 0);
}

TEST_F(SearchTablesTest, TreeItemsShowTheCellsBelowEachMove) {
    auto b = Start();
    t.ClearForSearch(1, false, false, std::chrono::steady_clock::now());
    CSST push = MakeBoardMove(*b, Sq(7, 7), Sq(7, 6), false);
    push.m_nGenPhase = 12;
    push.m_nScore = 40;
    push.m_nDeductPoint = 55;
    const CSST rook = MakeBoardMove(*b, Sq(2, 8), Sq(5, 8), false);
    // A cell for the position after 7六歩.
    b->Move(push);
    CCacheCell below;
    below.Set(b->m_nHash, b->m_nMochigomaPack, -25, 0, 100, 1, kCacheNormal, 33, 2, false, CSST::Invalid());
    // Stored through Normal(1) while BuildTreeItems gets the whole m_CacheNormal, so its lookup of
    // the board after 7六歩 has to reach this table.
    ASSERT_TRUE(t.Normal(1).Store(below));
    b = Start();

    CSSTList8 moves;
    moves.Add(push);
    moves.Add(rook);
    // push is also the last argument, and its item alone ends in ★; the rook move has no cell
    // below it and shows no child.
    const std::vector<CTreeItem> items = BuildTreeItems(*b, t.m_CacheNormal, moves, push);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].m_Text, GetString(push) + " [12, 40, 55][-25, 33, 2, D:33] ★");
    EXPECT_TRUE(items[0].m_bHasChild);
    EXPECT_EQ(items[1].m_Text, GetString(rook) + " [0, 0, 0]");
    EXPECT_FALSE(items[1].m_bHasChild);
    EXPECT_EQ(b->m_nHash, Start()->m_nHash) << "moves are taken back";
}

TEST(CacheTree, PointsAndPathReplay) {
    CCacheCell cell;
    cell.m_nDepth = 44;
    struct Case {
        const CCacheCell* cell;
        int level, n, rest, extend;
    };
    const Case cases[] = {
        {&cell, 10, 3, 44, 0}, {nullptr, 10, 3, 90, 0}, {nullptr, 2, 5, 0, 70}, {nullptr, 4, 3, 0, 0}};
    for (const Case& c : cases) {
        // With a cell the rest points equal its depth, 44, here; without one they follow from
        // level and n alone.
        const CTreePoints p = TreePoints(c.cell, c.level, c.n);
        EXPECT_EQ(p.m_nRest, c.rest) << c.level << " " << c.n;
        EXPECT_EQ(p.m_nExtend, c.extend) << c.level << " " << c.n;
    }

    auto b = Start();
    const CSST m1 = MakeBoardMove(*b, Sq(7, 7), Sq(7, 6), false);
    CSST last;
    // The replay leaves its moves on the board: after this call b stands after m1 with White to
    // move, and the next replay starts there.
    EXPECT_EQ(ReplayTreePath(*b, {GetString(m1), "", "歩34-33  "}, last), 1) << "an empty text ends the path";
    EXPECT_TRUE(last.SameMove(m1));
    EXPECT_EQ(b->m_nSide, 1);
    EXPECT_EQ(ReplayTreePath(*b, {"歩34-33", "飛99-11"}, last), 1)
        << "padding ignored; an unknown move ends it";
    EXPECT_EQ(last.m_nAfterPos, Sq(3, 4));
}

}  // namespace
}  // namespace marovan
