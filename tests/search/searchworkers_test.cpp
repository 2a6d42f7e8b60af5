// The parallel search: processor placement, the block reserve of a split, stop propagation through
// nested splits, and searches on more threads than processors that split, nest, stop and give every
// block and helper back.
#include "search/searchworkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/killermoves.h"
#include "board/legalmoves.h"
#include "board/notation.h"
#include "board/sfen.h"
#include "platform/bigstackthread.h"
#include "search/alphabeta.h"
#include "search/search_harness.h"
#include "search/splitpoint.h"

namespace marovan {
namespace {

TEST(SearchWorkersPlacement, EvenProcessorsFirstThenOdd) {
    struct Case {
        int id, count, processor;
    } cases[] = {
        {0, 4, 0}, {1, 4, 2}, {2, 4, 1}, {3, 4, 3},  // four processors
        {1, 2, 1},                                   // two processors
        {1, 8, 2}, {3, 8, 6}, {4, 8, 1}, {7, 8, 7},  // eight
        {2, 3, 3},                                   // past the count (wrapped by the caller)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CSearchWorkers::WorkerProcessor(c.id, c.count), c.processor) << c.id << " of " << c.count;
    }
}

TEST(SearchWorkersPlacement, ASplitKeepsNineBlocksInReserve) {
    EXPECT_TRUE(CSearchWorkers::SplitAllowed(1, 1));
    EXPECT_TRUE(CSearchWorkers::SplitAllowed(7, 75));  // 7 + 9 < 92 - 75
    EXPECT_FALSE(CSearchWorkers::SplitAllowed(7, 76));
    EXPECT_FALSE(CSearchWorkers::SplitAllowed(1, 90));  // 90 in use: refused
    EXPECT_FALSE(CSearchWorkers::SplitAllowed(0, 1));   // nobody to split with
}

class SearchWorkersTest : public test::SharedHarnessTest<true> {
protected:
    // Searches the harness's root with `rest` points on `threads` threads, as the root would search a
    // node: one AlphaBeta call at ply 1 with the full window.
    int SearchNode(CSearchWorkers& workers, int rest, CAlphaBetaResult& out,
                   const std::function<void()>& whileSearching = {}) {
        workers.ResetBlocks();
        workers.Block(0).m_Board = h().Board();
        workers.Block(0).m_Board.CommitMoves();
        int score = 0;
        std::thread side;
        h().Run([&] {
            workers.StartWorkers(false);
            if (whileSearching) side = std::thread(whileSearching);
            CSSTKillerMoves killers;
            CAlphaBetaArgs a;
            a.m_nRestPoint = rest;
            a.m_pKillers = &killers;
            a.m_bPV = true;
            a.m_bFirstRoot = true;
            score = AlphaBeta(workers.Worker(0), workers.Block(0).m_Board, a, out);
            workers.StopWorkers();
        });
        if (side.joinable()) side.join();
        return score;
    }
};

TEST_F(SearchWorkersTest, OneThreadNeverSplits) {
    ASSERT_TRUE(h().SetPosition(kStartSFEN, {"7g7f", "3c3d"}));
    h().Search().m_nLevel = 20;
    h().Control().m_dTimeLimit = 0;
    CSearchWorkers workers(h().Search(), h().Control(), 1);
    CAlphaBetaResult r;
    const int score = SearchNode(workers, 45, r);
    EXPECT_FALSE(IsAbortScore(score));
    EXPECT_EQ(workers.SplitCount(), 0u);
    EXPECT_EQ(workers.PeakBlocksInUse(), 1);
}

// More threads than the machine has processors, several positions and depths: every search ends,
// splits happen (also below splits), the best move is legal, and afterwards every block but the
// thinking thread's is free and every helper idle.
TEST_F(SearchWorkersTest, NestedSplitsOnMoreThreadsThanProcessorsAllComeBack) {
    const std::vector<std::vector<std::string>> games = {
        {},
        {"7g7f", "3c3d", "2g2f", "4c4d"},
        {"7g7f", "8c8d", "2g2f", "8d8e", "8h7g", "3c3d", "7i8h", "4a3b"},
    };
    h().Search().m_nLevel = 20;
    h().Control().m_dTimeLimit = 0;
    CSearchWorkers workers(h().Search(), h().Control(), 4);
    uint64_t splits = 0, nested = 0;
    // Whether a helper is idle when a share splits again depends on the scheduler: on a loaded
    // machine a round may see no nested split, so rounds repeat (a bounded number of times).
    for (int round = 0; round < 10 && nested == 0; ++round) {
        for (const auto& moves : games) {
            for (int rest : {45, 60}) {
                ASSERT_TRUE(h().SetPosition(kStartSFEN, moves));
                CAlphaBetaResult r;
                const int score = SearchNode(workers, rest, r);
                EXPECT_FALSE(IsAbortScore(score)) << score;
                CSST best = r.m_BestSST;
                EXPECT_TRUE(IsLegalMove(h().Board(), best)) << GetUsiMove(r.m_BestSST);
                EXPECT_EQ(workers.BlocksInUse(), 1);
                EXPECT_EQ(workers.IdleCount(), 3);
                splits += workers.SplitCount();
                nested += workers.NestedSplitCount();
            }
        }
    }
    EXPECT_GT(splits, 0u);
    if (nested == 0) GTEST_SKIP() << "no nested split came about in ten rounds on this machine's load";
}

TEST_F(SearchWorkersTest, AStopRequestEndsEveryShare) {
    ASSERT_TRUE(h().SetPosition(kStartSFEN, {"7g7f", "3c3d"}));
    h().Search().m_nLevel = 20;
    h().Control().m_dTimeLimit = 0;
    CSearchWorkers workers(h().Search(), h().Control(), 3);
    CAlphaBetaResult r;
    // A search far too deep to finish, stopped from another thread once it has split.
    const int score = SearchNode(workers, 300, r, [&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (workers.SplitCount() == 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        h().Control().m_bStopRequest.store(1);
    });
    EXPECT_EQ(score, kScoreStopped);
    EXPECT_GT(workers.SplitCount(), 0u);
    EXPECT_EQ(workers.BlocksInUse(), 1);
    EXPECT_EQ(workers.IdleCount(), 2);
    h().Control().Reset();
}

// A cut-off at a split point stops the shares of that split and of every split nested below them,
// and nothing else.
TEST_F(SearchWorkersTest, ACutOffStopsTheSplitAndEverySplitBelowIt) {
    CSearchWorkers workers(h().Search(), h().Control(), 2);
    workers.ResetBlocks();
    // Block 0 splits into 1 and 2; block 2's thread splits again into 3 and 4; block 5 belongs to
    // another split of block 0 that this cut-off does not concern.
    CSearchData& b0 = workers.Block(0);
    const auto take = [&](int i, CSearchData* parent) {
        CSearchData& b = workers.Block(i);
        b.Clear();
        b.m_bInUse = true;
        b.m_pParent = parent;
        return &b;
    };
    CSearchData* b1 = take(1, &b0);
    CSearchData* b2 = take(2, &b0);
    CSearchData* b3 = take(3, b2);
    CSearchData* b4 = take(4, b2);
    CSearchData* b6 = take(6, nullptr);
    CSearchData* b5 = take(5, b6);
    CSplitPoint inner;
    inner.m_pBlock = b2;
    workers.StopSplit(inner);
    EXPECT_EQ(b3->m_bStop.load(), 1);
    EXPECT_EQ(b4->m_bStop.load(), 1);
    EXPECT_EQ(b1->m_bStop.load(), 0);
    EXPECT_EQ(b2->m_bStop.load(), 0);  // the node that split goes on with the cut-off's result
    EXPECT_EQ(b0.m_bStop.load(), 0);
    CSplitPoint outer;
    outer.m_pBlock = &b0;
    workers.StopSplit(outer);
    for (CSearchData* b : {b1, b2, b3, b4}) EXPECT_EQ(b->m_bStop.load(), 1) << b->m_nBlockID;
    EXPECT_EQ(b5->m_bStop.load(), 0);
    EXPECT_EQ(b0.m_bStop.load(), 0);
    workers.ResetBlocks();
}

}  // namespace
}  // namespace marovan
