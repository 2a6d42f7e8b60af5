#include "board/exchange.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "board/legalmoves.h"
#include "board/movetemplate.h"
#include "board/sfen.h"
#include "support/board_fixture.h"
#include "support/random_position.h"

namespace marovan {
namespace {

using test::Sq;

std::unique_ptr<CBoard> Position(const char* tokens, int side = 0) {
    auto b = std::make_unique<CBoard>();
    EXPECT_EQ(test::SetupFromTokens(*b, tokens, side), 1) << tokens;
    return b;
}

int Id(const CBoard& b, int x, int y) { return b.m_Board[Sq(x, y)]; }

TEST(Exchange, ValuesOfThePieces) {
    const int want[2][kKindNum] = {{140, 102, 94, 62, 50, 38, 30, 12}, {140, 122, 114, 62, 55, 48, 43, 32}};
    for (int nari = 0; nari < 2; ++nari) {
        for (int kind = 0; kind < kKindNum; ++kind) {
            if (nari && !CanPromote(kind)) continue;
            EXPECT_EQ(ExchangeValue(nari, kind), want[nari][kind]) << nari << " " << kind;
        }
    }
}

// A pawn outside the promotion zones, attacked by a rook: the gold's guard makes taking it pointless.
TEST(Exchange, GuardedPawnIsNotWorthTheRook) {
    EXPECT_EQ(ExchangeAt(*Position("+OU99 -OU11 +HI25 -FU55 -KI54"), Sq(5, 5), 0), 0);
    EXPECT_EQ(ExchangeAt(*Position("+OU99 -OU11 +HI25 -FU55"), Sq(5, 5), 0), 12);
    // The same seen from side 1: results stay in side 0's terms.
    EXPECT_EQ(ExchangeAt(*Position("+OU99 -OU11 -HI85 +FU55 +KI56", 1), Sq(5, 5), 1), 0);
    EXPECT_EQ(ExchangeAt(*Position("+OU99 -OU11 -HI85 +FU55", 1), Sq(5, 5), 1), -12);
    // Nothing to capture, or no attacker: 0.
    EXPECT_EQ(ExchangeAt(*Position("+OU99 -OU11 +HI25 -FU55"), Sq(4, 5), 0), 0);
    EXPECT_EQ(ExchangeAt(*Position("+OU99 -OU11 +HI25 -FU55"), Sq(5, 5), 1), 0);
}

TEST(Exchange, BackedRookBehindALanceWinsTheExchange) {
    // Lance takes pawn, gold takes lance, the rook behind the lance takes the gold: side 1 stays put.
    EXPECT_EQ(ExchangeAt(*Position("+OU99 -OU11 +KY57 +HI58 -FU55 -KI54"), Sq(5, 5), 0), 12);
    EXPECT_EQ(ExchangeAt(*Position("+OU99 -OU11 +KY57 -FU55 -KI54"), Sq(5, 5), 0), 0);
    CAttackerList lists[2];
    auto b = Position("+OU99 -OU11 +KY57 +HI58 -FU55 -KI54");
    BuildAttackerLists(*b, Sq(5, 5), lists);
    ASSERT_EQ(lists[0].m_nNum, 2);
    EXPECT_EQ(lists[0].m_List[0].m_nID, Id(*b, 5, 7));
    EXPECT_EQ(lists[0].m_List[1].m_nID, Id(*b, 5, 8));
    EXPECT_EQ(lists[0].m_List[1].m_nKey, 10000 + 102);
    ASSERT_EQ(lists[1].m_nNum, 1);
}

TEST(Exchange, CapturingInTheZoneCountsThePromotion) {
    // A silver takes a loose pawn on 5三 and may promote there: 12 + 5.
    EXPECT_EQ(ExchangeAt(*Position("+OU99 -OU11 +GI64 -FU53"), Sq(5, 3), 0), 17);
    EXPECT_EQ(ExchangeAt(*Position("+OU99 -OU11 -GI46 +FU57", 1), Sq(5, 7), 1), -17);
}

TEST(Exchange, MoveThatUncoversTheOwnKingCosts70) {
    auto b = Position("+OU59 +KI58 -HI51 -OU11");
    const int gold = Id(*b, 5, 8);
    const CUncoverPenalty p = UncoverPenalty(*b, gold, Sq(4, 7), false);
    EXPECT_EQ(p.m_nValue, 70);
    EXPECT_EQ(p.m_nConcern, Id(*b, 5, 1));
    EXPECT_EQ(ExchangeOfMove(*b, MakeBoardMove(*b, Sq(5, 8), Sq(4, 7), false)), -70);
    // Along the rook's line the file stays shut; the gold itself then falls to the rook, which promotes.
    EXPECT_EQ(UncoverPenalty(*b, gold, Sq(5, 7), false).m_nValue, 0);
    EXPECT_EQ(ExchangeOfMove(*b, MakeBoardMove(*b, Sq(5, 8), Sq(5, 7), false)), -62 - 20);
}

TEST(Exchange, MoveThatLeavesAnUnguardedGoldToTheRookCostsTheGold) {
    auto b = Position("+OU99 -OU11 -HI52 +GI55 +KI57");
    const int silver = Id(*b, 5, 5);
    // From 4四 the silver no longer guards the gold on 5七.
    EXPECT_EQ(UncoverPenalty(*b, silver, Sq(4, 4), false).m_nValue, 62);
    EXPECT_EQ(ExchangeOfMove(*b, MakeBoardMove(*b, Sq(5, 5), Sq(4, 4), false)), -62);
    // From 4六 it guards the gold: no charge.
    EXPECT_EQ(UncoverPenalty(*b, silver, Sq(4, 6), false).m_nValue, 0);
    // A guard that leaves does not count as one: the gold on 5五 was the only guard of 5六.
    auto c = Position("+OU99 -OU11 -HI52 +KI55 +KI56");
    EXPECT_EQ(UncoverPenalty(*c, Id(*c, 5, 5), Sq(4, 4), false).m_nValue, 62);
    EXPECT_EQ(UncoverPenalty(*c, Id(*c, 5, 5), Sq(6, 4), false).m_nValue, 62);
}

TEST(Exchange, SupportTestPassesThePiecesOwnSquare) {
    auto b = Position("+OU99 -OU11 +HI55 +KI57");
    const int rook = Id(*b, 5, 5);
    // A rook on 5四 reaches 5六 through its old square 5五, not 5八 past the gold.
    EXPECT_TRUE(SupportTest(*b, rook, 0, kRook, Sq(5, 4), false, Sq(5, 6)));
    EXPECT_FALSE(SupportTest(*b, rook, 0, kRook, Sq(5, 4), false, Sq(5, 8)));
    // Promoted, it also steps diagonally.
    EXPECT_FALSE(SupportTest(*b, rook, 0, kRook, Sq(5, 4), false, Sq(4, 5)));
    EXPECT_TRUE(SupportTest(*b, rook, 0, kRook, Sq(5, 4), true, Sq(4, 5)));
}

// The knight's departure would hand the gold on 7七 to the rook, but only while that rook stays on
// its line: once the rook has recaptured on 5五, the knight takes it at full value, so side 1 is
// better off not recapturing at all.
TEST(Exchange, ExposureStopsCountingOnceTheSliderHasJoinedIn) {
    auto b = Position("+OU19 -OU91 -HI57 +KE67 +KI77 +GI44 -FU55");
    const CUncoverPenalty p = UncoverPenalty(*b, Id(*b, 6, 7), Sq(5, 5), false);
    EXPECT_EQ(p.m_nValue, 62);
    EXPECT_EQ(p.m_nConcern, Id(*b, 5, 7));
    EXPECT_EQ(ExchangeAt(*b, Sq(5, 5), 0), 12);
}

TEST(Exchange, DropsAndRecaptures) {
    // A gold dropped where a pawn takes it is lost; a guard only wins the pawn back.
    auto b = Position("+OU99 -OU11 -FU54 +KI00");
    EXPECT_EQ(ExchangeOfMove(*b, MakeDropMove(*b, kGold, Sq(5, 5))), -62);
    b = Position("+OU99 -OU11 -FU54 +KI56 +KI00");
    EXPECT_EQ(ExchangeOfMove(*b, MakeDropMove(*b, kGold, Sq(5, 5))), -50);
    // A safe capture is worth the piece taken.
    b = Position("+OU99 -OU11 +HI25 -KA55");
    EXPECT_EQ(ExchangeOfMove(*b, MakeBoardMove(*b, Sq(2, 5), Sq(5, 5), false)), 94);
    EXPECT_EQ(ExchangeOfMove(*b, CSST::Pass(0)), 0);
}

// The rook on 5四 runs down the file to take the silver; the rook on 5二 follows it in. Its loss
// is counted once, by the recapture, not again as an exposure.
TEST(Exchange, SliderBehindTheMoverJoinsTheRecapture) {
    auto b = Position("+OU99 -OU11 -HI52 +HI54 -GI57");
    const CSST m = MakeBoardMove(*b, Sq(5, 4), Sq(5, 7), false);
    // 50 for the silver, 102 for the rook, 20 for the rook that promotes on 5七.
    EXPECT_EQ(ExchangeOfMove(*b, m), 50 - 102 - 20);
}

TEST(Exchange, BestCaptureIsCachedUntilTheNextMove) {
    auto b = Position("+OU99 -OU11 +HI25 -FU55 -KI54 -GI35 -KA15");
    int target = 0;
    EXPECT_EQ(BestCapture(*b, 0, &target), 94);
    EXPECT_EQ(target, Id(*b, 1, 5));
    EXPECT_EQ(b->m_nBestCaptureTarget[0], target);
    EXPECT_EQ(b->m_nBestCaptureValue[0], 94);
    EXPECT_EQ(BestCapture(*b, 1, &target), 0);
    EXPECT_EQ(target, -1);

    const CSST m = MakeBoardMove(*b, Sq(9, 9), Sq(9, 8), false);
    const CUndoInfo u = b->SaveUndo();
    b->Move(m);
    EXPECT_EQ(b->m_nBestCaptureTarget[0], -1);
    EXPECT_EQ(BestCapture(*b, 0), 94);
    b->Undo(u, m);
    EXPECT_EQ(b->m_nBestCaptureTarget[0], -1);
}

TEST(Exchange, InCheckOnlyTheCheckingPieceIsACandidate) {
    // The silver on 4八 checks the king on 5九; the loose rook on 2八 has to wait.
    auto b = Position("+OU59 +KI38 -OU11 -GI48 -HI28");
    int target = 0;
    EXPECT_EQ(BestCapture(*b, 0, &target), 50);
    EXPECT_EQ(target, Id(*b, 4, 8));
    b = Position("+OU69 +KI38 -OU11 -GI48 -HI28");
    EXPECT_EQ(BestCapture(*b, 0, &target), 102);
    EXPECT_EQ(target, Id(*b, 2, 8));
}

// Turning the board round and swapping the sides negates every exchange.
std::unique_ptr<CBoard> Flipped(const CBoard& b) {
    auto f = std::make_unique<CBoard>();
    f->m_nKomaNum = b.m_nKomaNum;
    for (int id = 0; id < b.m_nKomaNum; ++id) {
        CKoma k = b.m_Koma[id];
        k.m_nOwner ^= 1;
        if (k.OnBoard())
            k.m_nPos = static_cast<uint8_t>(SquareIndex(10 - SquareX(k.m_nPos), 10 - SquareY(k.m_nPos)));
        f->m_Koma[id] = k;
    }
    f->m_nSide = b.m_nSide ^ 1;
    EXPECT_EQ(f->Setup(), 1);
    return f;
}

int Flip(int sq) { return SquareIndex(10 - SquareX(sq), 10 - SquareY(sq)); }

TEST(Exchange, RandomPositionsGiveMirroredResultsAndLeaveTheBoardAlone) {
    std::mt19937 rng(99);
    auto b = std::make_unique<CBoard>();
    for (int i = 0; i < 200 && !HasFailure(); ++i) {
        test::SetupRandomPosition(*b, rng);
        auto f = Flipped(*b);
        const uint64_t hash = b->m_nHash;
        for (int sq = 38; sq <= 182; ++sq) {
            if (!IsBoardSquare(sq) || b->m_Board[sq] == kEmpty) continue;
            for (int s = 0; s < 2; ++s) {
                EXPECT_EQ(ExchangeAt(*b, sq, s), -ExchangeAt(*f, Flip(sq), s ^ 1)) << GetStandardSFEN(*b);
            }
        }
        CSSTList600 moves;
        GenerateLegalMoves(*b, moves);
        for (const CSST& m : moves) {
            CSST fm = m.IsDrop() ? MakeDropMove(*f, m.m_nSrcKind, Flip(m.m_nAfterPos))
                                 : MakeBoardMove(*f, Flip(m.m_nSrcPos), Flip(m.m_nAfterPos), m.m_bAfterNari);
            EXPECT_EQ(ExchangeOfMove(*b, m), -ExchangeOfMove(*f, fm))
                << GetUsiMove(m) << " " << GetStandardSFEN(*b);
        }
        for (int s = 0; s < 2; ++s)
            EXPECT_EQ(BestCapture(*b, s), -BestCapture(*f, s ^ 1)) << GetStandardSFEN(*b);
        EXPECT_EQ(b->m_nHash, hash);
        EXPECT_EQ(b->CheckConsistency(), 1);
    }
}

}  // namespace
}  // namespace marovan
