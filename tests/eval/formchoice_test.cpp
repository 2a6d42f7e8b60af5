#include "eval/formchoice.h"

#include <gtest/gtest.h>

#include "board/board.h"
#include "eval/blend.h"
#include "eval/castle.h"
#include "eval/param.h"
#include "platform/infowindow.h"
#include "platform/text.h"
#include "support/board_fixture.h"

namespace marovan {
namespace {

const std::string kFrame = "+---------------------------+\r\n";
const std::string kEmptyRow = "| ・ ・ ・ ・ ・ ・ ・ ・ ・|\r\n";

// A form with one marked cell per entry: {kind name, file, rank, weight}.
struct CMark {
    const char* kind;
    int file, rank, weight;
};
std::string Form(const std::string& name, const std::string& tags, std::initializer_list<CMark> marks) {
    std::string s = "<FORM>\r\n<NAME> " + name + "\r\n" + tags;
    for (const CMark& m : marks) {
        s += std::string("<K_") + m.kind + ">\r\n" + kFrame;
        for (int r = 1; r <= 9; ++r) {
            if (r != m.rank) {
                s += kEmptyRow;
                continue;
            }
            std::string row = "|";
            for (int f = 9; f >= 1; --f) {
                if (f == m.file) {
                    row += '*';
                    row += std::to_string(m.weight);
                } else {
                    row += " ・";
                }
            }
            s += row + "|\r\n";
        }
        s += kFrame + "</K_" + m.kind + ">\r\n";
    }
    return s + "</FORM>\r\n";
}

void Load(CFormList& forms, const std::string& utf8) {
    COutputCapture quiet;
    forms.LoadBytes(Utf8ToCp932(utf8), "t", FormMessageAsErrorLine);
}

const CForm* Choose(const CBoard& b, const CFormList& forms, const char* wanted, int random = 0) {
    return ChooseForm(b, 0, forms, wanted, true, [random] { return random; });
}

TEST(FormChoice, GroupBonusDecidesBetweenEqualCastles) {
    CFormList forms;
    Load(
        forms,
        Form("美濃囲い", "<GROUP> 美濃囲い\r\n<BIG_GROUP> 居飛車\r\n", {{"王", 8, 8, 50}, {"金", 3, 8, 50}}) +
            Form("PRE矢倉", "<GROUP> 矢倉\r\n<BIG_GROUP> 居飛車\r\n", {{"王", 8, 8, 50}, {"金", 7, 8, 50}}));
    CBoard b;
    ASSERT_TRUE(test::SetupFromTokens(b, "+OU88 -OU51"));
    ASSERT_EQ(CastleScore(forms[0], b, 0), 128);
    ASSERT_EQ(CastleScore(forms[1], b, 0), 128);
    EXPECT_EQ(Choose(b, forms, "矢倉"), &forms[1]);
    EXPECT_EQ(Choose(b, forms, "美濃囲い"), &forms[0]);
    // Without a preference the first of equal forms stays.
    EXPECT_EQ(Choose(b, forms, kAnyForm), &forms[0]);
}

// A castle asked for by its group is chosen while it qualifies, even when another castle of the same
// big group stands nearer to completion; when it no longer qualifies the others compete as before.
TEST(FormChoice, AskedCastleWinsWhileItQualifies) {
    CFormList forms;
    Load(forms,
         Form("居角左美濃", "<GROUP> 左美濃\r\n<BIG_GROUP> 居飛車\r\n", {{"金", 6, 9, 50}, {"銀", 7, 8, 50}}) +
             Form("PRE居飛車穴熊", "<GROUP> 居飛車穴熊\r\n<BIG_GROUP> 居飛車\r\n",
                  {{"金", 6, 9, 40}, {"王", 9, 9, 60}}));
    CBoard b;
    ASSERT_TRUE(test::SetupFromTokens(b, "+OU59 +KI69 +GI78 -OU51"));
    ASSERT_EQ(CastleScore(forms[0], b, 0), 256);
    ASSERT_EQ(CastleScore(forms[1], b, 0), 102);
    EXPECT_EQ(Choose(b, forms, "居飛車穴熊"), &forms[1]);
    EXPECT_EQ(Choose(b, forms, "居飛車"), &forms[0]);
    // With the gold gone the asked castle falls below half and the other one is built.
    ASSERT_TRUE(test::SetupFromTokens(b, "+OU59 +GI78 -OU51"));
    ASSERT_EQ(CastleScore(forms[1], b, 0), 0);
    EXPECT_EQ(Choose(b, forms, "居飛車穴熊"), &forms[0]);
}

TEST(FormChoice, CompleteCastleHandsOverExceptInTheEndgame) {
    CFormList forms;
    Load(forms, Form("PRE矢倉", "<GROUP> 矢倉\r\n<NEXT> 矢倉\r\n", {{"王", 6, 9, 30}}) +
                    Form("矢倉", "<GROUP> 矢倉\r\n", {{"王", 8, 8, 30}}) +
                    Form("PRE穴熊", "<GROUP> 穴熊\r\n<NEXT> 穴熊\r\n", {{"王", 1, 9, 10}, {"香", 1, 8, 20}}));
    CBoard b;
    ASSERT_TRUE(test::SetupFromTokens(b, "+OU69 -OU51"));
    COutputCapture log;
    EXPECT_EQ(Choose(b, forms, kAnyForm), &forms[1]);
    EXPECT_TRUE(log.Contains("[PRE矢倉]先手の囲い終了")) << log.Text();
    EXPECT_TRUE(log.Contains("選択戦型：矢倉"));
    b.m_eStage = Stage::kShuuban;
    EXPECT_EQ(Choose(b, forms, kAnyForm), &forms[0]);
    // A follow-up the list does not hold leaves no form.
    ASSERT_TRUE(test::SetupFromTokens(b, "+OU19 +KY18 -OU51"));
    EXPECT_EQ(Choose(b, forms, kAnyForm), nullptr);
}

TEST(FormChoice, StartOfGameTakesStartFormsOnly) {
    CFormList forms;
    Load(forms,
         Form("PRE矢倉", "<GROUP> 矢倉\r\n<BIG_GROUP> 居飛車\r\n<START_FORM> YES\r\n", {{"王", 6, 9, 30}}) +
             Form("矢倉", "<GROUP> 矢倉\r\n<BIG_GROUP> 居飛車\r\n", {{"王", 5, 9, 30}}) +
             Form("PRE船囲い", "<GROUP> 船囲い\r\n<BIG_GROUP> 居飛車\r\n<START_FORM> YES\r\n",
                  {{"王", 6, 8, 30}}));
    CBoard b;
    ASSERT_TRUE(test::SetupFromTokens(b, "+OU59 -OU51"));
    b.m_bHirateStart = 1;
    b.m_nTesuu = 1;
    EXPECT_EQ(Choose(b, forms, kAnyForm, 0), &forms[0]);
    EXPECT_EQ(Choose(b, forms, kAnyForm, 3), &forms[2]);
    EXPECT_EQ(Choose(b, forms, "居飛車", 1), &forms[2]);
    EXPECT_EQ(Choose(b, forms, "振り飛車"), nullptr);
    EXPECT_EQ(Choose(b, forms, "船囲い"), &forms[2]);
    {
        COutputCapture log;
        EXPECT_EQ(Choose(b, forms, "穴熊"), nullptr);
        EXPECT_TRUE(log.Contains("指定された戦型が見つかりません[穴熊]"));
    }
    // Past the first move every form is scored: the king on 5九 completes 矢倉 only.
    b.m_nTesuu = 2;
    EXPECT_EQ(Choose(b, forms, kAnyForm), &forms[1]);
    // No king, no form.
    ASSERT_TRUE(test::SetupFromTokens(b, "-OU51"));
    EXPECT_EQ(Choose(b, forms, kAnyForm), nullptr);
}

TEST(CastleAttack, MinoPatternsAndNegativeScores) {
    CFormList forms;
    Load(forms, Form("美濃囲い", "<GROUP> 美濃囲い\r\n", {{"王", 2, 8, 30}}));
    CShogiParamManager param{std::filesystem::path()};
    for (int set = 0; set < 3; ++set) {
        for (int k = 0; k < 9; ++k) param.Phase(set).At(param::kKakoiAttack, k) = 10 * (k + 1);
        for (int m = 0; m < 8; ++m) {
            for (int k = 0; k < 9; ++k) param.Phase(set).At(param::kKakoiAttackScore, m, k) = m;
        }
    }
    CBoard b;
    // 先手's rook on rank 1 and no 後手 gold on 6一.
    ASSERT_TRUE(test::SetupFromTokens(b, "+OU59 +HI91 -OU82 -KI49"));
    const CBlend blend = CBlend::FromProgress(0);
    // Patterns 0 and 1 hold; m = 3 from a score of 100.
    EXPECT_EQ(CastleAttack(b, param, nullptr, &forms[0], 0, 100, blend), (10 + 3) + (20 + 3));
    // A castle score below 0 reads row 0 of the by-score table.
    EXPECT_EQ(CastleAttack(b, param, nullptr, &forms[0], 0, -300, blend), 10 + 20);
    // 後手 attacking 先手's 美濃: no rook, and 4九 (its 6一) holds no gold of 先手.
    EXPECT_EQ(CastleAttack(b, param, &forms[0], nullptr, 100, 0, blend), -(20 + 3));
}

}  // namespace
}  // namespace marovan
