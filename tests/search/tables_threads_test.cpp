// Several threads on the same slots at once. Run under ThreadSanitizer as well: a cell handed out
// torn, or a lock left taken, shows as a wrong cell here or a hang; a missing lock shows as a race.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <memory>
#include <thread>
#include <vector>

#include "board/cachesst.h"
#include "board/handicap.h"
#include "board/history.h"
#include "board/killermoves.h"
#include "board/movetemplate.h"
#include "eval/evaltpt.h"
#include "search/cache.h"
#include "search/cachetsume.h"
#include "search/countermoves.h"
#include "support/board_fixture.h"

namespace marovan {
namespace {

// Four threads each run 20000 rounds in the tests below.
constexpr int kThreads = 4;
constexpr int kRounds = 20000;

// Every thread spins on go until all of them exist, so the bodies start together and overlap as
// much as they can. Each body gets its index from 0 to 3, and the call returns only after all
// threads are joined.
template <class Body>
void RunThreads(Body body) {
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            body(t);
        });
    }
    go = true;
    for (auto& th : threads) th.join();
}

// Every field of the cell follows from its hash, so a mix of two writers' cells is seen at once.
CCacheCell SelfCheckingCell(uint64_t hash, int depth) {
    CCacheCell c;
    c.Set(hash, static_cast<uint32_t>(hash * 3), static_cast<int>(hash % 20000), INT_MIN, INT_MAX,
          static_cast<int>(hash & 1), kCacheNormal, depth, static_cast<int>(hash % 200), false,
          CSST::Invalid());
    // These fields are set after Set, also from the hash, so that they are covered by the check
    // too.
    c.m_nSrcKind = static_cast<uint8_t>(hash % 7);
    c.m_nAfterPos = static_cast<uint8_t>(hash % 250);
    return c;
}

// Any cell built by SelfCheckingCell passes. A cell with fields taken from two different hashes
// fails unless the two values happen to agree.
bool Consistent(const CCacheCell& c) {
    return c.m_nMochigomaPack == static_cast<uint32_t>(c.m_nHash * 3) &&
           c.m_nScore == static_cast<int>(c.m_nHash % 20000) && c.m_nSide == (c.m_nHash & 1) &&
           c.m_nRepLevel == c.m_nHash % 200 && c.m_nSrcKind == c.m_nHash % 7 &&
           c.m_nAfterPos == c.m_nHash % 250;
}

TEST(TablesUnderThreads, NormalTableHandsOutWholeCells) {
    CCache t;
    ASSERT_TRUE(t.Init(24 * 4, kProbeBucket));  // 5 cells for everyone
    std::atomic<int> torn{0}, hits{0};
    RunThreads([&](int id) {
        // Each thread seeds its own xorshift generator differently, so the threads walk different
        // key orders.
        uint64_t x = 0x9E3779B97F4A7C15ull * (id + 1);
        for (int i = 0; i < kRounds; ++i) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            // 64 keys compete for 5 cells, so stores keep replacing one another while the other
            // threads probe.
            const uint64_t hash = x % 64;
            // The top four bits give depths from 0 to 15, so replacement decisions vary from store
            // to store.
            const CCacheCell mine = SelfCheckingCell(hash, static_cast<int>(x >> 60));
            if (i % 2 == 0) {
                t.Store(mine);
            } else {
                CCacheCell got;
                if (t.Probe(mine.Key(), got)) {
                    ++hits;
                    // A hit must be a whole cell, and it must be for the key that was asked for.
                    if (!Consistent(got) || got.m_nHash != hash) ++torn;
                }
            }
        }
    });
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(hits.load(), 0);
    EXPECT_LE(t.Used(), t.Cells());
    // After the join, every slot's lock word must be back at 0, and every valid cell must be
    // whole.
    for (uint32_t s = 0; s < t.Cells(); ++s) {
        CCacheCell c;
        ASSERT_TRUE(t.PeekSlot(s, c));
        EXPECT_EQ(c.m_nLock.load(), 0);
        if (c.IsValid()) {
            EXPECT_TRUE(Consistent(c));
        }
    }
}

TEST(TablesUnderThreads, MateTableChainsStayWholeAndBounded) {
    CCacheTsume t;
    ASSERT_TRUE(t.Init(32 * 30, kProbeTsumeOute));  // 31 cells, full at 28
    std::atomic<int> wrong{0};
    RunThreads([&](int id) {
        for (int i = 0; i < kRounds; ++i) {
            // All 40 hashes are multiples of 31, so in the 31-cell table they crowd one chain.
            const uint64_t hash = static_cast<uint64_t>((i * 7 + id) % 40) * 31;  // one long chain
            const MochigomaPack pack = static_cast<MochigomaPack>(i % 3);
            CCacheTsumeCell c;
            c.Set(hash, pack, kMateScore, 0, kMateScore, 0, kCacheTsumeOute, i % 5, true, CSST::Invalid());
            // The list start is derived from the key, so a cell mixed from two writes shows up in
            // the check below.
            c.m_nListStart = static_cast<uint32_t>(hash + pack);
            if (i % 3 == 0) {
                t.Store(c);
            } else {
                CCacheTsumeCell got;
                if (t.ProbeDominant({hash, pack, 0}, got)) {
                    // The check uses the returned cell's own hand pack, since a dominant probe may
                    // return a cell stored under another pack.
                    if (got.m_nHash != hash || got.m_nListStart != got.m_nHash + got.m_nMochigomaPack)
                        ++wrong;
                }
            }
        }
    });
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(t.FillPercent(), 100);
    // The same position is never in two cells.
    for (uint32_t a = 0; a < t.Cells(); ++a) {
        CCacheTsumeCell ca;
        t.PeekSlot(a, ca);
        for (uint32_t b = a + 1; ca.IsValid() && b < t.Cells(); ++b) {
            CCacheTsumeCell cb;
            t.PeekSlot(b, cb);
            EXPECT_FALSE(cb.IsValid() && cb.Key() == ca.Key()) << a << " " << b;
        }
    }
}

TEST(TablesUnderThreads, MoveListStoreHandsOutDisjointRanges) {
    auto b = std::make_unique<CBoard>();
    ASSERT_EQ(SetHandicap(*b, 0), 1);
    CCacheSST store;
    // 4 * 3000 bytes give 3000 four-byte cells.
    ASSERT_TRUE(store.Init(4 * 3000));
    std::atomic<int> bad{0};
    std::atomic<int> appended{0};
    RunThreads([&](int id) {
        CSSTList8 list;
        // Each thread writes moves on its own file, 1 to 4, so a range shared with another thread
        // reads back a wrong source square.
        const int file = id + 1;
        list.Add(MakeBoardMove(*b, test::Sq(file, 7), test::Sq(file, 6), false));
        list.Add(MakeBoardMove(*b, test::Sq(file, 7), test::Sq(file, 6), false));
        CSSTList64 back;
        for (int i = 0; i < 1000; ++i) {
            uint32_t start;
            int count;
            // Append refuses once the store is full, and the refused attempts are simply skipped.
            if (!store.Append(list, start, count)) continue;
            ++appended;
            // The list is rewritten into the range just handed out, then read back from it.
            store.Rewrite(list, start, count);
            back.Clear();
            if (!store.GetList(back, *b, start, count) || back.Size() != 2 ||
                back[0].m_nSrcPos != test::Sq(file, 7)) {
                ++bad;
            }
        }
    });
    EXPECT_EQ(bad.load(), 0);
    // Four threads with 1000 attempts each ask for 8000 cells. Only 3000 exist, at two cells a
    // list, so exactly 1500 appends succeed.
    EXPECT_EQ(appended.load(), 1500) << "3000 cells, two a list";
    EXPECT_EQ(store.Last(), 3000u);
}

TEST(TablesUnderThreads, MemoriesAndEvalCacheTakeConcurrentUpdates) {
    auto b = std::make_unique<CBoard>();
    ASSERT_EQ(SetHandicap(*b, 0), 1);
    CSSTKillerMoves killers;
    auto counters = std::make_unique<CCounterMoves>();
    auto history = std::make_unique<CHistoryTable>();
    auto eval = std::make_unique<CEvalTPT>();
    ASSERT_TRUE(eval->Init());
    const CSST key = MakeBoardMove(*b, test::Sq(7, 7), test::Sq(7, 6), false);
    std::atomic<int> wrongEval{0};
    RunThreads([&](int id) {
        CSSTList8 copy;
        for (int i = 0; i < kRounds / 4; ++i) {
            // The moves are spread over files 1 to 9, so the threads offer the killer list more
            // distinct moves than it keeps.
            const int file = (i + id) % 9 + 1;
            const CSST m = MakeBoardMove(*b, test::Sq(file, 7), test::Sq(file, 6), false);
            killers.AddUniq(m);
            killers.CopyTo(copy);
            counters->Update(key, m, (i + id) % 30);
            // The results of these reads are ignored: the reads are there to race with the updates
            // from other threads.
            counters->Lookup(key, 0);
            history->Update(i % 20, m);
            history->Value(i % 20, m);
            const CCacheKey k{static_cast<uint64_t>(i % 50), 0, 0};
            eval->Store(k, static_cast<int>(k.m_nHash) * 10);
            const int v = eval->Lookup(k);
            // A lookup must give either a miss or exactly the value stored for that key, never a
            // mixed value.
            if (v != CEvalTPT::kMiss && v != static_cast<int>(k.m_nHash) * 10) ++wrongEval;
        }
    });
    // Nine different moves were offered, and the list ends holding eight.
    EXPECT_EQ(killers.Size(), 8);
    EXPECT_EQ(CCacheSSTCell::FromPacked(counters->Lookup(key, 0)).Depth(), 0);
    uint32_t total = 0;
    for (int ply = 0; ply < 20; ++ply) total += history->UpdateCount(ply);
    // No history update may be lost: 4 threads times 5000 rounds makes 20000 updates across the 20
    // plies.
    EXPECT_EQ(total, static_cast<uint32_t>(kThreads * (kRounds / 4)));
    EXPECT_EQ(wrongEval.load(), 0);
}

}  // namespace
}  // namespace marovan
