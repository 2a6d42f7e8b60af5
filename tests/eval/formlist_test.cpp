/*
 * Tests reading castle forms into CFormList and scoring and choosing them. Helpers build form text
 * in UTF-8 and convert it to CP932. Load passes it to LoadBytes and keeps both the messages sent
 * to the callback and everything printed. The first tests check how cells become per-side weight
 * tables and totals, and how unknown names and broken files are reported. The ShippedForms tests
 * load data/Form.dat once per suite and check that each shipped form loads, scores as complete on
 * a position built from the start position, and is chosen for both sides.
 */
#include "eval/formlist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "board/board.h"
#include "eval/castle.h"
#include "eval/formchoice.h"
#include "platform/infowindow.h"
#include "platform/text.h"
#include "support/board_fixture.h"

namespace marovan {
namespace {

using test::Sq;

// Carries no line ending, so each user appends "\r\n" itself.
const std::string kFrame = "+---------------------------+";

// A weight block in CP932 from nine rows of nine three-character cells (UTF-8, "・" allowed).
std::string Block(const std::string& kind, const std::map<int, std::string>& rows) {
    std::string s = "<K_" + kind + ">\r\n" + kFrame + "\r\n";
    for (int r = 1; r <= 9; ++r) {
        auto it = rows.find(r);
        // A row left out of the map gets nine empty cells, so every block has exactly nine rows
        // between its frames.
        s += "|" + (it != rows.end() ? it->second : std::string(" ・ ・ ・ ・ ・ ・ ・ ・ ・")) + "|\r\n";
    }
    return s + kFrame + "\r\n</K_" + kind + ">\r\n";
}

// Tags come after the name and before the weight blocks.
std::string Form(const std::string& name, const std::string& body, const std::string& tags = "") {
    return "<FORM>\r\n<NAME> " + name + "\r\n" + tags + body + "</FORM>\r\n";
}

// Collects the loaded list, each message handed to the callback, and all text printed during the
// load.
struct CLoad {
    CFormList forms;
    std::vector<std::string> boxes;
    std::string log;
};

// The text is converted to CP932 before LoadBytes sees it; "Form.dat" is the name the loader puts
// in its messages.
void Load(CLoad& l, const std::string& utf8) {
    COutputCapture capture;
    l.forms.LoadBytes(Utf8ToCp932(utf8), "Form.dat", [&](const std::string& t) { l.boxes.push_back(t); });
    l.log = capture.Text();
}

TEST(FormFile, CellsGiveWeightsAndMarkedOnesTheTotal) {
    CLoad l;
    Load(l,
         Form("矢倉", Block("金", {{1, "*12-12 -5 ・ ・ ・ ・ ・*00"}, {9, " 07 ・ ・ ・ ・ ・ ・ ・*99"}}),
              "<GROUP> 矢倉\r\n<BIG_GROUP>  居飛車 \r\n<OU_END_POS> 88\r\n<BASE_POINT>\r\n<OU_POS> -3\r\n"));
    ASSERT_EQ(l.forms.Size(), 1) << l.log;
    const CForm& f = l.forms[0];
    const int kGold = 3;
    // Cells run from file 9 at the left to file 1 at the right, so the first cell of row 1 is 9一.
    EXPECT_EQ(f.m_nWeight[0][kGold][Sq(9, 1)], 12);
    EXPECT_EQ(f.m_nWeight[0][kGold][Sq(8, 1)], -12);
    EXPECT_EQ(f.m_nWeight[0][kGold][Sq(7, 1)], -5);
    EXPECT_EQ(f.m_nWeight[0][kGold][Sq(1, 1)], 0);
    EXPECT_EQ(f.m_nWeight[0][kGold][Sq(9, 9)], 7);
    EXPECT_EQ(f.m_nWeight[0][kGold][Sq(1, 9)], 99);
    // 後手's table is the point mirror.
    EXPECT_EQ(f.m_nWeight[1][kGold][Sq(1, 9)], 12);
    EXPECT_EQ(f.m_nWeight[1][kGold][Sq(3, 9)], -5);
    EXPECT_EQ(f.m_nWeight[1][kGold][Sq(9, 1)], 99);
    // Only cells marked with '*' add to the total: 12, the marked zero and 99 give 111. The
    // unmarked -12, -5 and 7 set weights only.
    EXPECT_EQ(f.m_nTotalWeight, 12 + 0 + 99);
    EXPECT_EQ(f.m_nFormID, 1);
    EXPECT_EQ(f.m_nGroupID, 0);
    // The big-group value is padded with spaces and still resolves to 居飛車, as the log line shows.
    EXPECT_EQ(f.m_nBigGroupID, 0);
    EXPECT_EQ(f.m_nOuEndPos, Sq(8, 8));
    // A BASE_POINT tag with no value reads as 0.
    EXPECT_EQ(f.m_nBasePoint, 0);
    EXPECT_EQ(f.m_nOuPos, -3);
    EXPECT_TRUE(l.boxes.empty());
    EXPECT_NE(l.log.find("戦型情報：  FormID:1 Name:矢倉 GroupID:0 Group:矢倉(居飛車) Next: TotalWeight:111"),
              std::string::npos)
        << l.log;
}

// An unknown form, group or big-group name gives an ID of -1 and an [ERR] line in the log. The
// form is still kept, and the next form is read.
TEST(FormFile, UnknownNamesAreReportedAndLoadingGoesOn) {
    CLoad l;
    Load(l,
         Form("謎", Block("歩", {{7, " ・ ・ ・ ・ ・ ・ ・ ・*10"}}), "<GROUP> 謎G\r\n<BIG_GROUP> 謎B\r\n") +
             Form("銀冠", Block("歩", {{7, " ・ ・ ・ ・ ・ ・ ・ ・*10"}})));
    ASSERT_EQ(l.forms.Size(), 2);
    EXPECT_EQ(l.forms[0].m_nFormID, -1);
    EXPECT_EQ(l.forms[0].m_nGroupID, -1);
    EXPECT_EQ(l.forms[0].m_nBigGroupID, -1);
    // 銀冠 is given no group tags here yet still gets group 6 and big group 2.
    EXPECT_EQ(l.forms[1].m_nGroupID, 6);
    EXPECT_EQ(l.forms[1].m_nBigGroupID, 2);
    EXPECT_NE(l.log.find("[ERR] 戦型名[謎]が見つからない"), std::string::npos);
    EXPECT_NE(l.log.find("[ERR] 戦型グループ名[謎G]が見つからない"), std::string::npos);
    EXPECT_NE(l.log.find("[ERR] 居飛車・振り飛車名[謎B]が見つからない"), std::string::npos);
    EXPECT_NE(l.forms.Find("銀冠"), nullptr);
    // Find matches by form name; no form named 矢倉 was loaded.
    EXPECT_EQ(l.forms.Find("矢倉"), nullptr);
}

// Each broken file stops loading with its message and keeps the form read before it.
TEST(FormFile, BrokenFilesStopWithTheirMessage) {
    const std::string good = Form("矢倉", Block("王", {{8, " ・*30 ・ ・ ・ ・ ・ ・ ・"}}));
    // A block whose only row is "|ab|" and which has no closing frame before its end tag.
    std::string shortBlock =
        "<FORM>\r\n<NAME> 穴熊\r\n<K_銀>\r\n" + kFrame + "\r\n|ab|\r\n</K_銀>\r\n</FORM>\r\n";
    std::string noBar = Block("銀", {});
    // Finds the first line break after the top frame, steps past "\r\n" and replaces the bar that
    // opens row 1 with '!'.
    noBar.replace(noBar.find("\r\n|", noBar.find(kFrame)) + 2, 1, "!");
    const struct {
        const char* what;
        std::string text;
        std::string message;
        // When true, the broken text ends the file and no good form follows it.
        bool atEnd = false;
    } cases[] = {
        {"marked negative", Form("穴熊", Block("銀", {{2, "*-5 ・ ・ ・ ・ ・ ・ ・ ・"}})),
         "不正な内容3 [Form.dat] [4] ["},
        {"bad second char", Form("穴熊", Block("銀", {{2, " x5 ・ ・ ・ ・ ・ ・ ・ ・"}})), "] [0,1,72,x]"},
        {"bad third char", Form("穴熊", Block("銀", {{2, " 5x ・ ・ ・ ・ ・ ・ ・ ・"}})),
         "不正な内容4 [Form.dat] [4]"},
        {"short block", shortBlock, "不正な内容1 [Form.dat] [4] [" + kFrame + "|ab|] "},
        {"row without bar", Form("穴熊", noBar), "不正な内容2 [Form.dat] [4]"},
        {"unknown kind", "<FORM>\r\n<NAME> 穴熊\r\n<K_竜>\r\n", "CForm::Load()  [19]:未知のタグ"},
        {"no name", "<FORM>\r\n<GROUP> 穴熊\r\n</FORM>\r\n", "CForm::Load()  <NAME>がありません。"},
        {"block open at end", "<FORM>\r\n<NAME> 穴熊\r\n<K_銀>\r\n" + kFrame + "\r\n",
         "不正な内容1 [Form.dat] [4]", true},
        {"nameless form open at end", "<FORM>\r\n<BASE_POINT> 3\r\n", "CForm::Load()  <NAME>がありません。",
         true},
        {"named form open at end", "<FORM>\r\n<NAME> 穴熊\r\n", "CForm::Load()  </FORM>がありません。 [穴熊]",
         true},
    };
    // Each case is wrapped as good, broken, good. One loaded form and one message show that
    // loading stopped at the broken form and never reached the trailing good one.
    for (const auto& c : cases) {
        CLoad l;
        Load(l, good + c.text + (c.atEnd ? "" : good));
        EXPECT_EQ(l.forms.Size(), 1) << c.what;
        ASSERT_EQ(l.boxes.size(), 1u) << c.what << "\n" << l.log;
        EXPECT_NE(l.boxes[0].find(c.message), std::string::npos) << c.what << ": " << l.boxes[0];
    }
}

// The same text given as raw UTF-8 loads like the converted one, and the leading '#' line does not
// stop the load.
TEST(FormFile, Utf8FileReadsLikeCp932AndMissingFileIsReported) {
    const std::string text = "# 矢倉\r\n" + Form("矢倉", Block("王", {{8, " ・*30 ・ ・ ・ ・ ・ ・ ・"}}));
    CFormList fromUtf8;
    fromUtf8.LoadBytes(text, "x", FormMessageAsErrorLine);
    ASSERT_EQ(fromUtf8.Size(), 1);
    EXPECT_EQ(fromUtf8[0].m_nTotalWeight, 30);
    // Kind index 0 is the king block, and the marked cell is the second one in row 8, which is 8八.
    EXPECT_EQ(fromUtf8[0].m_nWeight[0][0][Sq(8, 8)], 30);

    CFormList missing;
    std::vector<std::string> boxes;
    COutputCapture capture;
    // A file that cannot be opened makes Load return 0 and sends exactly one message through the
    // callback.
    EXPECT_EQ(missing.Load("/nonexistent/Form.dat", [&](const std::string& t) { boxes.push_back(t); }), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "戦型ファイル[/nonexistent/Form.dat]が開けません。");
}

// A form with weights but no marked cell has a total of 0, and its score on any board here is 0.
TEST(FormScore, NoMarkedCellScoresZero) {
    CLoad l;
    Load(l, Form("矢倉", Block("王", {{9, " ・ ・ ・ ・ 50 ・ ・ ・ ・"}})));
    ASSERT_EQ(l.forms.Size(), 1);
    CBoard b;
    ASSERT_TRUE(test::SetupFromTokens(b, "+OU59 -OU51"));
    EXPECT_EQ(l.forms[0].m_nTotalWeight, 0);
    EXPECT_EQ(CastleScore(l.forms[0], b, 0), 0);
}

// --- the forms we ship ---

const std::string kStart =
    "-KY11 -FU13 +FU17 +KY19 -KE21 -KA22 -FU23 +FU27 +HI28 +KE29 -GI31 -FU33 +FU37 +GI39 -KI41 -FU43 +FU47 "
    "+KI49 -OU51 -FU53 +FU57 -KI61 -FU63 +FU67 +KI69 -GI71 -FU73 +FU77 +KA88 -KE81 -HI82 -FU83 +FU87 +KE89 "
    "-KY91 -FU93 +FU97 +KY99 +GI79 +OU59";

// The start position with 先手's pieces moved ("77 76" moves what stands on 7七 to 7六); with
// `asGote` the colours are swapped and the board turned, so 後手 owns the castle.
std::string Position(const std::string& moves, bool asGote) {
    std::map<int, std::string> at;  // file*10+rank -> "+FU"
    std::istringstream in(kStart);
    // A token such as "+FU17" splits into the piece "+FU" and the square 17.
    for (std::string t; in >> t;) at[std::stoi(t.substr(3))] = t.substr(0, 3);
    std::istringstream mv(moves);
    for (std::string from, to; mv >> from >> to;) {
        // at() throws when no piece stands on the from-square, so a wrong move list fails the test
        // instead of inventing a piece.
        at[std::stoi(to)] = at.at(std::stoi(from));
        at.erase(std::stoi(from));
    }
    std::string out;
    for (const auto& [sq, piece] : at) {
        int s = sq;
        std::string p = piece;
        if (asGote) {
            // Turns the board by a half-turn: 77 becomes 33 and 59 becomes 51.
            s = (10 - sq / 10) * 10 + (10 - sq % 10);
            // Swapping the signs hands the moved pieces to 後手, so the castle is built on 後手's
            // side.
            p[0] = p[0] == '+' ? '-' : '+';
        }
        out += p + std::to_string(s) + " ";
    }
    return out;
}

// Loads the shipped file once for the whole suite. The list and its log live in static pointers
// created in SetUpTestSuite and deleted in TearDownTestSuite.
class ShippedForms : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_forms = new CFormList;
        COutputCapture capture;
        // The file is found through MAROVAN_SOURCE_DIR, so the tests depend on the source tree,
        // not the working directory.
        s_forms->Load(std::filesystem::path(MAROVAN_SOURCE_DIR) / "data" / "Form.dat");
        s_log = new std::string(capture.Text());
    }
    static void TearDownTestSuite() {
        delete s_forms;
        delete s_log;
    }
    static inline CFormList* s_forms = nullptr;
    static inline std::string* s_log = nullptr;
};

// Form IDs must follow file order, and exactly the forms whose names start with "PRE" are start
// forms. Each NEXT target must exist and belong to the same group.
TEST_F(ShippedForms, AllSeventeenLoadWithoutErrors) {
    ASSERT_EQ(s_forms->Size(), kFormNameNum) << *s_log;
    EXPECT_EQ(s_log->find("[ERR]"), std::string::npos) << *s_log;
    for (int i = 0; i < s_forms->Size(); ++i) {
        const CForm& f = (*s_forms)[i];
        EXPECT_EQ(f.m_nFormID, i) << f.m_strName;
        EXPECT_GT(f.m_nTotalWeight, 0) << f.m_strName;
        EXPECT_GE(f.m_nGroupID, 0) << f.m_strName;
        EXPECT_GE(f.m_nBigGroupID, 0) << f.m_strName;
        EXPECT_EQ(f.m_bStartForm, f.m_strName.starts_with("PRE") ? 1 : 0) << f.m_strName;
        if (!f.m_strNext.empty()) {
            ASSERT_NE(s_forms->Find(f.m_strNext), nullptr) << f.m_strName;
            EXPECT_EQ(s_forms->Find(f.m_strNext)->m_strGroup, f.m_strGroup) << f.m_strName;
        }
    }
}

TEST_F(ShippedForms, EachCastleScoresCompleteAndIsChosenForBothSides) {
    const struct {
        const char* name;
        const char* moves;
    } castles[] = {
        {"PRE矢倉", "77 76 67 66 79 77 69 78 59 69"},
        {"矢倉", "77 76 67 66 79 77 69 78 49 67 88 68 59 88"},
        {"PRE美濃囲い", "77 76 28 68 39 38 69 58 59 48"},
        {"美濃囲い", "77 76 28 68 39 38 69 58 59 28 17 16"},
        {"高美濃囲い", "77 76 28 68 39 38 47 46 37 36 49 47 69 49 59 28"},
        {"銀冠", "77 76 28 68 27 26 37 36 47 46 39 27 49 38 69 47 59 28"},
        {"PRE穴熊", "77 76 28 68 19 18 39 38 59 28"},
        {"穴熊", "77 76 28 68 19 18 59 19 39 28 49 39"},
        {"PRE船囲い", "77 76 49 58 59 68"},
        {"船囲い", "77 76 49 58 59 78"},
        {"PRE居飛車穴熊", "77 76 88 77 59 88 99 98"},
        {"居飛車穴熊", "77 76 88 77 99 98 59 99 79 88 69 79"},
        {"PRE左美濃", "77 76 88 77 49 58 59 78"},
        {"左美濃", "77 76 88 77 49 58 79 78 59 88"},
        {"左銀冠", "77 76 88 77 87 86 79 87 69 78 49 67 59 88"},
        {"天守閣美濃", "87 86 77 76 79 78 59 87"},
        {"居角左美濃", "77 76 79 78 59 79"},
    };
    for (const auto& c : castles) {
        const CForm* form = s_forms->Find(c.name);
        ASSERT_NE(form, nullptr) << c.name;
        // Side 1 uses the turned position with 後手 to move, so both sides' weight tables are
        // exercised.
        for (int side = 0; side < 2; ++side) {
            CBoard b;
            ASSERT_TRUE(test::SetupFromTokens(b, Position(c.moves, side == 1), side)) << c.name;
            // Each shipped castle, fully built, must score above 177.
            EXPECT_GT(CastleScore(*form, b, side), 177) << c.name << " side " << side;
            const CForm* chosen = ChooseForm(b, side, *s_forms, kAnyForm, false, [] { return 0; });
            ASSERT_NE(chosen, nullptr) << c.name << " side " << side;
            // Only the group must match, so another form of the same group may be the one chosen.
            EXPECT_EQ(chosen->m_strGroup, form->m_strGroup)
                << c.name << " side " << side << " chose " << chosen->m_strName;
        }
    }
}

// Right after the first moves a wanted strategy must still find a form of its family, or the engine
// gets no reason to start that castle (every want once fell to the same finished-looking castle).
TEST_F(ShippedForms, AWantedStrategyHasAFormOfItsFamilyInTheOpening) {
    const struct {
        const char* want;
        const char* family;  // the chosen form's group, or its big group
    } wants[] = {
        {"矢倉", "矢倉"}, {"振り飛車", "振り飛車"}, {"居飛車穴熊", "居飛車穴熊"}, {"美濃囲い", "美濃囲い"},
        {"船囲い", "船囲い"}, {"左美濃", "左美濃"},
    };
    // The empty move list is the start position itself; the others add the most common first
    // moves.
    for (const char* moves : {"", "77 76", "27 26", "77 76 67 66"}) {
        for (const auto& w : wants) {
            for (int side = 0; side < 2; ++side) {
                CBoard b;
                ASSERT_TRUE(test::SetupFromTokens(b, Position(moves, side == 1), side));
                const CForm* chosen = ChooseForm(b, side, *s_forms, w.want, false, [] { return 0; });
                ASSERT_NE(chosen, nullptr) << w.want << " after '" << moves << "' side " << side;
                // The test passes if either the chosen form's group or its big group matches the
                // want.
                EXPECT_TRUE(chosen->m_strGroup == w.family || chosen->m_strBigGroup == w.family)
                    << w.want << " after '" << moves << "' side " << side << " chose " << chosen->m_strName;
            }
        }
    }
}

TEST_F(ShippedForms, StartPositionIsFarFromEveryFullCastle) {
    CBoard b;
    ASSERT_TRUE(test::SetupFromTokens(b, kStart));
    for (int i = 0; i < s_forms->Size(); ++i) {
        const CForm& f = (*s_forms)[i];
        // Start forms are skipped; every other form must score under 90 for both sides on the
        // plain start position.
        if (f.m_bStartForm) continue;
        EXPECT_LT(CastleScore(f, b, 0), 90) << f.m_strName;
        EXPECT_LT(CastleScore(f, b, 1), 90) << f.m_strName;
    }
}

}  // namespace
}  // namespace marovan
