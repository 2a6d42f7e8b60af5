/*
 * Tests the parameter fit. It covers the logistic scale fitted to synthetic results, the list of
 * tied antisymmetric pairs, a full fit from wrong piece values on positions taken from committed
 * game records, the move-prediction term, and the name lookups that keep or scale values. The game
 * tests share CTruthAndStart and GameSamples. The default parameters act as the truth that scores
 * each position and draws its result. Each fit starts from a copy whose piece values are halved,
 * which gives the fit a known direction to move in.
 */
#include "app/learnfit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>

#include "board/progress.h"
#include "board/sfen.h"
#include "eval/evaluate.h"
#include "eval/param.h"
#include "eval/paramdefaults.h"
#include "platform/infowindow.h"
#include "records/recordfile.h"

namespace marovan {
namespace {

double Sigmoid(double x) { return 1 / (1 + std::exp(-x)); }

// 20000 scores are drawn uniformly in ±2000, and each result is a win with probability Sigmoid(x /
// 400). The fitted scale must come back within 40 of 400. Seed 3 makes the draw repeatable.
TEST(LearnFitTest, TheLogisticScaleOfSyntheticResultsIsFound) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> score(-2000, 2000);
    std::uniform_real_distribution<double> coin(0, 1);
    std::vector<double> x, r;
    for (int i = 0; i < 20000; ++i) {
        x.push_back(score(rng));
        r.push_back(coin(rng) < Sigmoid(x.back() / 400) ? 1.0 : 0.0);
    }
    EXPECT_NEAR(FitLogisticScale(x, r), 400, 40);
}

TEST(LearnFitTest, TiedPairsAreTheMirroredCellsOfTheAbsoluteSideTables) {
    using namespace param;
    // The count checked is 3 × (10 + 2 × 528) + (1296 − 36) / 2 + 36 = 3198 + 666 = 3864. Here 10
    // = 4 × 5 / 2 and 528 = 32 × 33 / 2 count each unordered pair with its diagonal.
    const auto pairs = AntisymmetricPairs();
    // Per phase set: 4 x 4 hand pawns and two 32 x 32 tables, each pair once with the diagonal; KK's
    // 1296 cells, 36 of them (kings on mirrored squares) their own mirror.
    EXPECT_EQ(pairs.size(), 3u * (10 + 2 * 528) + (1296u - 36) / 2 + 36);
    // Each pair is ordered so that a ≤ b, and both indices lie inside the fitted parameter range.
    for (const auto& [a, b] : pairs) {
        EXPECT_LE(a, b);
        EXPECT_LT(b, FitParamCount());
    }
}

// The true parameters, and a start with every piece worth half as much.
struct CTruthAndStart {
    std::unique_ptr<CShogiParamManager> m_pTruth, m_pStart;
    // The truth is built empty and filled with the defaults. The start is then copied from it, so
    // the two differ only in the halved values.
    CTruthAndStart() : m_pTruth(std::make_unique<CShogiParamManager>("")) {
        MakeDefaultParams(*m_pTruth);
        m_pStart = std::make_unique<CShogiParamManager>(*m_pTruth);
        // For kinds 1 to 7, both unpromoted and promoted, the value is halved with integer
        // division, so an odd value rounds toward zero.
        for (int kind = 1; kind < 8; ++kind) {
            for (int nari = 0; nari < 2; ++nari) {
                int16_t& v = m_pStart->Position().At(param::kKomaVal, kind, nari);
                v = static_cast<int16_t>(v / 2);
            }
        }
    }
};

// Up to 3000 positions of our committed games of gpsusi against itself, each labelled by the true
// parameters' score and by the move gpsusi played next; one game in five goes to validation.
std::vector<CFitSample> GameSamples(const CShogiParamManager& truth) {
    CEvalContext ctx;
    // The context evaluates with the truth parameters, so every teacher score comes from them.
    ctx.m_pParam = &truth;
    std::vector<CFitSample> samples;
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> coin(0, 1);
    // One record is reused and cleared before each file is read.
    auto rec = NewGameRecord();
    int game = 0;
    const std::filesystem::path folder =
        std::filesystem::path(MAROVAN_SOURCE_DIR) / "data" / "records" / "games" / "gpsusi-gpsusi";
    for (const std::filesystem::path& file : KiRecordFiles(folder)) {
        rec->Clear();
        // Unreadable files and records whose m_nStartIdx is not 0 are skipped without advancing
        // the game count.
        if (!ReadRecordFile(file, *rec) || rec->m_nStartIdx != 0) continue;
        // Validation therefore takes every fifth accepted game: games 5, 10 and so on.
        ++game;
        auto board = std::make_unique<CBoard>(rec->m_StartBoard);
        for (int i = 0; i < rec->m_Moves.Size(); ++i) {
            const CSST& m = rec->m_Moves[i];
            // A game stops at its first non-ordinary move or at a move the board rejects. Once
            // 3000 samples exist, every further game also breaks at once.
            if (!m.IsOrdinary() || board->Move(m) != 0 || samples.size() >= 3000) break;
            board->CommitMoves();
            CalcProgress(*board);
            CFitSample s;
            s.m_Packed = PackPosition(*board);
            s.m_nTesuu = board->m_nTesuu;
            s.m_fTeacher = Evaluate(ctx, *board, nullptr, nullptr, false);
            // A teacher score of 600 makes a win likely with probability Sigmoid(1), about 0.73.
            s.m_fResult = coin(rng) < Sigmoid(s.m_fTeacher / 600) ? 1.0 : 0.0;
            s.m_bValidation = game % 5 == 0;
            // The label is the record's next move. A game's last position gets none.
            if (i + 1 < rec->m_Moves.Size()) s.m_strMove = GetUsiMove(rec->m_Moves[i + 1]);
            samples.push_back(s);
        }
    }
    return samples;
}

// The fit must move the piece values back toward the truth.
TEST(LearnFitTest, AFitFromWrongPieceValuesLowersTheLossAndMovesTowardTheTeacher) {
    const CTruthAndStart given;
    const auto& start = given.m_pStart;
    const std::vector<CFitSample> samples = GameSamples(*given.m_pTruth);
    // The folder must hold enough readable games to give more than 2000 samples.
    ASSERT_GT(samples.size(), 2000u);
    CFitOptions o;
    o.m_fLambda = 1;
    o.m_nEpochs = 4;
    o.m_nBatch = 256;
    o.m_fRate = 1;
    COutputCapture quiet;
    auto fitted = std::make_unique<CShogiParamManager>(*start);
    const CFitReport r = RunFit(samples, *fitted, o);
    // Both losses use the scales from the fit report, so before and after are measured on one
    // scale.
    const double before = EvaluatedLoss(samples, *start, r.m_fScale, r.m_fTeacherScale, o);
    const double after = EvaluatedLoss(samples, *fitted, r.m_fScale, r.m_fTeacherScale, o);
    EXPECT_LT(after, before);
    // The kept epoch is the one the validation games liked best.
    ASSERT_GE(r.m_nBestEpoch, 1);
    // m_nBestEpoch counts from 1, hence the index minus one.
    EXPECT_EQ(r.m_ValidationLoss[r.m_nBestEpoch - 1],
              *std::min_element(r.m_ValidationLoss.begin(), r.m_ValidationLoss.end()));
    const auto value = [](const CShogiParamManager& p) {
        return p.Position().Get(param::kKomaVal, kRook, 0);
    };
    // The rook value must rise from its halved start.
    EXPECT_GT(value(*fitted), value(*start));
    // The tied tables stay antisymmetric.
    for (int set = 0; set < 3; ++set) {
        // Cell (a, b) must be the negative of cell (b, a) in each of the three sets, which forces
        // the diagonal to zero.
        for (int a = 0; a < 4; ++a) {
            for (int b = 0; b < 4; ++b)
                EXPECT_EQ(fitted->Phase(set).Get(param::kMochigomaFuCount, a, b),
                          -fitted->Phase(set).Get(param::kMochigomaFuCount, b, a));
        }
    }
    // The same data and seed give the same values.
    auto again = std::make_unique<CShogiParamManager>(*start);
    // The same options and samples must reproduce every value in all four sets exactly.
    RunFit(samples, *again, o);
    for (int set = 0; set < 4; ++set)
        EXPECT_TRUE(
            std::equal(again->Values(set).begin(), again->Values(set).end(), fitted->Values(set).begin()));
    // Kept tables stay where they started while the rest moves.
    std::string error;
    // KeptParams fills o.m_Kept, so this third fit uses the same options plus the kept mask.
    ASSERT_TRUE(KeptParams({"KOMA_VAL"}, o.m_Kept, error)) << error;
    auto kept = std::make_unique<CShogiParamManager>(*start);
    RunFit(samples, *kept, o);
    // The first 16 position values must equal the start's, while set 3 must differ.
    EXPECT_TRUE(std::equal(kept->Position().m_Values.begin(), kept->Position().m_Values.begin() + 16,
                           start->Position().m_Values.begin()));
    EXPECT_FALSE(std::equal(kept->Values(3).begin(), kept->Values(3).end(), start->Values(3).begin()));
}

// The move term: gpsusi's moves become the ones the evaluation prefers one ply deep.
TEST(LearnFitTest, TheMoveTermRaisesTheShareOfTeacherMoves) {
    const CTruthAndStart given;
    const std::vector<CFitSample> samples = GameSamples(*given.m_pTruth);
    CFitOptions o;
    o.m_fLambda = 1;
    o.m_nEpochs = 3;
    o.m_nBatch = 256;
    o.m_fRate = 1;
    // Move weight 20 switches the move term on strongly. The other options match the previous
    // test.
    o.m_fMoveWeight = 20;
    COutputCapture quiet;
    auto fitted = std::make_unique<CShogiParamManager>(*given.m_pStart);
    const CFitReport r = RunFit(samples, *fitted, o);
    // One validation move share is reported per epoch.
    ASSERT_EQ(r.m_ValidationMoveShare.size(), 3u);
    EXPECT_GT(r.m_fStartMoveShare, 0.05);
    // The last epoch must beat the share before fitting by more than three percentage points.
    EXPECT_GT(r.m_ValidationMoveShare.back(), r.m_fStartMoveShare + 0.03);
}

TEST(LearnFitTest, KeptNamesMarkTheirTableOrValueInEverySet) {
    using namespace param;
    std::vector<char> kept;
    std::string error;
    ASSERT_TRUE(KeptParams({"MOCHIGOMA_VAL", "KAKOI_K"}, kept, error)) << error;
    ASSERT_EQ(static_cast<int>(kept.size()), FitParamCount());
    const int hand = kPhaseArrays[kMochigomaVal].Size();
    // The whole MOCHIGOMA_VAL table plus the single KAKOI_K value are marked in each of the three
    // sets.
    EXPECT_EQ(std::count(kept.begin(), kept.end(), 1), 3 * (hand + 1));
    for (int set = 0; set < 3; ++set)
        EXPECT_EQ(kept[set * kPhaseSetValues + kPhaseArrays[kNamed].m_nOffset + KAKOI_K], 1);
    // One unknown name makes the whole call fail, and the error quotes that name.
    EXPECT_FALSE(KeptParams({"KOMA_VAL", "NO_SUCH_TABLE"}, kept, error));
    EXPECT_NE(error.find("NO_SUCH_TABLE"), std::string::npos);
}

TEST(LearnFitTest, ScaleMultipliesOnlyTheNamedValueAndClampsTo16Bits) {
    using namespace param;
    auto base = std::make_unique<CShogiParamManager>("");
    MakeDefaultParams(*base);
    auto scaled = std::make_unique<CShogiParamManager>(*base);
    std::string error;
    ASSERT_TRUE(ScaleParams(*scaled, "KAKOI_K", 3, error)) << error;
    const int at = kPhaseArrays[kNamed].m_nOffset + KAKOI_K;
    for (int set = 0; set < 3; ++set) {
        const auto before = base->Values(set), after = scaled->Values(set);
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i], static_cast<int>(i) == at ? before[i] * 3 : before[i]) << set << " " << i;
    }
    // Set 3 holds no named value and is left unchanged.
    EXPECT_TRUE(std::ranges::equal(base->Values(3), scaled->Values(3)));
    ASSERT_TRUE(ScaleParams(*scaled, "KAKOI_K", 1000, error));
    // A factor of 1000 overflows 16 bits, so the value clamps to 32767.
    EXPECT_EQ(scaled->Values(0)[at], 32767);
    EXPECT_FALSE(ScaleParams(*scaled, "NO_SUCH_VALUE", 2, error));
    EXPECT_NE(error.find("NO_SUCH_VALUE"), std::string::npos);
}

}  // namespace
}  // namespace marovan
