#include "eval/linearform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "board/progress.h"
#include "eval/evaluate.h"
#include "eval/formchoice.h"
#include "eval/formlist.h"
#include "eval/param.h"
#include "eval/paramdefaults.h"
#include "platform/infowindow.h"
#include "records/record.h"
#include "records/recordfile.h"

namespace marovan {
namespace {

// The value of parameter number p (LinearParam) in the sets.
double Theta(const CShogiParamManager& params, int32_t p) {
    const int set = p / kLinearSetStride, index = p % kLinearSetStride;
    return set < 3 ? params.Phase(set).m_Values[index] : params.Position().m_Values[index];
}
int16_t& ThetaRef(CShogiParamManager& params, int32_t p) {
    const int set = p / kLinearSetStride, index = p % kLinearSetStride;
    return set < 3 ? params.Phase(set).m_Values[index] : params.Position().m_Values[index];
}

// Ten thousand positions of real games, all from our committed records: our games against gpsusi
// first, then gpsusi's against itself. Each has the progress its search would use.
constexpr size_t kPositionCount = 10000;
std::vector<std::unique_ptr<CBoard>> GamePositions() {
    std::vector<std::unique_ptr<CBoard>> out;
    auto rec = NewGameRecord();
    const std::filesystem::path games = std::filesystem::path(MAROVAN_SOURCE_DIR) / "data" / "records" / "games";
    const std::filesystem::path folders[] = {games / "marovan-gpsusi", games / "marovan-gpsusi-2",
                                             games / "gpsusi-gpsusi"};
    for (const std::filesystem::path& folder : folders) {
        for (const std::filesystem::path& file : KiRecordFiles(folder)) {
            rec->Clear();
            if (!ReadRecordFile(file, *rec)) continue;
            auto board = std::make_unique<CBoard>(rec->m_StartBoard);
            for (const CSST& m : rec->m_Moves) {
                if (out.size() >= kPositionCount || !m.IsOrdinary() || board->Move(m) != 0) break;
                board->CommitMoves();
                CalcProgress(*board);
                out.push_back(std::make_unique<CBoard>(*board));
            }
        }
    }
    return out;
}

// The same coefficients and offset (both merged): the score moves with the parameters the same way.
bool SameForm(const CLinearValue& a, const CLinearValue& b) {
    if (a.m_Terms.size() != b.m_Terms.size() || std::fabs(a.Offset() - b.Offset()) > 1e-9) return false;
    for (size_t i = 0; i < a.m_Terms.size(); ++i) {
        if (a.m_Terms[i].m_nParam != b.m_Terms[i].m_nParam ||
            std::fabs(a.m_Terms[i].m_fCoef - b.m_Terms[i].m_fCoef) > 1e-9)
            return false;
    }
    return true;
}

std::unique_ptr<CShogiParamManager> DefaultParams() {
    auto p = std::make_unique<CShogiParamManager>("");
    MakeDefaultParams(*p);
    return p;
}

// Every value drawn from -range..range: no value is special, every table is read.
std::unique_ptr<CShogiParamManager> RandomParams(uint32_t seed, int range) {
    auto p = std::make_unique<CShogiParamManager>("");
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(-range, range);
    for (int set = 0; set < 4; ++set) {
        for (int16_t& v : p->Values(set)) v = static_cast<int16_t>(value(rng));
    }
    return p;
}

class LinearFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_Positions = new std::vector<std::unique_ptr<CBoard>>(GamePositions());
        // The strategy forms of the shipped Form.dat, chosen for both sides as the think driver does, so
        // that the castle terms are in the form too.
        COutputCapture quiet;
        s_Forms = new CFormList;
        s_Forms->Load(std::filesystem::path(MAROVAN_SOURCE_DIR) / "data" / "Form.dat");
        std::mt19937 rng(1);
        const std::function<int()> random = [&rng] { return static_cast<int>(rng() % 32768); };
        for (const auto& b : *s_Positions) {
            s_Chosen.push_back({ChooseForm(*b, 0, *s_Forms, "全戦型", false, random),
                                ChooseForm(*b, 1, *s_Forms, "全戦型", false, random)});
        }
    }
    static void TearDownTestSuite() {
        delete s_Positions;
        delete s_Forms;
    }
    static std::vector<std::unique_ptr<CBoard>>* s_Positions;
    static CFormList* s_Forms;
    static std::vector<std::array<const CForm*, 2>> s_Chosen;
};
std::vector<std::unique_ptr<CBoard>>* LinearFormTest::s_Positions = nullptr;
CFormList* LinearFormTest::s_Forms = nullptr;
std::vector<std::array<const CForm*, 2>> LinearFormTest::s_Chosen;

// The form's value is the score; the form at the parameters differs from it by less than the bound
// the truncations give (each truncation < 1, scaled by every factor applied after it).
TEST_F(LinearFormTest, TheFormIsTheScoreWithinItsTruncations) {
    ASSERT_EQ(s_Positions->size(), kPositionCount);
    COutputCapture quiet;  // random parameters overflow now and then, with their line
    struct Case {
        const char* name;
        std::unique_ptr<CShogiParamManager> params;
    };
    Case cases[] = {{"hand defaults", DefaultParams()}, {"random", RandomParams(11, 60)}};
    for (const Case& c : cases) {
        CEvalContext ctx;
        ctx.m_pParam = c.params.get();
        double worst = 0, widest = 0;
        int touched = 0, withForms = 0;
        for (size_t i = 0; i < s_Positions->size(); ++i) {
            CBoard b = *(*s_Positions)[i];
            const auto [f0, f1] = s_Chosen[i];
            withForms += f0 != nullptr || f1 != nullptr;
            const int score = Evaluate(ctx, b, f0, f1, false);
            const CLinearValue form = EvaluateLinear(ctx, b, f0, f1);
            ASSERT_EQ(form.m_nValue, score) << c.name;
            const double at = form.At([&](int32_t p) { return Theta(*c.params, p); });
            ASSERT_LE(std::fabs(at - score), form.m_fSlack + 1e-6) << c.name << " " << at << " " << score;
            worst = std::max(worst, std::fabs(at - score));
            widest = std::max(widest, form.m_fSlack);
            touched = std::max(touched, static_cast<int>(form.m_Terms.size()));
        }
        // What the bound amounts to: a few points against scores in the thousands.
        std::printf(
            "%s: %zu positions (%d with a form), largest |form - score| %.2f, largest bound %.2f, up to "
            "%d terms\n",
            c.name, s_Positions->size(), withForms, worst, widest, touched);
        EXPECT_GT(withForms, 1000);
    }
}

// The form's coefficient of a parameter is the score's slope in it.
TEST_F(LinearFormTest, CoefficientsAreTheSlopesOfTheScore) {
    struct Case {
        const char* name;
        std::unique_ptr<CShogiParamManager> params;
    };
    Case cases[] = {{"hand defaults", DefaultParams()}, {"random", RandomParams(23, 60)}};
    std::mt19937 rng(5);
    constexpr int kStep = 300;
    for (Case& c : cases) {
        CEvalContext ctx;
        ctx.m_pParam = c.params.get();
        int checked = 0, nonzero = 0;
        for (size_t i = 0; i < s_Positions->size(); i += 37) {
            CBoard b = *(*s_Positions)[i];
            const auto [f0, f1] = s_Chosen[i];
            CLinearValue form = EvaluateLinear(ctx, b, f0, f1);
            form.Merge();
            if (form.m_Terms.empty()) continue;
            // A parameter the score reads, and one drawn from anywhere (most are not read: slope 0).
            const int32_t read = form.m_Terms[rng() % form.m_Terms.size()].m_nParam;
            const int set = static_cast<int>(rng() % 4);
            const int size = set < 3 ? kPhaseSetValues : kPositionSetValues;
            const int32_t any = LinearParam(set, static_cast<int>(rng() % size));
            for (int32_t p : {read, any}) {
                int16_t& v = ThetaRef(*c.params, p);
                const int16_t saved = v;
                v = static_cast<int16_t>(saved + kStep);
                CLinearValue moved = EvaluateLinear(ctx, b, f0, f1);
                moved.Merge();
                v = saved;
                const double coef = form.Coefficient(p);
                // A switch that hangs on the parameters (a clamp, an entering-king bucket chosen by the
                // sign of the king defence) changes the form itself: then there is no slope to compare.
                if (!SameForm(form, moved)) continue;
                const double slope = double(moved.m_nValue - form.m_nValue) / kStep;
                EXPECT_NEAR(slope, coef, (form.m_fSlack + moved.m_fSlack) / kStep + 1e-9)
                    << c.name << " parameter " << p << " position " << i;
                ++checked;
                nonzero += coef != 0;
            }
        }
        EXPECT_GT(checked, 100) << c.name;
        EXPECT_GT(nonzero, 50) << c.name;
    }
}

TEST(LinearValueTest, ArithmeticFollowsTheIntegerValueAndKeepsTheExactForm) {
    const CLinearValue a = CLinearValue::Param(LinearParam(3, 7), 10);     // 10 x theta
    const CLinearValue b = CLinearValue::Param(LinearParam(0, 2), 3, 64);  // 64 x theta' (value 3)
    CLinearValue sum = (5 * a - b + 100) / 128;                            // (50 - 192 + 100) / 128
    EXPECT_EQ(sum.m_nValue, -42 / 128);
    EXPECT_DOUBLE_EQ(sum.Coefficient(LinearParam(3, 7)), 5.0 / 128);
    EXPECT_DOUBLE_EQ(sum.Coefficient(LinearParam(0, 2)), -64.0 / 128);
    EXPECT_DOUBLE_EQ(sum.Offset(), 100.0 / 128);
    EXPECT_EQ(sum.m_fSlack, 1);
    const CLinearValue scaled = TimesTrunc(sum * 3, 1.5);
    EXPECT_EQ(scaled.m_nValue, 0);
    EXPECT_EQ(scaled.m_fSlack, 1 * 3 * 1.5 + 1);
    const double at = scaled.At([](int32_t p) { return p == LinearParam(3, 7) ? 10.0 : 3.0; });
    EXPECT_DOUBLE_EQ(at, (50 - 192 + 100) / 128.0 * 3 * 1.5);
}

}  // namespace
}  // namespace marovan
