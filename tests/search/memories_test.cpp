// The move-ordering memories: killers, counter-moves, history; and the evaluation cache.
#include <gtest/gtest.h>

#include <memory>

#include "board/handicap.h"
#include "board/history.h"
#include "board/killermoves.h"
#include "board/movetemplate.h"
#include "eval/evaltpt.h"
#include "search/countermoves.h"
#include "support/board_fixture.h"

namespace marovan {
namespace {

using test::Sq;

// Every test that uses this starts from the start position; the EXPECT checks that SetHandicap
// reported success with 1.
std::unique_ptr<CBoard> Start() {
    auto b = std::make_unique<CBoard>();
    EXPECT_EQ(SetHandicap(*b, 0), 1);
    return b;
}

// Distinct moves of the start position: each pawn one step.
CSST PawnPush(const CBoard& b, int file) { return MakeBoardMove(b, Sq(file, 7), Sq(file, 6), false); }

// AddUniq moves a repeated move to the front instead of adding it again, so after pushes 7, 2, 7
// the order is 7 then 2.
TEST(KillerMoves, SameMoveTwiceLeavesOneCopyInFront) {
    auto b = Start();
    CSSTKillerMoves k;
    k.AddUniq(PawnPush(*b, 7));
    k.AddUniq(PawnPush(*b, 2));
    k.AddUniq(PawnPush(*b, 7));
    CSSTList8 got;
    k.CopyTo(got);
    ASSERT_EQ(got.Size(), 2);
    EXPECT_TRUE(got[0].SameMove(PawnPush(*b, 7)));
    EXPECT_TRUE(got[1].SameMove(PawnPush(*b, 2)));
    // Invalid records and passes are not killers.
    k.AddUniq(CSST::Invalid());
    // A pass is rejected like an invalid record, so the size stays 2.
    k.AddUniq(CSST::Pass(0));
    EXPECT_EQ(k.Size(), 2);
    // A promotion is a different move from the same step unpromoted.
    CSST promoted = PawnPush(*b, 7);
    // Setting the promotion flag alone makes AddUniq treat the record as new, so the promotion
    // flag is part of the comparison.
    promoted.m_bAfterNari = 1;
    k.AddUniq(promoted);
    EXPECT_EQ(k.Size(), 3);
}

// Files 1 to 9 are pushed in order; only eight fit, newest first, so 9 is at the front, 2 at the
// back, and 1 is gone.
TEST(KillerMoves, NinthMovePushesOutTheOldest) {
    auto b = Start();
    CSSTKillerMoves k;
    for (int file = 1; file <= 9; ++file) k.AddUniq(PawnPush(*b, file));
    CSSTList8 got;
    k.CopyTo(got);
    ASSERT_EQ(got.Size(), 8);
    EXPECT_TRUE(got[0].SameMove(PawnPush(*b, 9)));
    EXPECT_TRUE(got[7].SameMove(PawnPush(*b, 2)));
    for (const CSST& m : got) EXPECT_FALSE(m.SameMove(PawnPush(*b, 1)));
    // Moving the last one to the front keeps all eight.
    k.AddUniq(PawnPush(*b, 2));
    // Re-adding a move already held only reorders the list, so nothing is evicted and the old
    // front (9) moves to second place.
    k.CopyTo(got);
    EXPECT_EQ(got.Size(), 8);
    EXPECT_TRUE(got[0].SameMove(PawnPush(*b, 2)));
    EXPECT_TRUE(got[1].SameMove(PawnPush(*b, 9)));
    const CSSTKillerMoves copy(k);
    EXPECT_EQ(copy.Size(), 8);
}

// The index adds the key move's kind times 6724, an offset, the source times 82 and the
// destination. For the silver drop this is 4 times 6724, plus 107584, plus 81 times 82, plus 40. A
// pass gives -1, meaning it has no entry.
TEST(CounterMoves, IndexFollowsTheKeyMove) {
    auto b = std::make_unique<CBoard>();
    ASSERT_EQ(test::SetupFromTokens(*b, "+OU59 -OU51 +GI00 +RY28"), 1);
    const CSST drop = MakeDropMove(*b, kSilver, Sq(5, 5));
    // Silver (4), reply by White, drop source 81, destination 5五 = column 4 + 9 * row 4.
    EXPECT_EQ(CCounterMoves::Index(drop, 1), 4 * 6724 + 107584 + 81 * 82 + 40);
    const CSST dragon = MakeBoardMove(*b, Sq(2, 8), Sq(2, 1), false);
    EXPECT_EQ(CCounterMoves::Index(dragon, 0), 1 * 6724 + 53792 + (7 + 9 * 7) * 82 + (7 + 9 * 0));
    EXPECT_EQ(CCounterMoves::Index(CSST::Pass(0), 0), -1);
    EXPECT_LT(CCounterMoves::Index(dragon, 1), CCounterMoves::kEntries);
}

// Update keeps the reply stored at the smaller depth: 3 beats 5, then 2 replaces 3. Lookup returns
// 0 for an empty entry.
TEST(CounterMoves, NearerTheRootWins) {
    auto b = Start();
    auto table = std::make_unique<CCounterMoves>();
    const CSST key = PawnPush(*b, 7);
    b->Move(key);
    const CSST reply3 = MakeBoardMove(*b, Sq(3, 3), Sq(3, 4), false);
    const CSST reply5 = MakeBoardMove(*b, Sq(8, 3), Sq(8, 4), false);
    const CSST reply2 = MakeBoardMove(*b, Sq(4, 3), Sq(4, 4), false);
    EXPECT_EQ(table->Lookup(key, 1), 0u);
    table->Update(key, reply3, 3);
    table->Update(key, reply5, 5);
    CCacheSSTCell got = CCacheSSTCell::FromPacked(table->Lookup(key, 1));
    EXPECT_EQ(got.m_nSrcPos, Sq(3, 3));
    EXPECT_EQ(got.Depth(), 3);
    table->Update(key, reply2, 2);
    got = CCacheSSTCell::FromPacked(table->Lookup(key, 1));
    EXPECT_EQ(got.m_nSrcPos, Sq(4, 3));
    CSST back;
    ASSERT_TRUE(got.Unpack(*b, back, false));
    EXPECT_TRUE(back.SameMove(reply2));
    EXPECT_EQ(table->Lookup(key, 0), 0u) << "a reply by the other side is another entry";
    // A pass as the reply or as the key is ignored, so the stored reply stays 4三.
    table->Update(key, CSST::Pass(1), 0);
    table->Update(CSST::Pass(0), reply2, 0);
    EXPECT_EQ(CCacheSSTCell::FromPacked(table->Lookup(key, 1)).m_nSrcPos, Sq(4, 3));
    table->Clear();
    EXPECT_EQ(table->Lookup(key, 1), 0u);
}

// Value can be read by move or by ply, side, piece kind and 81-square index. Counts stop at 65535
// while UpdateCount keeps counting. Ply 20 and passes are not recorded.
TEST(History, CountsSaturateAndStopAtPlyTwenty) {
    auto b = Start();
    auto h = std::make_unique<CHistoryTable>();
    const CSST m = PawnPush(*b, 7);
    h->Update(3, m);
    h->Update(3, m);
    EXPECT_EQ(h->Value(3, m), 2);
    EXPECT_EQ(h->Value(3, 0, kPawn, CHistoryTable::SquareIndex81(Sq(7, 6))), 2);
    EXPECT_EQ(h->Value(4, m), 0);
    EXPECT_EQ(h->UpdateCount(3), 2u);
    h->Update(20, m);
    h->Update(19, CSST::Pass(0));
    EXPECT_EQ(h->Value(20, m), 0);
    EXPECT_EQ(h->UpdateCount(19), 0u);
    for (int i = 0; i < 65540; ++i) h->Update(0, m);
    EXPECT_EQ(h->Value(0, m), 65535);
    EXPECT_EQ(h->UpdateCount(0), 65540u);
    h->Clear();
    EXPECT_EQ(h->Value(0, m), 0);
    EXPECT_EQ(h->UpdateCount(0), 0u);
}

// Init must succeed before the first lookup.
TEST(EvalCache, StoresLooksUpAndClears) {
    auto t = std::make_unique<CEvalTPT>();
    ASSERT_TRUE(t->Init());
    const CCacheKey a{0x1111, 0, 0};
    EXPECT_EQ(t->Lookup(a), CEvalTPT::kMiss);
    t->Store(a, -1234);
    EXPECT_EQ(t->Lookup(a), -1234);
    EXPECT_EQ(t->Lookup({0x1111, 0, 1}), CEvalTPT::kMiss);
    // Changing the hash and hand together lands in the same slot, but the stored key no longer
    // matches, so this is a miss.
    EXPECT_EQ(t->Lookup({0x1111 ^ 6, 6, 0}), CEvalTPT::kMiss) << "same slot, other hand";
    // The same slot for another position: always overwritten, counted once.
    const CCacheKey b{0x1111 + CEvalTPT::kCells, 0, 0};
    // A hash kCells higher maps to a's slot, so b overwrites a. Used still counts one cell.
    t->Store(b, 77);
    EXPECT_EQ(t->Lookup(b), 77);
    EXPECT_EQ(t->Lookup(a), CEvalTPT::kMiss);
    EXPECT_EQ(t->Used(), 1u);
    // A score outside the cell's range is not kept, so the lookup misses.
    t->Store({9, 0, 1}, 40000);  // does not fit the cell
    EXPECT_EQ(t->Lookup({9, 0, 1}), CEvalTPT::kMiss);
    // Clear empties every cell and resets Used to 0.
    t->Clear();
    EXPECT_EQ(t->Lookup(b), CEvalTPT::kMiss);
    EXPECT_EQ(t->Used(), 0u);
}

}  // namespace
}  // namespace marovan
