#include "board/legalmoves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "board/handicap.h"
#include "support/board_fixture.h"
#include "support/brute_moves.h"

namespace marovan {
namespace {

using test::Sq;

// Both lists hold the same moves (as source, destination, promotion, drop kind).
void ExpectSameMoves(const std::vector<CSST>& expected, const CSSTBase& got) {
    auto key = [](const CSST& m) {
        return std::make_tuple(m.m_nSrcPos, m.m_nAfterPos, m.m_bAfterNari, m.m_nSrcKind);
    };
    std::vector<std::tuple<int, int, int, int>> a, b;
    for (const CSST& m : expected) a.push_back(key(m));
    for (const CSST& m : got) b.push_back(key(m));
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

TEST(LegalMoves, MatchTheSlowReferenceOverRandomGames) {
    std::mt19937 rng(11);
    for (int game = 0; game < 30; ++game) {
        auto b = std::make_unique<CBoard>();
        SetHandicap(*b, game % 11);
        for (int ply = 0; ply < 150; ++ply) {
            const std::vector<CSST> expected = test::BruteLegalMoves(*b);
            CSSTList600 got;
            GenerateLegalMoves(*b, got);
            ExpectSameMoves(expected, got);
            EXPECT_EQ(HasLegalMove(*b), !expected.empty());
            if (expected.empty()) break;
            b->Move(expected[rng() % expected.size()]);
            b->CommitMoves();
        }
    }
}

TEST(LegalMoves, PawnDropMateIsIllegalButOtherPawnDropsAreFine) {
    CBoard b;
    // Side 1's king on 1一 boxed in by its own lance and pieces; a pawn on 1二 supported by the
    // gold on 2三 would mate.
    ASSERT_EQ(test::SetupFromTokens(b, "+OU59 -OU11 -KY21 -KE22 +KI23 +FU00"), 1);
    CSST drop = test::MakeDrop(b, kPawn, Sq(1, 2));
    EXPECT_FALSE(IsLegalMove(b, drop));
    CSST elsewhere = test::MakeDrop(b, kPawn, Sq(5, 5));
    EXPECT_TRUE(IsLegalMove(b, elsewhere));
}

TEST(LegalMoves, NonPromotionIsLegalExceptWhereThePieceCouldNeverMove) {
    CBoard b;
    ASSERT_EQ(test::SetupFromTokens(b, "+OU59 -OU51 +HI84 +FU24 +KY93 +KE33"), 1);
    struct Case {
        int from, to;
        bool promote, legal;
    } cases[] = {
        {Sq(8, 4), Sq(8, 3), false, true},   // rook may decline
        {Sq(2, 4), Sq(2, 3), false, true},   // pawn to the third rank may decline
        {Sq(9, 3), Sq(9, 2), false, true},   // lance to the second rank may decline under the rules
        {Sq(3, 3), Sq(2, 1), false, false},  // knight to the last rank must promote
        {Sq(3, 3), Sq(2, 1), true, true},
    };
    for (const Case& c : cases) {
        CSST m = test::MakeMove(b, c.from, c.to, c.promote);
        EXPECT_EQ(IsLegalMove(b, m), c.legal) << c.from << "->" << c.to << " promote " << c.promote;
    }
}

}  // namespace
}  // namespace marovan
