#include "board/mate1.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "board/legalmoves.h"
#include "board/notation.h"
#include "support/board_fixture.h"
#include "support/brute_moves.h"
#include "support/random_position.h"

namespace marovan {
namespace {

using test::Sq;

// Whether the move mates: the defender is in check and has no legal reply (slow reference).
bool MatesByBruteForce(CBoard& b, const CSST& m) {
    const int s = m.m_nSrcOwner;
    const CUndoInfo saved = b.SaveUndo();
    bool mate = false;
    if (b.Move(m) == 0 && b.Oute(s ^ 1) == 0 && b.Oute(s) != 0) mate = test::BruteLegalMoves(b).empty();
    b.Undo(saved, m);
    return mate;
}

TEST(Tsume1, CoverMasksMatchTheBoardsOwnAttacks) {
    // Every piece of either side on every square next to an empty 5五: the squares round 5五 that the
    // board's attack maps give it, and whether it reaches 5五, must be its mask.
    const int center = Sq(5, 5);
    for (int side = 0; side < 2; ++side) {
        for (int cls = 1; cls < 16; ++cls) {
            if (cls == 8 || cls == 11) continue;  // a promoted king or gold does not exist
            for (int i = 0; i < 8; ++i) {
                const int sq = center + (side == 0 ? kTsume1Neighbour[i] : -kTsume1Neighbour[i]);
                auto b = std::make_unique<CBoard>();
                b->m_nKomaNum = 3;
                b->m_Koma[0] = CKoma{kKing, 0, static_cast<uint8_t>(Sq(8, 9)), 0};
                b->m_Koma[1] = CKoma{kKing, 1, static_cast<uint8_t>(Sq(2, 1)), 0};
                b->m_Koma[2] = CKoma{static_cast<uint8_t>(cls & 7), static_cast<uint8_t>(side),
                                     static_cast<uint8_t>(sq), static_cast<uint8_t>(cls >= 8)};
                ASSERT_EQ(b->Setup(), 1);
                int id = -1;
                for (int k = 0; k < b->m_nKomaNum; ++k) {
                    if (b->m_Koma[k].m_nKind != kKing) id = k;
                }
                uint16_t expected = 0;
                for (int j = 0; j < 8; ++j) {
                    const int n = center + (side == 0 ? kTsume1Neighbour[j] : -kTsume1Neighbour[j]);
                    if (b->m_pKomaKiki[id][n] != 0) expected |= static_cast<uint16_t>(1u << j);
                }
                if (b->m_pKomaKiki[id][center] != 0) {
                    expected |= kTsume1CheckBit;
                } else {
                    expected = 0;  // a piece that cannot check from there is never tried
                }
                EXPECT_EQ(Tsume1CoverMask(cls, i), expected)
                    << "side " << side << " class " << cls << " square " << i;
            }
        }
    }
}

TEST(Tsume1, GoldDropWithoutSlidingSupportIsAnsweredFromTheMasks) {
    auto b = std::make_unique<CBoard>();
    ASSERT_EQ(test::SetupFromTokens(*b, "+OU59 -OU51 -KE41 -KE61 +FU53 +KI00"), 1);
    CSST m;
    Tsume1Proof proof;
    ASSERT_EQ(Tsume1(*b, 0, m, &proof), 1);
    EXPECT_EQ(GetCSA(m), "+0052KI");
    // Known from the attack maps and the masks, without making the drop.
    EXPECT_EQ(proof, Tsume1Proof::kPattern);
    EXPECT_TRUE(MatesByBruteForce(*b, m));
}

struct MateCase {
    const char* what;
    const char* tokens;
    int toMove;
    int attacker;
    const char* answer;  // nullptr: no answer
    Tsume1Proof proof;
};

TEST(Tsume1, ShapesOfMateAndWhatIsNotMate) {
    const MateCase cases[] = {
        {"head gold", "+OU59 -OU51 +FU53 +KI00", 0, 0, "+0052KI", Tsume1Proof::kPattern},
        {"gold without support", "+OU59 -OU51 +KI00", 0, 0, nullptr, Tsume1Proof::kNone},
        {"the square is defended", "+OU59 -OU51 +FU53 +KI00 -KI61", 0, 0, nullptr, Tsume1Proof::kNone},
        {"lance drop", "+OU59 -OU11 -KE21 -GI22 +FU13 +KY00", 0, 0, "+0012KY", Tsume1Proof::kPattern},
        {"knight drop", "+OU59 -OU11 -KE21 -FU12 -KA22 +KE00", 0, 0, "+0023KE", Tsume1Proof::kPattern},
        {"knight move", "+OU59 -OU11 -KE21 -FU12 -KA22 +KE35", 0, 0, "+3523KE", Tsume1Proof::kSearch},
        {"pawn push promotes", "+OU59 -OU51 +FU53 +KI43", 0, 0, "+5352TO", Tsume1Proof::kSearch},
        {"push onto the back rank promotes", "+OU59 -OU51 -KE41 -KE61 +GI43 +KE44", 0, 0, "+4352NG",
         Tsume1Proof::kSearch},
        // The rook on rank 2 holds 4二 and 6二; the gold drop cuts its line and is tried on the board.
        {"drop across the supporting line", "+OU59 -OU51 +HI92 +KI00", 0, 0, "+0052KI", Tsume1Proof::kSearch},
        // The same with a silver: the cut line frees 4二, so it is no mate.
        {"a cut line frees a square", "+OU59 -OU51 +HI92 +GI00", 0, 0, nullptr, Tsume1Proof::kNone},
        {"a pawn drop never mates", "+OU59 -OU11 -KY21 -KE22 +KI23 +FU00", 0, 0, nullptr, Tsume1Proof::kNone},
        {"side 1 attacks", "-OU51 +OU59 +KE49 +KE69 -FU57 -KI00", 1, 1, "-0058KI", Tsume1Proof::kPattern},
        {"asked for the side not to move", "+OU59 -OU51 -KE41 -KE61 +FU53 +KI00", 1, 0, "+0052KI",
         Tsume1Proof::kPattern},
        // In check, a drop that leaves the own king attacked is no answer.
        {"own king in check", "+OU59 -OU51 -KE41 -KE61 +FU53 +KI00 -HI19", 0, 0, nullptr, Tsume1Proof::kNone},
    };
    for (const MateCase& c : cases) {
        auto b = std::make_unique<CBoard>();
        ASSERT_EQ(test::SetupFromTokens(*b, c.tokens, c.toMove), 1) << c.what;
        const uint64_t hash = b->m_nHash;
        CSST m;
        Tsume1Proof proof;
        const int found = Tsume1(*b, c.attacker, m, &proof);
        EXPECT_EQ(b->m_nHash, hash) << c.what;
        EXPECT_EQ(b->m_nSide, c.toMove) << c.what;
        if (c.answer == nullptr) {
            EXPECT_EQ(found, 0) << c.what << ": " << GetCSA(m);
            EXPECT_FALSE(m.IsValid()) << c.what;
            continue;
        }
        ASSERT_EQ(found, 1) << c.what;
        EXPECT_EQ(GetCSA(m), c.answer) << c.what;
        EXPECT_EQ(proof, c.proof) << c.what;
    }
}

// The shapes the test covers, told from the board and the move without the test's masks.
enum Shape { kNoShape, kContactDrop, kKnightDrop, kKnightMove, kPawnPush, kBackRank, kShapeNum };

Shape ShapeOf(const CBoard& b, const CSST& m) {
    const int s = m.m_nSrcOwner, t = s ^ 1;
    const int kp = b.King(t)->m_nPos;
    const int to = m.m_nAfterPos;
    const int front = kp - DirOffset(1, s);
    // Squares the king could not go to before the move.
    bool allBlocked = true;
    bool blocked[256] = {};
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int n = kp + 17 * dy + dx;
            if (n == kp) continue;
            blocked[n] = b.m_Board[n] == kOffBoard ||
                         (b.m_Board[n] != kEmpty && CodeOwner(b.m_BoardInfo[n]) == t) || b.m_pKiki[s][n] != 0;
            allBlocked &= blocked[n];
        }
    }
    const bool adjacent =
        std::abs(SquareX(to) - SquareX(kp)) <= 1 && std::abs(SquareY(to) - SquareY(kp)) <= 1;
    const bool knightSquare = to == kp - DirOffset(8, s) || to == kp - DirOffset(9, s);
    if (m.IsDrop()) {
        if (m.m_nSrcKind == kKnight)
            return allBlocked && knightSquare && b.m_pKiki[t][to] == 0 ? kKnightDrop : kNoShape;
        if (m.m_nSrcKind == kPawn || !adjacent) return kNoShape;
        return b.m_pKiki[s][to] != 0 && b.m_pKiki[t][to] == 1 ? kContactDrop : kNoShape;
    }
    const CKoma& k = b.m_Koma[m.m_nSrcIndex];
    if (k.m_nKind == kKnight && !k.m_bNari && !m.m_bAfterNari && allBlocked && knightSquare &&
        b.m_pKiki[t][to] == 0) {
        return kKnightMove;
    }
    if (to != front) return kNoShape;
    const bool emptyOrDefender = b.m_Board[front] == kEmpty || CodeOwner(b.m_BoardInfo[front]) == t;
    if (k.m_nKind == kPawn && !k.m_bNari && m.m_nSrcPos == front - DirOffset(1, s) && emptyOrDefender &&
        b.m_pKiki[s][front] >= 2 && b.m_pKiki[t][front] == 1 && (m.m_bAfterNari != 0) == InZone(s, front)) {
        // The pushed piece's own steps from the square in front, through the king's square.
        const int cls = m.m_bAfterNari ? MoveClass(1, kPawn) : MoveClass(0, kPawn);
        bool covered = true;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int n = kp + 17 * dy + dx;
                if (n == kp || blocked[n]) continue;
                bool hit = false;
                for (int d = 0; d < kDirectionNum; ++d) {
                    if (kMovePower[cls][d] == 0) continue;
                    const int step = DirOffset(d, s);
                    hit |= front + step == n || (kMovePower[cls][d] == 2 && front + 2 * step == n);
                }
                covered &= hit;
            }
        }
        if (covered) return kPawnPush;
    }
    if (FarRow(s, kp) == 0 && emptyOrDefender && b.m_pKiki[s][front] == 2 && b.m_pKiki[t][front] == 1 &&
        k.m_nKind != kKing) {
        const uint8_t kiki = b.m_pKomaKiki[m.m_nSrcIndex][front];
        const bool promote = !k.m_bNari && CanPromote(k.m_nKind);
        if (kiki != 0 && kiki < 128 && (m.m_bAfterNari != 0) == promote) return kBackRank;
    }
    return kNoShape;
}

struct CrossCheck {
    int found[kShapeNum] = {};
    int answers = 0, fastAnswers = 0;

    // The test's answer must be a legal mate; any mate of a covered shape must be answered.
    void Position(CBoard& b, const char* what) {
        const int s = b.m_nSide;
        CSST m;
        Tsume1Proof proof;
        const int result = Tsume1(b, s, m, &proof);
        if (result) {
            ++answers;
            fastAnswers += proof == Tsume1Proof::kPattern;
            CSST legal = m;
            ASSERT_TRUE(IsLegalMove(b, legal)) << GetCSA(m) << " " << what;
            ASSERT_TRUE(MatesByBruteForce(b, m)) << GetCSA(m) << " " << what;
        } else {
            EXPECT_FALSE(m.IsValid());
        }
        if (b.InCheck()) return;  // the shapes assume the attacker is free to move
        CSSTList600 moves;
        GenerateLegalMoves(b, moves);
        for (const CSST& mv : moves) {
            const Shape sh = ShapeOf(b, mv);
            if (sh == kNoShape || !MatesByBruteForce(b, mv)) continue;
            ++found[sh];
            EXPECT_EQ(result, 1) << "missed " << GetCSA(mv) << " " << what;
        }
    }
};

TEST(Tsume1, EveryAnswerMatesAndNoMateOfTheCoveredShapesIsMissed) {
    std::mt19937 rng(1234);
    auto b = std::make_unique<CBoard>();
    CrossCheck check;
    const test::RandomPositionShape shape{
        .handPercent = 30, .outPercent = 35, .promotePercent = 25, .nearKingRows = 2, .nearPercent = 75};
    for (int n = 0; n < 5000; ++n) {
        test::RandomPosition(*b, rng, shape);
        check.Position(*b, ("position " + std::to_string(n)).c_str());
        // Knights on the board two jumps from the king are rare at random: put a knight of the hand
        // on a square from which it reaches a knight-check square.
        const int s = b->m_nSide;
        const int hand = b->LastHandPiece(kKnight, s);
        if (hand < 0) continue;
        const int kp = b->King(s ^ 1)->m_nPos;
        const int target = kp - DirOffset(8 + static_cast<int>(rng() % 2), s);
        const int from = target - DirOffset(8 + static_cast<int>(rng() % 2), s);
        if (from < 0 || from >= 256 || b->m_Board[from] != kEmpty || IsDeadEnd(s, kKnight, from)) continue;
        b->m_Koma[hand].m_nPos = static_cast<uint8_t>(from);
        if (b->Setup() != 1) continue;
        check.Position(*b, ("knight variant of position " + std::to_string(n)).c_str());
    }
    for (int sh = kContactDrop; sh < kShapeNum; ++sh)
        EXPECT_GT(check.found[sh], 0) << "shape " << sh << " never came up";
    EXPECT_GT(check.fastAnswers, 0);
    RecordProperty("answers", check.answers);
}

}  // namespace
}  // namespace marovan
