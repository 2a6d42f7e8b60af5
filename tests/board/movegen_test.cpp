/*
 * Cross-checks the move generators against a brute-force reference and probes the staged generator
 * CSSTGen case by case. Positions come from random games over every handicap and from random
 * placements, and all are driven by one seeded generator, so every run sees the same positions.
 * Each generator's output is turned into sorted keys and compared with the reference legal moves,
 * or with those the promotion policy keeps. The helpers make a move and then undo it with a
 * SaveUndo/Undo pair, so the board each test checks is unchanged afterwards. The later tests build
 * single positions to check hash moves, killers, counter-moves, stored lists, scores, cut
 * thresholds and the handed-out set.
 */
#include "board/movegen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "board/cachecell.h"
#include "board/cachesst.h"
#include "board/handicap.h"
#include "board/killermoves.h"
#include "board/legalmoves.h"
#include "board/movegen_util.h"
#include "platform/infowindow.h"
#include "support/board_fixture.h"
#include "support/brute_moves.h"

namespace marovan {
namespace {

using test::Sq;
using Key = std::tuple<int, int, int, int>;

// For board moves the kind follows from the source square, so -1 is used there. Two drops onto one
// square differ only in the dropped kind, so for drops the kind is part of the key.
Key KeyOf(const CSST& m) {
    return {m.m_nSrcPos, m.m_nAfterPos, m.m_bAfterNari, m.IsDrop() ? m.m_nSrcKind : -1};
}

// Sorting lets two lists compare equal whatever order they were generated in. Duplicates are kept,
// so a move handed out twice shows up as a mismatch.
template <typename List>
std::vector<Key> Keys(const List& moves) {
    std::vector<Key> k;
    for (const CSST& m : moves) k.push_back(KeyOf(m));
    std::sort(k.begin(), k.end());
    return k;
}

// What the search's promotion policy keeps of a legal move.
bool PolicyKeeps(const CSST& m) {
    // Drops, pieces already promoted, moves that promote and kinds that cannot promote never have
    // an unpromoted twin to drop, so they are kept.
    if (m.IsDrop() || m.m_bSrcNari || m.m_bAfterNari || !CanPromote(m.m_nSrcKind)) return true;
    const int side = m.m_nSrcOwner;
    // With neither end in the zone there is no promotion choice, so the plain move is the only
    // one.
    if (!InZone(side, m.m_nSrcPos) && !InZone(side, m.m_nAfterPos)) return true;
    switch (m.m_nSrcKind) {
        case kRook:
        case kBishop:
        case kPawn:
            // Unpromoted rook, bishop and pawn moves into, out of or inside the zone are dropped;
            // only the promoted version is offered.
            return false;
        case kKnight:
        case kLance:
            // A lance or knight stays unpromoted only where it keeps a move. Going by the
            // promotion-order test, the second rank from the far edge gives 1 and is refused,
            // while the third rank gives 2 and is kept.
            return FarRow(side, m.m_nAfterPos) > 1;
        default:
            return true;
    }
}

// This is the expected set for the search generators: brute-force legal moves minus those the
// policy drops, in the brute-force order.
std::vector<CSST> PolicyReference(CBoard& b) {
    std::vector<CSST> out;
    for (const CSST& m : test::BruteLegalMoves(b)) {
        if (PolicyKeeps(m)) out.push_back(m);
    }
    return out;
}

bool LeavesOwnKingSafe(CBoard& b, const CSST& m) {
    const CUndoInfo u = b.SaveUndo();
    // The return value of Move is ignored. After the move the opponent is to move, so Oute of that
    // side being zero means it gives no check to the mover.
    b.Move(m);
    const bool safe = b.Oute(b.m_nSide) == 0;
    b.Undo(u, m);
    return safe;
}

bool ChecksAfterMaking(CBoard& b, const CSST& m) {
    const CUndoInfo u = b.SaveUndo();
    b.Move(m);
    // InCheck is asked after the side to move has changed, so it tells whether the move just made
    // gives check.
    const bool check = b.InCheck();
    b.Undo(u, m);
    return check;
}

// Every move a generator hands out, in order.
std::vector<CSST> Drain(CSSTGen& gen, CBoard& b) {
    std::vector<CSST> out;
    // The board is passed on each call. The first invalid record ends the list and is not stored.
    for (CSST m = gen.Next(&b); m.IsValid(); m = gen.Next(&b)) out.push_back(m);
    return out;
}

// A parameter set for tests that want the generator to hand out everything. The in-check flag is
// taken from the board so that the generator chooses evasions exactly when the board needs them.
CSSTGenParam OpenParam(const CBoard& b) {
    CSSTGenParam p;
    p.m_bInCheck = b.InCheck();
    p.m_nRestPoint = 60;
    return p;
}

// Positions for the cross-checks: random games from every handicap, and random placements with
// full hands and kings close to the action (checks, pins, interpositions, pawn-drop mates).
class CPositionWalk {
public:
    // A fixed seed makes the walk, and so any failure, the same on every run.
    explicit CPositionWalk(uint32_t seed) : m_Rng(seed) {}

    template <typename F>
    void Games(int games, int plies, F&& visit) {
        for (int g = 0; g < games; ++g) {
            auto b = std::make_unique<CBoard>();
            SetHandicap(*b, g % 11);
            for (int ply = 0; ply < plies; ++ply) {
                visit(*b);
                CSSTList600 moves;
                GenerateLegalMoves(*b, moves);
                // A position with no legal move (a mate) ends the game early.
                if (moves.m_nSize == 0) break;
                // Prefer captures and checks now and then, so that hands fill and kings get chased.
                int pick = static_cast<int>(m_Rng() % moves.m_nSize);
                for (int tries = 0; tries < 4 && !moves[pick].IsCapture(); ++tries) {
                    pick = static_cast<int>(m_Rng() % moves.m_nSize);
                }
                b->Move(moves[pick]);
                // The move is kept, not undone, so the next ply starts from the new position.
                b->CommitMoves();
            }
        }
    }

    template <typename F>
    void Placements(int count, F&& visit) {
        // Twenty non-pawn, non-king pieces here, plus 18 pawns added below and the two kings, make
        // the full set of forty. Every piece goes either onto the board or into a hand.
        static const int kKinds[] = {kRook,   kRook,   kBishop, kBishop, kGold,   kGold,   kGold,
                                     kGold,   kSilver, kSilver, kSilver, kSilver, kKnight, kKnight,
                                     kKnight, kKnight, kLance,  kLance,  kLance,  kLance};
        int made = 0;
        // Placements that SetupChecked refuses are thrown away and not counted, so the loop runs
        // until count positions are accepted.
        while (made < count) {
            auto b = std::make_unique<CBoard>();
            b->m_nKomaNum = 0;
            bool used[256] = {};
            // Appends one piece. Only board squares are marked used; pieces in hand take no
            // square.
            auto place = [&](int owner, int kind, int nari, int sq) {
                CKoma& k = b->m_Koma[b->m_nKomaNum++];
                k.m_nOwner = static_cast<uint8_t>(owner);
                k.m_nKind = static_cast<uint8_t>(kind);
                k.m_bNari = static_cast<uint8_t>(nari);
                k.m_nPos = static_cast<uint8_t>(sq);
                if (sq != kInHand) used[sq] = true;
            };
            // Side 0's king gets ranks 5 to 9 and side 1's king gets ranks 1 to 4.
            const int k0 = SquareIndex(1 + m_Rng() % 9, 5 + m_Rng() % 5);
            const int k1 = SquareIndex(1 + m_Rng() % 9, 1 + m_Rng() % 4);
            if (k0 == k1) continue;
            // Now and then side 0 plays without a king, as in a mate problem.
            if (m_Rng() % 6 != 0) place(0, kKing, 0, k0);
            place(1, kKing, 0, k1);
            std::vector<int> kinds(std::begin(kKinds), std::end(kKinds));
            for (int i = 0; i < 18; ++i) kinds.push_back(kPawn);
            bool pawnFile[2][9] = {};
            for (int kind : kinds) {
                const int owner = static_cast<int>(m_Rng() % 2);
                // Each piece goes into its owner's hand 45 percent of the time.
                if (m_Rng() % 100 < 45) {
                    place(owner, kind, 0, kInHand);
                    continue;
                }
                // Near the kings more often than not.
                const int around = m_Rng() % 2 ? k0 : k1;
                // The offset runs from -2 to +2 in both file and rank; 17 is the step from one
                // rank to the next. For example, a king on index k with draws 4 and 0 gives k + 2
                // - 34.
                int sq =
                    around + static_cast<int>(m_Rng() % 5) - 2 + 17 * (static_cast<int>(m_Rng() % 5) - 2);
                // A third of the time, or whenever the offset leaves the board, a uniform square
                // is used instead.
                if (m_Rng() % 3 == 0 || !IsBoardSquare(sq))
                    sq = SquareIndex(1 + m_Rng() % 9, 1 + m_Rng() % 9);
                // An occupied square sends the piece to the hand, so the piece count stays whole.
                if (used[sq]) {
                    place(owner, kind, 0, kInHand);
                    continue;
                }
                int nari = CanPromote(kind) && m_Rng() % 4 == 0 ? 1 : 0;
                // An unpromoted piece that IsDeadEnd rejects on that square is promoted instead,
                // so no piece is left unable to move.
                if (!nari && IsDeadEnd(owner, kind, sq)) nari = 1;
                if (kind == kPawn && !nari) {
                    // A second unpromoted pawn of the same owner on one file is promoted, so no
                    // file holds two.
                    if (pawnFile[owner][FileColumn(sq)]) nari = 1;
                    pawnFile[owner][FileColumn(sq)] = true;
                }
                place(owner, kind, nari, sq);
            }
            b->m_nSide = static_cast<int>(m_Rng() % 2);
            // The side to move is random, so either side may be in check, and SetupChecked decides
            // whether the position is accepted.
            if (b->SetupChecked() != 1) continue;
            visit(*b);
            ++made;
        }
    }

private:
    std::mt19937 m_Rng;
};

template <typename F>
void ForTestPositions(F&& visit) {
    COutputCapture quiet;  // refused random set-ups write their reasons
    // Games run before placements on the same generator, so changing the game count or length
    // changes every placement too.
    CPositionWalk walk(2024);
    // 22 games of up to 120 plies each, then 1500 accepted placements.
    walk.Games(22, 120, visit);
    walk.Placements(1500, visit);
}

// ---------------------------------------------------------------------------------------------

TEST(MoveGen, SearchGeneratorsHandOutExactlyTheLegalMovesThePolicyKeeps) {
    int positions = 0, inCheck = 0;
    ForTestPositions([&](CBoard& b) {
        ++positions;
        const std::vector<CSST> all = test::BruteLegalMoves(b);
        const std::vector<CSST> expected = PolicyReference(b);
        const auto want = Keys(expected);
        // The counting functions must agree with the sizes of the brute-force and policy sets.
        ASSERT_EQ(CountLegalMoves(b), static_cast<int>(all.size()));
        ASSERT_EQ(CountPolicyLegalMoves(b), static_cast<int>(expected.size()));
        CSSTList600 policy;
        GeneratePolicyLegalMoves(b, policy);
        // Both full generators must produce exactly the policy keys. Order is free, but any
        // duplicate or missing move fails.
        ASSERT_EQ(Keys(policy), want);
        CSSTList600 search;
        GenerateSearchMoves(b, search);
        ASSERT_EQ(Keys(search), want);

        // The staged generator with nothing to cut: every move once, the legal ones exactly the set.
        if (b.InCheck()) ++inCheck;
        // The staged generator may hand out moves that leave the own king attacked. Each move must
        // be new, valid in the position, and for drops must take the last hand piece of its kind;
        // only then is legality filtered here and compared.
        CSSTGen gen(b, OpenParam(b));
        std::vector<CSST> legal;
        std::set<Key> seen;
        for (const CSST& m : Drain(gen, b)) {
            ASSERT_TRUE(seen.insert(KeyOf(m)).second) << "handed out twice";
            CSST copy = m;
            ASSERT_TRUE(IsValidInPosition(b, copy));
            if (m.IsDrop()) {
                ASSERT_EQ(m.m_nSrcIndex, b.LastHandPiece(m.m_nSrcKind, b.m_nSide));
            }
            if (LeavesOwnKingSafe(b, m)) legal.push_back(m);
        }
        ASSERT_EQ(Keys(legal), want);
        // Once drained, the generator must be in its last phase.
        ASSERT_TRUE(gen.IsLastPhase());
    });
    // These lower bounds guard that the walk really exercises evasions and enough positions.
    EXPECT_GT(inCheck, 100) << "the positions should exercise check evasions";
    EXPECT_GT(positions, 3000);
}

TEST(MoveGen, GivesCheckAndNoEvasionAgreeWithMakingTheMove) {
    int discovered = 0, mates = 0;
    ForTestPositions([&](CBoard& b) {
        // KingSquare of the side not to move; discovered checks are tested against this square.
        const int oking = KingSquare(b, b.m_nSide ^ 1);
        for (const CSST& m : PolicyReference(b)) {
            bool disc = false;
            const bool check = IsOute(b, m, &disc);
            // IsOute predicts check without making the move, and the prediction must match making
            // it.
            ASSERT_EQ(check, ChecksAfterMaking(b, m));
            if (check) {
                const CUndoInfo u = b.SaveUndo();
                b.Move(m);
                // After a checking move, no legal reply for the defender means mate.
                const bool mated = !HasLegalMove(b);
                b.Undo(u, m);
                // NoEvasionAfter must match that mate exactly and must never be true for a move
                // that gives no check.
                ASSERT_EQ(NoEvasionAfter(b, m), mated);
                mates += mated;
            } else {
                ASSERT_FALSE(NoEvasionAfter(b, m));
            }
            if (!disc) continue;
            ++discovered;
            // A discovered check comes from a piece behind, not from the moved one.
            const CUndoInfo u = b.SaveUndo();
            b.Move(m);
            // After a discovered check, the moved piece's own attack entry on the king square must
            // not be a direct one.
            EXPECT_FALSE(IsDirectEntry(b.m_pKomaKiki[m.m_nSrcIndex][oking]));
            b.Undo(u, m);
        }
    });
    // These bounds make sure discovered checks and mates occurred often enough to count.
    EXPECT_GT(discovered, 10);
    EXPECT_GT(mates, 10);
}

TEST(MoveGen, MateAttackerGetsEveryCheckAndOnlyChecks) {
    ForTestPositions([&](CBoard& b) {
        // Positions where the mover is in check are skipped, and so are those where the opponent
        // has no king (the kingless placements).
        if (b.InCheck() || KingSquare(b, b.m_nSide ^ 1) < 0) return;
        std::vector<CSST> checks;
        for (const CSST& m : PolicyReference(b)) {
            if (ChecksAfterMaking(b, m)) checks.push_back(m);
        }
        CSSTGenParam p;
        p.m_eMode = GenMode::kTsumeOute;
        CSSTGen gen(b, p);
        std::vector<CSST> legal;
        // 32767 is a ceiling above any score, so the first move always passes the ordering check.
        int previous = 32767;
        for (const CSST& m : Drain(gen, b)) {
            // In this mode every move comes from phase 2, scores never rise, and each move either
            // checks or is illegal. The legal ones must be exactly the checking policy moves.
            ASSERT_EQ(m.m_nGenPhase, 2);
            ASSERT_LE(m.m_nScore, previous) << "sorted by the check-ordering score";
            previous = m.m_nScore;
            ASSERT_TRUE(ChecksAfterMaking(b, m) || !LeavesOwnKingSafe(b, m));
            if (LeavesOwnKingSafe(b, m)) legal.push_back(m);
        }
        ASSERT_EQ(Keys(legal), Keys(checks));
    });
}

TEST(MoveGen, MateDefenderCountsItsEvasionsBeforeHandingThemOut) {
    int positions = 0;
    ForTestPositions([&](CBoard& b) {
        // Only positions where the side to move is in check are used.
        if (!b.InCheck()) return;
        ++positions;
        const auto want = Keys(PolicyReference(b));
        CSSTGenParam p;
        p.m_eMode = GenMode::kTsumeUke;
        p.m_bInCheck = true;
        CSSTGen gen(b, p);
        // EvasionCount is read before the first Next and must already equal the number of legal
        // replies.
        ASSERT_EQ(gen.EvasionCount(), static_cast<int>(want.size()));
        ASSERT_EQ(Keys(Drain(gen, b)), want);
        // Deep in the mate search only supported interpositions are tried; the rest still come.
        p.m_nPly = 6;
        CSSTGen deep(b, p);
        const auto some = Keys(Drain(deep, b));
        // std::includes needs both ranges sorted, which Keys provides. The deep generator may hand
        // out fewer moves, but never one outside the full set, and its count must match what it
        // hands out.
        ASSERT_TRUE(std::includes(want.begin(), want.end(), some.begin(), some.end()));
        ASSERT_EQ(deep.EvasionCount(), static_cast<int>(some.size()));
    });
    EXPECT_GT(positions, 100);
}

TEST(MoveGen, CraftedChecksAndPinsMatchTheReference) {
    // Each case names the side to move; the first case has side 1 moving.
    struct Case {
        const char* what;
        const char* tokens;
        int side;
    } cases[] = {
        {"triple check: lance, silver and bishop; no step along either line",
         "-OU23 +KY24 +GI34 +KA14 +OU98 -FU00", 1},
        {"double check by rook and knight", "+OU59 -OU51 -HI55 -KE48 +KI00 +FU00", 0},
        {"check with the interposer pinned by a bishop", "+OU59 -OU51 -HI52 +KI48 -KA26 +FU00 +KI00", 0},
        {"mated: no move at all", "+OU19 -KI18 -KI28 -OU51 +HI00", 0},
        {"horse check from a neighbour", "+OU59 -OU51 -UM48 +KI00", 0},
        {"pinned rook slides along its pin", "+OU59 -OU51 +HI57 -HI53 -KA00", 0},
    };
    // Each case checks the full legal generator against brute force, the search generator against
    // the policy, and HasLegalMove against the list size.
    for (const Case& c : cases) {
        CBoard b;
        ASSERT_EQ(test::SetupFromTokens(b, c.tokens, c.side), 1) << c.what;
        CSSTList600 legal;
        GenerateLegalMoves(b, legal);
        EXPECT_EQ(Keys(legal), Keys(test::BruteLegalMoves(b))) << c.what;
        CSSTList600 search;
        GenerateSearchMoves(b, search);
        EXPECT_EQ(Keys(search), Keys(PolicyReference(b))) << c.what;
        EXPECT_EQ(HasLegalMove(b), legal.m_nSize > 0) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------

// Side 1's king on 1一 walled in by its own lance and knight; a pawn on 1二 backed by the gold on
// 2三 would mate. Backed by a knight on 2四 instead, the king has 2二: a fine check.
constexpr const char* kPawnMate = "+OU59 -OU11 -KY21 -KE22 +KI23 +FU00 +GI00";
constexpr const char* kPawnCheck = "+OU59 -OU11 -KY21 +KE24 +FU00 +GI00 -KE00";

// The pawn drop that mates must be seen as uchifuzume, and IsOute must not report it as a check.
TEST(MoveGen, PawnDropMateIsNeverOffered) {
    CBoard b;
    ASSERT_EQ(test::SetupFromTokens(b, kPawnMate), 1);
    const CSST mate = test::MakeDrop(b, kPawn, Sq(1, 2));
    EXPECT_TRUE(IsUchifuzume(b, mate));
    EXPECT_FALSE(IsOute(b, mate));

    // Every way a move reaches the search: drop generators, killers and counter-moves.
    auto hasMate = [&](const auto& moves) {
        return std::any_of(moves.begin(), moves.end(),
                           [&](const CSST& m) { return KeyOf(m) == KeyOf(mate); });
    };
    // Every drop and move generator appends into one list. The non-empty size shows they ran,
    // while the mate drop must be in none of them.
    CSSTList600 list;
    GenDropsOn(b, Sq(1, 2), list);
    GenCheckDrops(b, list);
    GenAllDrops(b, list, false);
    GenAllMoves(b, list);
    EXPECT_FALSE(hasMate(list));
    EXPECT_GT(list.m_nSize, 0);

    // The mate is injected both as a killer and as the first counter-move; the staged generator
    // must still filter it out.
    CSSTKillerMoves killers;
    killers.AddUniq(mate);
    CSSTGenParam p = OpenParam(b);
    p.m_pKillers = &killers;
    p.m_nCounterMove[0] = CCacheSSTCell::Pack(mate, 0).Packed();
    CSSTGen gen(b, p);
    EXPECT_FALSE(hasMate(Drain(gen, b)));

    // Not a mate: offered, and it checks.
    CBoard c;
    ASSERT_EQ(test::SetupFromTokens(c, kPawnCheck), 1);
    const CSST check = test::MakeDrop(c, kPawn, Sq(1, 2));
    EXPECT_FALSE(IsUchifuzume(c, check));
    EXPECT_TRUE(IsOute(c, check));
    CSSTList600 drops;
    GenCheckDrops(c, drops);
    EXPECT_TRUE(
        std::any_of(drops.begin(), drops.end(), [&](const CSST& m) { return KeyOf(m) == KeyOf(check); }));
}

// Each case gives the promotion flags GenPieceMoves offers for one piece to one square, in
// generation order. The piece is named by the board entry at its source square.
TEST(MoveGen, PromotionPolicyOffersTheChoicesInOrder) {
    CBoard b;
    ASSERT_EQ(test::SetupFromTokens(b, "+OU59 -OU51 +HI84 +FU24 +KY93 +KE35 +GI74 +KE17 +KA77 -FU00"), 1);
    struct Case {
        const char* what;
        int from, to;
        std::vector<int> promote;  // the promotion flags offered, in order
    } cases[] = {
        {"rook into the zone promotes only", Sq(8, 4), Sq(8, 3), {1}},
        {"rook outside the zone", Sq(8, 4), Sq(8, 5), {0}},
        {"pawn into the zone promotes only", Sq(2, 4), Sq(2, 3), {1}},
        {"lance to the second rank promotes only", Sq(9, 3), Sq(9, 2), {1}},
        {"lance to the last rank promotes only", Sq(9, 3), Sq(9, 1), {1}},
        {"knight to the third rank may do either", Sq(3, 5), Sq(2, 3), {0, 1}},
        {"silver entering the zone, unpromoted first", Sq(7, 4), Sq(7, 3), {0, 1}},
        {"silver staying outside the zone", Sq(7, 4), Sq(6, 5), {0}},
        {"bishop from outside into the zone", Sq(7, 7), Sq(3, 3), {1}},
        {"knight outside the zone", Sq(1, 7), Sq(2, 5), {0}},
    };
    for (const Case& c : cases) {
        CSSTList600 list;
        GenPieceMoves(b, b.m_Board[c.from], list);
        std::vector<int> got;
        for (const CSST& m : list) {
            if (m.m_nAfterPos == c.to) got.push_back(m.m_bAfterNari);
        }
        EXPECT_EQ(got, c.promote) << c.what;
    }
}

// At ply 3 with 60 rest points, every move must be unique and its phase must never go back. Each
// move costs at least 15 deduct points. After exhaustion, Next keeps returning the invalid record.
TEST(MoveGen, NormalGeneratorHandsOutEachMoveOnceThenTheInvalidRecord) {
    auto b = std::make_unique<CBoard>();
    SetHandicap(*b, 0);
    CSSTGenParam p;
    p.m_nPly = 3;
    p.m_nRestPoint = 60;
    CSSTGen gen(*b, p);
    const std::vector<CSST> moves = Drain(gen, *b);
    std::set<Key> seen;
    int previousPhase = -1;
    for (const CSST& m : moves) {
        EXPECT_TRUE(seen.insert(KeyOf(m)).second);
        EXPECT_GE(m.m_nGenPhase, previousPhase) << "phases advance";
        previousPhase = m.m_nGenPhase;
        EXPECT_GE(m.m_nDeductPoint, 15);
    }
    EXPECT_FALSE(moves.empty());
    EXPECT_TRUE(gen.IsLastPhase());
    EXPECT_FALSE(gen.Next(b.get()).IsValid());
    EXPECT_FALSE(gen.Next(b.get()).IsValid());
}

// The hash move is the pawn drop and is repeated as a killer. One killer cannot be played and is
// skipped. The promoted silver step is a killer, and its unpromoted twin must still come later.
TEST(MoveGen, HashMoveAndKillersComeFirstAndAreNotRepeated) {
    CBoard b;
    ASSERT_EQ(test::SetupFromTokens(b, "+OU59 -OU51 +GI44 +HI28 +FU27 -FU23 -KI41 +FU00"), 1);
    const CSST silverUp = test::MakeMove(b, Sq(4, 4), Sq(4, 3), false);
    const CSST silverUpNari = test::MakeMove(b, Sq(4, 4), Sq(4, 3), true);
    const CSST pawnDrop = test::MakeDrop(b, kPawn, Sq(5, 5));

    CCacheCell cell;
    // The cell is keyed on this board's hash, its hand pack and its side to move, so the generator
    // accepts the stored pawn drop as its hash move.
    cell.Set(b.m_nHash, b.m_nMochigomaPack, 0, -10, 10, b.m_nSide, kCacheNormal, 30, 1, false, pawnDrop);
    CSSTKillerMoves killers;
    killers.AddUniq(
        test::MakeMove(b, Sq(2, 8), Sq(2, 3), true));  // the pawn on 2七 blocks the rook: impossible
    killers.AddUniq(pawnDrop);                         // equal to the hash move
    killers.AddUniq(silverUpNari);
    CSSTGenParam p;
    p.m_nPly = 3;
    p.m_nRestPoint = 60;
    p.m_pCacheCell = &cell;
    p.m_pKillers = &killers;
    CSSTGen gen(b, p);

    COutputCapture capture;
    const std::vector<CSST> moves = Drain(gen, b);
    ASSERT_GE(moves.size(), 3u);
    // The hash move comes first, in phase 0, with no score and 15 deduct points. The valid killer
    // follows in phase 1 with score 120 and 25 deduct points.
    EXPECT_EQ(KeyOf(moves[0]), KeyOf(pawnDrop));
    EXPECT_EQ(moves[0].m_nGenPhase, 0);
    EXPECT_EQ(moves[0].m_nScore, kNoScore);
    EXPECT_EQ(moves[0].m_nDeductPoint, 15);  // quiet, off the PV at ply 3
    EXPECT_EQ(KeyOf(moves[1]), KeyOf(silverUpNari));
    EXPECT_EQ(moves[1].m_nGenPhase, 1);
    EXPECT_EQ(moves[1].m_nScore, 120);
    EXPECT_EQ(moves[1].m_nDeductPoint, 25);
    EXPECT_EQ(moves[2].m_nGenPhase > 1, true) << "the impossible killer was skipped";
    // The unpromoted silver move comes once from a later phase; the promoted one never again.
    EXPECT_EQ(
        std::count_if(moves.begin(), moves.end(), [&](const CSST& m) { return KeyOf(m) == KeyOf(silverUp); }),
        1);
    EXPECT_EQ(std::count_if(moves.begin(), moves.end(),
                            [&](const CSST& m) { return KeyOf(m) == KeyOf(silverUpNari); }),
              1);
    EXPECT_EQ(
        std::count_if(moves.begin(), moves.end(), [&](const CSST& m) { return KeyOf(m) == KeyOf(pawnDrop); }),
        1);
    EXPECT_EQ(capture.Text(), "") << "an impossible killer is skipped silently";
}

// The hash move is built on a board whose silver sits on 4六. Here 4六 is empty, so the generator
// must report the move and go past phase 0.
TEST(MoveGen, HashMoveThatDoesNotFitIsReportedAndSkipped) {
    CBoard b;
    ASSERT_EQ(test::SetupFromTokens(b, "+OU59 -OU51 +GI44 -FU00"), 1);
    CBoard other;
    ASSERT_EQ(test::SetupFromTokens(other, "+OU59 -OU51 +GI46 -FU00"), 1);
    CCacheCell cell;
    cell.Set(b.m_nHash, b.m_nMochigomaPack, 0, -10, 10, 0, kCacheNormal, 30, 1, false,
             test::MakeMove(other, Sq(4, 6), Sq(4, 5), false));
    CSSTGenParam p = OpenParam(b);
    p.m_pCacheCell = &cell;
    CSSTGen gen(b, p);
    COutputCapture capture;
    const CSST first = gen.Next(&b);
    EXPECT_NE(first.m_nGenPhase, 0);
    // The report text printed by the generator is matched here.
    EXPECT_TRUE(capture.Contains("CSSTGen::GenCache() で指し手生成エラー"));
}

TEST(MoveGen, HashMoveDeductPoints) {
    CBoard b;
    // Side 0 to move; side 1's silver just took on 5五 and can be taken back safely.
    ASSERT_EQ(test::SetupFromTokens(b, "+OU59 -OU51 +KI56 -GI55 +HI28 -FU00"), 1);
    // The last move is built as a side-1 move from 4四 onto 5五, by overwriting the owner and source
    // of a dummy move.
    CSST last = test::MakeMove(b, Sq(5, 5), Sq(5, 5), false);  // only the piece and square matter
    last.m_nSrcOwner = 1;
    last.m_nSrcPos = Sq(4, 4);
    const CSST recapture = test::MakeMove(b, Sq(5, 6), Sq(5, 5), false);
    const CSST quiet = test::MakeMove(b, Sq(2, 8), Sq(2, 7), false);
    const CSST check = test::MakeMove(b, Sq(2, 8), Sq(2, 1), true);
    struct Case {
        const char* what;
        CSST move;
        bool pv, threat;
        int ply, level, expect;
    } cases[] = {
        {"quiet off the PV", quiet, false, false, 5, 0, 15},
        {"quiet off the PV at ply 0", quiet, false, false, 0, 0, 13},
        {"quiet on the PV at ply 0", quiet, true, false, 0, 0, 5},
        {"quiet on the PV deep", quiet, true, false, 9, 0, 14},
        {"safe recapture", recapture, false, false, 5, 0, 13},
        {"check", check, false, false, 5, 0, 11},
        {"check under threat", check, false, true, 5, 0, 9},
        {"weak level keeps the full cost", check, true, false, 0, 2, 15},
    };
    // Each case stores its move as the hash move, so the first Next returns it with the deduct
    // points the case's flags, ply and level give.
    for (const Case& c : cases) {
        CCacheCell cell;
        cell.Set(b.m_nHash, b.m_nMochigomaPack, 0, -10, 10, 0, kCacheNormal, 30, 1, false, c.move);
        CSSTGenParam p;
        p.m_nPly = c.ply;
        p.m_nRestPoint = 60;
        p.m_bPV = c.pv;
        p.m_bThreat = c.threat;
        p.m_nLevel = c.level;
        p.m_pLastSST = &last;
        p.m_pCacheCell = &cell;
        CSSTGen gen(b, p);
        const CSST m = gen.Next(&b);
        EXPECT_EQ(KeyOf(m), KeyOf(c.move)) << c.what;
        EXPECT_EQ(m.m_nDeductPoint, c.expect) << c.what;
    }
}

// Expected values are written as the sums the threshold is made of; kNoCut means no move is cut.
TEST(MoveGen, CutThresholdFollowsPlyDepthAndFlags) {
    struct Case {
        const char* what;
        bool pv, firstRoot, threat;
        int ply, rest, ext, progress, expect;
    } cases[] = {
        {"PV at ply 5 cuts nothing", true, false, false, 5, 0, 0, 100, CSSTGen::kNoCut},
        {"PV at ply 8", true, false, false, 8, 0, 0, 0, 10 - 40 - 40},
        {"PV at ply 12, deep enough to cut nothing", true, false, false, 12, 45, 0, 0, CSSTGen::kNoCut},
        {"ordinary at ply 1", false, false, false, 1, 0, 0, 0, CSSTGen::kNoCut},
        {"ordinary at ply 2", false, false, false, 2, 10, 0, 180, 12 - 20},
        {"ordinary at ply 3", false, false, false, 3, 10, 0, 0, 12 - 40},
        {"ordinary, extensions spent", false, false, false, 3, 10, 25, 180, 40 + 5},
        {"ordinary, far past the horizon", false, false, false, 3, -200, 0, 180, 80},
        {"ordinary, much depth left", false, false, false, 3, 100, 0, 0, CSSTGen::kNoCut},
        {"below the first root move at ply 3", false, true, false, 3, 0, 0, 0, 10 - 20 - 40},
        {"below the first root move at ply 2", false, true, false, 2, 0, 0, 0, CSSTGen::kNoCut},
        {"threat", false, false, true, 4, 0, 0, 0, 10 - 40},
        {"threat on the PV", true, false, true, 9, 0, 0, 0, CSSTGen::kNoCut},
    };
    auto b = std::make_unique<CBoard>();
    SetHandicap(*b, 0);
    for (const Case& c : cases) {
        b->m_nProgress = c.progress;
        CSSTGenParam p;
        p.m_bPV = c.pv;
        p.m_bFirstRootMove = c.firstRoot;
        p.m_bThreat = c.threat;
        p.m_nPly = c.ply;
        p.m_nRestPoint = c.rest;
        p.m_nExtPoint = c.ext;
        p.m_nExtUnit = 15;
        // The progress value is set on the board before each generator is built, since the
        // threshold is read from board and parameters together.
        CSSTGen gen(*b, p);
        EXPECT_EQ(gen.CutScore(), c.expect) << c.what;
    }
    CSSTGenParam p;
    p.m_nPly = 3;
    CSSTGen gen(*b, p);
    const int before = gen.CutScore();
    // A second SetThreat must not lower the threshold again.
    gen.SetThreat();
    gen.SetThreat();
    EXPECT_EQ(gen.CutScore(), before - 20) << "lowered once";
}

// With the king in check at ply 1, every reply comes from phase 104 and together the replies are
// exactly the policy set.
TEST(MoveGen, EvasionStepperGivesTheLegalRepliesUnderItsPhaseCode) {
    CBoard b;
    // Rook check down the file; a pinned gold, an interposing silver, drops, king steps.
    ASSERT_EQ(test::SetupFromTokens(b, "+OU59 -OU51 -HI52 +KI48 -KA26 +GI66 +FU00 +KI00"), 1);
    ASSERT_TRUE(b.InCheck());
    CSSTGenParam p;
    p.m_bInCheck = true;
    p.m_nPly = 1;
    p.m_nRestPoint = 30;
    CSSTGen gen(b, p);
    const std::vector<CSST> moves = Drain(gen, b);
    for (const CSST& m : moves) EXPECT_EQ(m.m_nGenPhase, 104);
    EXPECT_EQ(Keys(moves), Keys(PolicyReference(b)));
    EXPECT_TRUE(gen.IsLastPhase());
}

TEST(MoveGen, StoredListIsHandedOutAfterTheHashMoveAndAFailureFallsBack) {
    CBoard b;
    ASSERT_EQ(test::SetupFromTokens(b, "+OU59 -OU51 -HI52 +GI66 +FU00 +KI00"), 1);
    CSSTList600 evasions;
    // The first three evasions are stored and the store returns their start and count, which the
    // parameters then point at.
    GenEvasions(b, evasions, false);
    ASSERT_GE(evasions.m_nSize, 3);
    CSSTList600 stored;
    for (int i = 0; i < 3; ++i) stored.Add(evasions[i]);
    CCacheSST store;
    ASSERT_TRUE(store.Init(4096));
    uint32_t start = 0;
    int count = 0;
    ASSERT_TRUE(store.Append(stored, start, count));

    CSSTGenParam p;
    p.m_bInCheck = true;
    p.m_nRestPoint = 30;
    p.m_pCacheSST = &store;
    p.m_nListStart = start;
    p.m_nListCount = count;
    CSSTGen gen(b, p);
    const std::vector<CSST> moves = Drain(gen, b);
    EXPECT_EQ(Keys(moves), Keys(stored));
    // Stored moves come out in phase 201, and only those.
    for (const CSST& m : moves) EXPECT_EQ(m.m_nGenPhase, 201);

    COutputCapture capture;
    // A start past the stored entries makes the generator report an error and fall back to
    // generating every evasion itself.
    p.m_nListStart = start + 100;  // beyond what the store handed out
    CSSTGen broken(b, p);
    EXPECT_EQ(Keys(Drain(broken, b)), Keys(evasions));
    EXPECT_TRUE(capture.Contains("CSSTGen::GenSSTList() で指し手生成エラー"));
}

// The first counter-move was built on another board and has no piece on its source square here. It
// must be dropped, and the second counter-move then comes first, in phase 6.
TEST(MoveGen, CounterMovesAreCheckedBeforeTheyAreOffered) {
    CBoard b;
    ASSERT_EQ(test::SetupFromTokens(b, "+OU59 -OU51 +GI44 +HI28 -FU00"), 1);
    const CSST good = test::MakeMove(b, Sq(2, 8), Sq(2, 4), false);
    CBoard other;
    ASSERT_EQ(test::SetupFromTokens(other, "+OU59 -OU51 +GI46 +HI28 -FU00"), 1);
    const CSST stale = test::MakeMove(other, Sq(4, 6), Sq(4, 5), false);  // no silver on 4六 here
    CSSTGenParam p = OpenParam(b);
    p.m_nPly = 3;
    p.m_nCounterMove[0] = CCacheSSTCell::Pack(stale, 3).Packed();
    p.m_nCounterMove[1] = CCacheSSTCell::Pack(good, 3).Packed();
    CSSTGen gen(b, p);
    const std::vector<CSST> moves = Drain(gen, b);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(KeyOf(moves[0]), KeyOf(good));
    EXPECT_EQ(moves[0].m_nGenPhase, 6);
}

TEST(MoveGen, ValidInPositionTestsStoredMoves) {
    CBoard b;
    ASSERT_EQ(test::SetupFromTokens(b, "+OU59 -OU51 +GI44 +HI28 +KE37 -KI42 -FU24 +FU00 +FU00 -GI00"), 1);
    CBoard other;
    ASSERT_EQ(test::SetupFromTokens(other, "+OU59 -OU51 +GI44 +HI28 +KE37 -KI43 -FU24 +FU00 +FU00 -GI00"), 1);
    struct Case {
        const char* what;
        CSST move;
        bool valid;
    } cases[] = {
        {"plain move", test::MakeMove(b, Sq(4, 4), Sq(4, 3), false), true},
        {"capture recorded", test::MakeMove(b, Sq(2, 8), Sq(2, 4), false), true},
        {"capture of a piece that has gone", test::MakeMove(other, Sq(4, 4), Sq(4, 3), true), false},
        {"rook through a piece", test::MakeMove(b, Sq(2, 8), Sq(2, 3), false), false},
        {"silver promoting from outside the zone", test::MakeMove(b, Sq(4, 4), Sq(5, 5), true), false},
        {"knight jump", test::MakeMove(b, Sq(3, 7), Sq(4, 5), false), true},
        {"king step", test::MakeMove(b, Sq(5, 9), Sq(5, 8), false), true},
        {"pawn drop", test::MakeDrop(b, kPawn, Sq(5, 5)), true},
        {"pass", CSST::Pass(0), true},
        {"the other side's move", test::MakeMove(b, Sq(4, 2), Sq(4, 3), false), false},
    };
    // IsValidInPosition takes a non-const move because it may rewrite it, so each case checks a
    // copy.
    for (const Case& c : cases) {
        CSST m = c.move;
        EXPECT_EQ(IsValidInPosition(b, m), c.valid) << c.what;
    }
    // A stored capture naming another KomaID of the same piece is brought up to date.
    CSST take = test::MakeMove(b, Sq(2, 8), Sq(2, 4), false);
    const int pawnId = take.m_nGetIndex;
    // Swaps the captured piece's index between 38 and 39, so the stored capture names a different
    // index than the board holds.
    take.m_nGetIndex = static_cast<uint8_t>(pawnId == 39 ? 38 : 39);
    EXPECT_TRUE(IsValidInPosition(b, take));
    EXPECT_EQ(take.m_nGetIndex, pawnId);
    // A drop takes the last piece of its kind in hand.
    CSST drop = test::MakeDrop(b, kPawn, Sq(5, 5));
    // Side 0 holds two pawns in hand here, so the first list entry differs from the last hand
    // piece.
    const int other0 = b.m_nMochigomaList[0][kPawn][0];
    drop.m_nSrcIndex = static_cast<uint8_t>(other0);
    EXPECT_TRUE(IsValidInPosition(b, drop));
    EXPECT_EQ(drop.m_nSrcIndex, b.LastHandPiece(kPawn, 0));
}

// Set is true only on the first insert. A promoted move and its plain twin are kept apart, and a
// pass is a member like any other move.
TEST(MoveGen, HandedOutSetKeepsPromotionsApartAndReportsOverflow) {
    CBoard b;
    ASSERT_EQ(test::SetupFromTokens(b, "+OU59 -OU51 +GI44 -FU00"), 1);
    const CSST plain = test::MakeMove(b, Sq(4, 4), Sq(4, 3), false);
    const CSST nari = test::MakeMove(b, Sq(4, 4), Sq(4, 3), true);
    CSSTUniq uniq;
    EXPECT_TRUE(uniq.Set(plain));
    EXPECT_FALSE(uniq.Set(plain));
    EXPECT_FALSE(uniq.isSet(nari));
    EXPECT_TRUE(uniq.Set(nari));
    EXPECT_FALSE(uniq.isSet(CSST::Pass(0)));
    EXPECT_TRUE(uniq.Set(CSST::Pass(0)));
    EXPECT_TRUE(uniq.isSet(CSST::Pass(0)));

    COutputCapture capture;
    CSST bad = plain;
    // Destination 250 lies outside the set's range: both isSet and Set must refuse it and print an
    // overflow report.
    bad.m_nAfterPos = 250;
    EXPECT_FALSE(uniq.isSet(bad));
    EXPECT_TRUE(capture.Contains("CSSTUniq::isSet() オーバーフロー!!"));
    EXPECT_FALSE(uniq.Set(bad));
    EXPECT_TRUE(capture.Contains("CSSTUniq::Set() オーバーフロー!!"));
}

}  // namespace
}  // namespace marovan
