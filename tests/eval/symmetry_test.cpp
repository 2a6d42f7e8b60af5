#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "board/handicap.h"
#include "board/legalmoves.h"
#include "board/progress.h"
#include "eval/evaluate.h"
#include "eval/openingtable.h"
#include "eval/param.h"
#include "support/random_position.h"

namespace marovan {
namespace {

using namespace param;

// Random values in every table, so that a wrong own-view index or sign shows. Four tables are
// indexed from 先手's side on purpose and are not mirrored for 後手: the hand-pawn combinations
// (T14), the two cross-king attack-total tables (T9b, T9c) and KK (T21). A position and its colour
// mirror evaluate to negatives only when those tables are antisymmetric, so they are made so here.
std::unique_ptr<CShogiParamManager> RandomParams(uint32_t seed) {
    auto p = std::make_unique<CShogiParamManager>("");
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(-100, 100);
    for (int set = 0; set < 4; ++set) {
        for (int16_t& v : p->Values(set)) v = static_cast<int16_t>(value(rng));
    }
    for (int i = 0; i < 3; ++i) {
        CShogiParamPhase& ph = p->Phase(i);
        for (int a = 0; a < 4; ++a) {
            for (int b = 0; b <= a; ++b) {
                ph.At(kMochigomaFuCount, b, a) =
                    static_cast<int16_t>(a == b ? 0 : -ph.At(kMochigomaFuCount, a, b));
            }
        }
        for (PhaseArray t : {kKikiSumOwn, kKikiSumEnemy}) {
            for (int a = 0; a < 32; ++a) {
                for (int b = 0; b <= a; ++b)
                    ph.At(t, b, a) = static_cast<int16_t>(a == b ? 0 : -ph.At(t, a, b));
            }
        }
    }
    // KK[先手 row - 5][column][後手 row][column]: the mirror of (r0, c0, r1, c1) is
    // (8 - r1, 8 - c1, 8 - r0, 8 - c0).
    CShogiParamPosition& pc = p->Position();
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 9; ++b) {
            for (int c = 0; c < 4; ++c) {
                for (int d = 0; d < 9; ++d) {
                    int16_t& v = pc.At(kKkAbs, a, b, c, d);
                    int16_t& m = pc.At(kKkAbs, 3 - c, 8 - d, 3 - a, 8 - b);
                    if (&v == &m) {
                        v = 0;
                    } else if (&v < &m) {
                        m = static_cast<int16_t>(-v);
                    }
                }
            }
        }
    }
    return p;
}

// The board rotated half a turn with the colours exchanged and the other side to move. The piece
// list keeps its order, so that ties (the first best capture found) are broken alike.
std::unique_ptr<CBoard> ColourMirror(const CBoard& b) {
    auto m = std::make_unique<CBoard>();
    m->m_nKomaNum = b.m_nKomaNum;
    for (int id = 0; id < b.m_nKomaNum; ++id) {
        CKoma k = b.m_Koma[id];
        k.m_nOwner ^= 1;
        if (k.OnBoard())
            k.m_nPos = static_cast<uint8_t>(SquareIndex(10 - SquareX(k.m_nPos), 10 - SquareY(k.m_nPos)));
        m->m_Koma[id] = k;
    }
    m->m_nSide = b.m_nSide ^ 1;
    m->m_nTesuu = b.m_nTesuu;
    EXPECT_TRUE(m->Setup());
    return m;
}

// The same position with one king taken off, as a mate problem has it.
std::unique_ptr<CBoard> WithoutKing(const CBoard& b, int side) {
    auto m = std::make_unique<CBoard>();
    for (int id = 0; id < b.m_nKomaNum; ++id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_nKind != kKing || k.m_nOwner != side) m->m_Koma[m->m_nKomaNum++] = k;
    }
    m->m_nSide = b.m_nSide;
    m->m_nTesuu = b.m_nTesuu;
    EXPECT_TRUE(m->Setup());
    return m;
}

class SymmetryTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pParam = RandomParams(7);
        m_Ctx.m_pParam = m_pParam.get();
        // The opening table is colour-asymmetric by nature (absolute squares and owners): empty here.
        m_pTable = std::make_unique<COpeningTable>();
        ASSERT_TRUE(m_pTable->Init());
        m_Ctx.m_pOpening = m_pTable.get();
    }

    // Compares a position (progress taken afresh, as at a root) with its colour mirror.
    void Check(CBoard& b) {
        CalcProgress(b);
        auto m = ColourMirror(b);
        ++m_nPositions;
        std::string textB, textM;
        const int sb = EvaluateBreakdown(m_Ctx, b, nullptr, nullptr, textB);
        const int sm = EvaluateBreakdown(m_Ctx, *m, nullptr, nullptr, textM);
        EXPECT_EQ(b.m_nProgress, m->m_nProgress);
        EXPECT_EQ(sb, -sm) << "position " << m_nPositions << "\n" << textB << "\nmirror:\n" << textM;
        // Without the breakdown every level-7-and-above evaluation is the same computation.
        EXPECT_EQ(Evaluate(m_Ctx, b, nullptr, nullptr, false), sb);
        if (sb == kEvalMate || sb == -kEvalMate) ++m_nMates;
        if (b.InCheck()) ++m_nChecks;
    }

    // Random games from the eleven handicaps and the even game, every position checked.
    void CheckRandomGames() {
        std::mt19937 rng(2024);
        for (int game = 0; game < 14 && !HasFailure(); ++game) {
            auto b = std::make_unique<CBoard>();
            ASSERT_TRUE(SetHandicap(*b, game % 11));
            for (int ply = 0; ply < 90 && !HasFailure(); ++ply) {
                CSSTList600 moves;
                GenerateLegalMoves(*b, moves);
                if (moves.Size() == 0) break;
                b->Move(moves[static_cast<int>(rng() % moves.Size())]);
                b->CommitMoves();
                Check(*b);
            }
        }
        EXPECT_GE(m_nPositions, 1000);
        EXPECT_GT(m_nChecks, 0);
    }

    std::unique_ptr<CShogiParamManager> m_pParam;
    std::unique_ptr<COpeningTable> m_pTable;
    CEvalContext m_Ctx;
    int m_nPositions = 0;
    int m_nChecks = 0;
    int m_nMates = 0;
};

TEST_F(SymmetryTest, PositionsOfRandomGamesAndTheirMirrorsScoreOpposite) { CheckRandomGames(); }

// The learned files in use keep the symmetry: the fit ties the tables indexed by absolute side.
TEST_F(SymmetryTest, TheLearnedFilesScoreMirrorsOpposite) {
    m_pParam = std::make_unique<CShogiParamManager>(std::filesystem::path(MAROVAN_SOURCE_DIR) / "data");
    ASSERT_TRUE(m_pParam->Load());
    m_Ctx.m_pParam = m_pParam.get();
    CheckRandomGames();
}

TEST_F(SymmetryTest, RandomSetUpsAndTheirMirrorsScoreOpposite) {
    std::mt19937 rng(99);
    for (int i = 0; i < 500 && !HasFailure(); ++i) {
        auto b = std::make_unique<CBoard>();
        test::SetupRandomPosition(*b, rng);
        Check(*b);
    }
    EXPECT_GT(m_nChecks, 0);
}

// Every feature that reads a king must do without it: no table or square is read for it.
TEST_F(SymmetryTest, SetUpsWithOneKingAndTheirMirrorsScoreOpposite) {
    std::mt19937 rng(31);
    for (int i = 0; i < 300 && !HasFailure(); ++i) {
        auto full = std::make_unique<CBoard>();
        test::SetupRandomPosition(*full, rng);
        auto b = WithoutKing(*full, static_cast<int>(rng() % 2));
        Check(*b);
    }
}

// A table holding each formation of a position together with its mirrored twin, the weights swapped,
// scores the position and its mirror exactly opposite.
TEST_F(SymmetryTest, FormationsWithMirroredTwinsOfSwappedWeightsScoreOpposite) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> weight(0, 400);
    int withTerm = 0;
    for (int game = 0; game < 8 && !HasFailure(); ++game) {
        auto b = std::make_unique<CBoard>();
        ASSERT_TRUE(SetHandicap(*b, 0));
        for (int ply = 0; ply < 60 && !HasFailure(); ++ply) {
            CSSTList600 moves;
            GenerateLegalMoves(*b, moves);
            if (moves.Size() == 0) break;
            b->Move(moves[static_cast<int>(rng() % moves.Size())]);
            b->CommitMoves();
            CalcProgress(*b);
            auto m = ColourMirror(*b);
            const uint64_t own[2] = {b->KingAreaKeyOwn(0), b->KingAreaKeyOwn(1)};
            const uint64_t twin[2] = {m->KingAreaKeyOwn(1), m->KingAreaKeyOwn(0)};
            if (own[0] == twin[1] || own[1] == twin[0]) continue;  // a formation that is its own twin
            std::string file(COpeningTable::kHeaderSize, '\0');
            std::memcpy(file.data(), COpeningTable::kMagic, std::strlen(COpeningTable::kMagic));
            auto add = [&file](uint64_t key, int black, int white, int side) {
                for (int i = 0; i < 8; ++i) file.push_back(static_cast<char>(key >> (8 * i)));
                for (int v : {black, white}) {
                    file.push_back(static_cast<char>(v & 0xff));
                    file.push_back(static_cast<char>(v >> 8));
                }
                file.push_back(static_cast<char>(side));
            };
            for (int side = 0; side < 2; ++side) {
                const int black = weight(rng), white = weight(rng);
                add(own[side], black, white, side);
                add(twin[side], white, black, side ^ 1);
            }
            ASSERT_TRUE(m_pTable->LoadBytes(file));
            std::string textB, textM;
            CEvalTerms termsB, termsM;
            const int sb = EvaluateBreakdown(m_Ctx, *b, nullptr, nullptr, textB, &termsB);
            const int sm = EvaluateBreakdown(m_Ctx, *m, nullptr, nullptr, textM, &termsM);
            EXPECT_EQ(termsB.m_nT18Score + termsB.m_nT18Freq, -(termsM.m_nT18Score + termsM.m_nT18Freq));
            EXPECT_EQ(sb, -sm) << textB << "\nmirror:\n" << textM;
            if (termsB.m_nT18Score != 0 || termsB.m_nT18Freq != 0) ++withTerm;
        }
    }
    EXPECT_GT(withTerm, 100);
}

}  // namespace
}  // namespace marovan
