/*
 * Checks the evaluation parameters: three phase sets and one position set of 16-bit values, each
 * laid out as named arrays at fixed places in its file. The tests pin the byte offset of every
 * array. They save and read files through a temporary folder and check how short, missing and
 * unwritable files are reported. Further tests cover the text dump, check that the default
 * generator reproduces the committed default files, and test that the defaults keep the usual
 * order of shogi piece values.
 */
#include "eval/param.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "eval/paramdefaults.h"
#include "platform/infowindow.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

namespace fs = std::filesystem;
using namespace param;

// Gives each test a temporary folder to point a parameter manager at, plus a filler with
// recognisable values.
class ParamFileTest : public test::TempFolderTest {
protected:
    // Distinct values, negative ones and both bytes in use, so a misplaced block shows.
    static void Fill(CShogiParamManager& m) {
        for (int set = 0; set < 4; ++set) {
            std::span<int16_t> v = m.Values(set);
            // Values wrap to int16. For i = 10 in set 1, 79190 + 31 - 20000 = 59221, which is
            // stored as 59221 - 65536 = -6315.
            for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>(i * 7919 + set * 31 - 20000);
        }
    }
};

// Byte offsets of the file layout, block by block.
TEST(ParamLayout, ArraysStartAtTheFileOffsets) {
    // m_nOffset counts 16-bit values, so the byte offset is twice it. kMochigomaVal at value 45
    // starts at byte 90.
    const std::pair<PhaseArray, int> phase[] = {
        {kNamed, 0},
        {kMochigomaVal, 90},
        {kMochigomaFuCount, 378},
        {kMochigomaTypeCount, 410},
        {kOuY, 458},
        {kFuRankOneSide, 476},
        {kKakoiOuPos, 494},
        {kKinGinSum, 1466},
        {kKeimaCantJump, 1484},
        {kKeimaTarget, 1502},
        {kKikiSumOwnEnemy, 1614},
        {kKikiSumOwn, 3662},
        {kKikiSumEnemy, 5710},
        {kKakoiAttack, 7758},
        {kKakoiAttackScore, 7776},
        {kYagura31, 7920},
        {kYagura31Score, 7932},
    };
    for (auto [a, offset] : phase) {
        SCOPED_TRACE(kPhaseArrays[a].m_pszName);
        EXPECT_EQ(kPhaseArrays[a].m_nOffset * 2, offset);
    }
    const std::pair<PositionArray, int> position[] = {
        {kKomaVal, 0},
        {kKpRelOwn, 32},
        {kKpRelEnemy, 4010},
        {kKpAbsOwn, 51746},
        {kKkAbs, 127562},
        {kKpp24, 130154},
        {kFuKurai, 637154},
        {kGinAdvance, 637370},
        {kGinRetreat, 637406},
        {kOuWall, 637442},
        {kOuSafeEmptyInner, 637454},
        {kOuSafeEmptyOuter, 637466},
        {kOuOpen, 637478},
        {kOuAttackedEmptyTurn, 637542},
        {kOuAttackedEmpty, 637722},
        {kOuNoEscapeTurn, 637812},
        {kOuNoEscape, 637848},
        {kOuKikiCountTurn, 637866},
        {kOuKikiCount, 637926},
        {kOuSideLeft, 637956},
        {kOuSideRight, 637974},
        {kOuKikiPattern, 637992},
        {kBoxOwnKiki, 638504},
        {kBoxEnemyKiki, 638684},
        {kBoxKikiState, 638864},
        {kBoxKikiStateFu, 639344},
        {kKomaPosKiki, 639584},
        {kAdjOwn, 648008},
        {kAdjEnemy, 649698},
        {kKikiState, 653078},
        {kKikiStateY, 653208},
        {kFuDropOwnKing, 654378},
        {kFuDropEnemyKing, 654396},
    };
    for (auto [a, offset] : position) {
        SCOPED_TRACE(kPositionArrays[a].m_pszName);
        EXPECT_EQ(kPositionArrays[a].m_nOffset * 2, offset);
    }
    // The first argument picks the position list (true) or the phase list (false). A name that
    // exists only in the other list gives nullptr.
    EXPECT_EQ(FindParamArray(false, "MOCHIGOMA_VAL"), &kPhaseArrays[kMochigomaVal]);
    EXPECT_EQ(FindParamArray(true, "KPP24"), &kPositionArrays[kKpp24]);
    EXPECT_EQ(FindParamArray(true, "MOCHIGOMA_VAL"), nullptr);
    EXPECT_STREQ(kNamedNames[KEIMA_NOT_MOVABLE], "KEIMA_NOT_MOVABLE");
}

TEST_F(ParamFileTest, SavedFilesHaveTheExactSizesAndReadBackTheSameValues) {
    CShogiParamManager saved(m_dir);
    Fill(saved);
    // The check below reads this value at byte 90 + 2 * (7 * 18 + 2) = 346, which puts 18 values
    // in each row.
    saved.Phase(1).At(kMochigomaVal, 7, 2) = -2;  // little-endian: FE FF
    // SaveAll writes each set under its name with "_" appended, and Name then reports that
    // suffixed name.
    ASSERT_TRUE(saved.SaveAll());
    for (int set = 0; set < 4; ++set)
        EXPECT_EQ(saved.Name(set), std::string(CShogiParamManager::kSetNames[set]) + "_");

    for (const char* name : {"P0_", "P1_", "P2_"})
        EXPECT_EQ(fs::file_size(m_dir / ("ShogiParam_" + std::string(name) + ".dat")), 8028u);
    EXPECT_EQ(fs::file_size(m_dir / "ShogiParam_PC_.dat"), 654414u);
    // The unsuffixed files are not written by SaveAll.
    EXPECT_FALSE(fs::exists(m_dir / "ShogiParam_P0.dat"));  // the files in use are left alone
    const std::string p1 = test::ReadBytes(m_dir / "ShogiParam_P1_.dat");
    EXPECT_EQ(p1.substr(90 + 2 * (7 * 18 + 2), 2), "\xFE\xFF");

    CShogiParamManager read(m_dir);
    // ReadParam takes only the name part of the file name: no "ShogiParam_" prefix and no ".dat".
    for (const char* name : {"P0_", "P1_", "P2_", "PC_"}) EXPECT_TRUE(read.ReadParam(name)) << name;
    for (int set = 0; set < 4; ++set) {
        SCOPED_TRACE(set);
        EXPECT_EQ(read.Name(set), saved.Name(set));
        EXPECT_TRUE(std::ranges::equal(read.Values(set), saved.Values(set)));
    }
}

TEST_F(ParamFileTest, ShortFileReportsTheLastBlockAndKeepsItsZeroTail) {
    CShogiParamManager saved(m_dir);
    Fill(saved);
    ASSERT_TRUE(saved.SaveParam(0, "P0"));
    // The file is one byte short, so only one of the last value's two bytes is left.
    fs::resize_file(m_dir / "ShogiParam_P0.dat", 8027);

    CShogiParamManager read(m_dir);
    COutputCapture capture;
    EXPECT_FALSE(read.ReadParam(0, "P0"));
    // The whole output is this single line.
    EXPECT_EQ(capture.Text(), "★★★ファイルサイズが想定外\r\n");
    std::span<const int16_t> got = read.Values(0);
    std::span<const int16_t> want = saved.Values(0);
    EXPECT_TRUE(std::equal(got.begin(), got.end() - 1, want.begin()));
    // Fill made the last value nonzero, so reading back 0 shows the partial bytes were not used.
    EXPECT_NE(want.back(), 0);
    EXPECT_EQ(got.back(), 0);  // the half value is not taken
}

TEST_F(ParamFileTest, MissingFilesAreReportedAndLeaveZeros) {
    CShogiParamManager m(m_dir);
    Fill(m);
    COutputCapture capture;
    // The values that Fill wrote are zero after the failed Load, so Load clears every set even
    // when its file cannot be opened.
    EXPECT_FALSE(m.Load());
    std::string expected;
    // For each set in kSetNames order: a line with the full path that could not be opened, then
    // the line for that set failing to read.
    for (const char* name : CShogiParamManager::kSetNames) {
        expected +=
            (m_dir / ("ShogiParam_" + std::string(name) + ".dat")).string() + " が開けませんでした\r\n";
        expected +=
            "CShogiParamManager() : パラメータが正常に読めませんでした[" + std::string(name) + "]\r\n";
    }
    EXPECT_EQ(capture.Text(), expected);
    for (int set = 0; set < 4; ++set) {
        EXPECT_TRUE(std::ranges::all_of(m.Values(set), [](int16_t v) { return v == 0; }));
    }
}

TEST_F(ParamFileTest, FailedSaveIsReported) {
    // The folder does not exist, so the file cannot be created.
    CShogiParamManager m(m_dir / "missing_folder");
    COutputCapture capture;
    EXPECT_FALSE(m.SaveParam(0, "P0_"));
    EXPECT_TRUE(capture.Contains("ShogiParam_P0_.dat が開けませんでした\r\n"));
}

TEST(ParamDump, WritesEverySetWithItsHeadingsAndFormats) {
    CShogiParamManager m("unused");
    MakeDefaultParams(m);
    // Only P2 changes, so P0 still prints its default of 10 at the start of the dump.
    m.Phase(2).Named(KOMA_KOKAN_K) = -7;
    const std::string text = m.DumpText();
    const std::string dashes = "-----------------------------------------------------\r\n";
    // Lines end in CRLF, and named values print with one decimal place.
    ASSERT_TRUE(text.starts_with(dashes +
                                 "■思考ルーチンパラメータ\r\n============================================\r\n"
                                 "■パラメータ名 : P0\r\nKOMA_KOKAN_K:10.0\r\n"));
    EXPECT_TRUE(text.ends_with(dashes));
    const char* parts[] = {
        "■パラメータ名 : P2\r\nKOMA_KOKAN_K:-7.0\r\n",
        "KEIMA_NOT_MOVABLE:-5.0\r\n",
        "■持ち駒の価値(MOCHIGOMA_VAL)\r\n",
        "■互いの持ち駒の歩の数(MOCHIGOMA_FU_COUNT)\r\n",
        "○歩込み ",
        "●玉の周り(29近傍)の自分と相手の利き数の総和(max31)の組み合わせ (縦軸：自分、横軸：相手)\r\n",
        "●相手が矢倉の場合に31の自分の利きの総数(囲いスコア毎)\r\n",
        "■パラメータ名 : PC\r\n\r\n■駒の価値\r\n"
        " 999,  820,  680,  520,  450,  290,  250,   90,  // 盤駒\r\n"
        " 999, 1050,  900,  520,  480,  470,  460,  480,  // 成\r\n",
        "■KP相対(自駒)\r\n★飛\r\n",
        "■KP相対(相手駒)\r\n",
        "●玉位置: 96\r\n★飛\r\n",
        "  [玉] ",
        "●先手玉位置: 19\r\n",
        "   ・  ",
        "■歩の位取り評価表\r\n",
        "■王の守り\r\n●玉の周りの壁\r\n",
        "●玉8近傍の相手の利きパターン\r\n",
        "■隣接する２駒関係(相手駒)\r\n",
        "■歩を打てる筋の玉とのX軸の相対位置\r\n",
    };
    for (const char* part : parts) EXPECT_NE(text.find(part), std::string::npos) << part;
    // The KPP table is left out of the dump; its name appears nowhere in the text.
    EXPECT_EQ(text.find("KPP"), std::string::npos);
}

// The hand defaults kept beside the learning scripts (the fit's starting values) are exactly what the
// generator writes; the learned files in use load without a line.
TEST_F(ParamFileTest, GeneratorReproducesTheCommittedHandDefaults) {
    // The generator writes fresh files, which are compared byte for byte with the committed
    // defaults.
    ASSERT_TRUE(WriteDefaultParams(m_dir));
    const fs::path defaults = fs::path(MAROVAN_SOURCE_DIR) / "scripts" / "learn" / "defaults";
    for (const char* name : CShogiParamManager::kSetNames) {
        SCOPED_TRACE(name);
        const std::string file = "ShogiParam_" + std::string(name) + ".dat";
        const std::string fresh = test::ReadBytes(m_dir / file);
        EXPECT_EQ(fresh.size(), name == std::string("PC") ? 654414u : 8028u);
        EXPECT_TRUE(fresh == test::ReadBytes(defaults / file));
    }
    // Both the committed defaults and the files in use must load without printing anything.
    for (const fs::path& folder : {defaults, fs::path(MAROVAN_SOURCE_DIR) / "data"}) {
        CShogiParamManager loaded(folder);
        COutputCapture capture;
        EXPECT_TRUE(loaded.Load()) << folder;
        EXPECT_EQ(capture.Text(), "") << folder;
    }
}

// Shogi sense of the defaults, on the scale where a pawn is about 100.
TEST(ParamDefaults, MaterialIsOrderedAndHandsHaveDiminishingReturns) {
    CShogiParamManager m("unused");
    MakeDefaultParams(m);
    const CShogiParamPosition& pc = m.Position();
    // Board material is scaled x1.2 .. x1.0 by the evaluation: about 1.1 in the middle game.
    const int pawn = pc.Get(kKomaVal, 7, 0) * 11 / 10;
    EXPECT_GE(pawn, 90);
    EXPECT_LE(pawn, 110);
    // pawn < lance < knight < silver < gold < bishop < rook; promoted minors are close to a gold.
    for (int kind = 7; kind > 1; --kind)
        EXPECT_LT(pc.Get(kKomaVal, kind, 0), pc.Get(kKomaVal, kind - 1, 0)) << kind;
    // Kind 3 has no promotion and is skipped. In the dumped rows, for example, the promoted rook
    // is 1050 against 820.
    for (int kind : {1, 2, 4, 5, 6, 7})
        EXPECT_GT(pc.Get(kKomaVal, kind, 1), pc.Get(kKomaVal, kind, 0)) << kind;
    // Each must be within 80 of the unpromoted kind 3. The dumped promoted silver is 480 against
    // 520, a difference of 40.
    for (int kind : {4, 5, 6, 7})
        EXPECT_LE(std::abs(pc.Get(kKomaVal, kind, 1) - pc.Get(kKomaVal, 3, 0)), 80) << kind;

    // The most of each kind one side can hold; index 0 is not used.
    const int counts[8] = {0, 2, 2, 4, 4, 4, 4, 18};
    for (int phase = 0; phase < 3; ++phase) {
        const CShogiParamPhase& p = m.Phase(phase);
        for (int kind = 1; kind < 8; ++kind) {
            SCOPED_TRACE(testing::Message() << "phase " << phase << " kind " << kind);
            // One piece in hand is worth at least as much as on the board at that stage.
            EXPECT_GE(p.Get(kMochigomaVal, kind, 0) * 100, pc.Get(kKomaVal, kind, 0) * (120 - 10 * phase));
            // The first step is the value of one piece. Each later step must be positive and no
            // larger than the one before.
            int lastStep = p.Get(kMochigomaVal, kind, 0);
            for (int n = 1; n < counts[kind]; ++n) {
                const int step = p.Get(kMochigomaVal, kind, n) - p.Get(kMochigomaVal, kind, n - 1);
                EXPECT_GT(step, 0);
                EXPECT_LE(step, lastStep);
                lastStep = step;
            }
        }
        // From 先手's view: what one side's pawns in hand gain, the other's lose.
        for (int a = 0; a < 4; ++a) {
            for (int b = 0; b < 4; ++b)
                EXPECT_EQ(p.Get(kMochigomaFuCount, a, b), -p.Get(kMochigomaFuCount, b, a));
        }
    }
}

}  // namespace
}  // namespace marovan
