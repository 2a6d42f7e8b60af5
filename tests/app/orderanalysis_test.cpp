// 指し手解析 over folders of records made for the purpose: the played move always first or always
// last in the generator's order, the file patterns and readers, and the rotation of the file of
// missed positions.
#include "app/orderanalysis.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/orderedmoves.h"
#include "board/handicap.h"
#include "board/legalmoves.h"
#include "board/progress.h"
#include "eval/nodeknowledge.h"
#include "eval/param.h"
#include "platform/datafolder.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "records/recordfile.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

// The parameters are loaded once per test and shared by the record writer and the analysis.
// Records go in a subfolder of the temporary folder, and the analysis writes its files to the
// temporary folder itself.
class OrderAnalysisTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // The manager is created in SetUp rather than at construction, so it is held by pointer.
        m_pParams = std::make_unique<CShogiParamManager>(DataFolder());
        m_pParams->Load();
        std::filesystem::create_directory(Records());
    }
    std::filesystem::path Records() const { return m_dir / kOrderAnalysisFolder; }

    // A record of `plies` moves, each the first (or the last) of the generator's order.
    void WriteOrderedRecord(const std::string& name, int plies, bool first) {
        CFormList forms;
        forms.Load(DataFolder() / "Form.dat");
        const CEvalNodeKnowledge knowledge(*m_pParams);
        auto rec = NewGameRecord();
        auto board = std::make_unique<CBoard>(rec->m_StartBoard);
        for (int ply = 0; ply < plies; ++ply) {
            // Progress is recomputed for each new position before its moves are scored.
            CalcProgress(*board);
            CSSTList600 moves;
            GeneratePolicyLegalMoves(*board, moves);
            // The previous move is passed for every ply but the first, which has none and gets
            // nullptr.
            ScoreAndSortMoves(*board, ply > 0 ? &rec->m_Moves[ply - 1] : nullptr, forms, knowledge, moves);
            // This guards the index below: on an empty list, Size() - 1 would not be a valid
            // index.
            ASSERT_GT(moves.Size(), 0);
            const CSST chosen = moves[first ? 0 : moves.Size() - 1];
            rec->m_Moves.Add(chosen);
            board->Move(chosen);
            board->CommitMoves();
        }
        ASSERT_TRUE(WriteRecordFile(Records() / name, *rec));
    }

    // The result is only checked with EXPECT, because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    COrderAnalysis Run() {
        COrderAnalysis analysis(*m_pParams, DataFolder() / "Form.dat");
        EXPECT_TRUE(analysis.Run(Records(), m_dir));
        return analysis;
    }
    // The missed-positions file is CP932, so it is converted to UTF-8 before being compared with
    // the literals here.
    std::string Missed(const char* name = kMissedPositionsFile) {
        std::string text;
        Cp932ToUtf8(ReadBytes(m_dir / name), text);
        return text;
    }

    std::unique_ptr<CShogiParamManager> m_pParams;
};

// With no records, every percentage and average prints as zero rather than failing on a division,
// and the rank table still runs from 1 to 81.
TEST_F(OrderAnalysisTest, AnEmptyFolderReportsZeroCountsAndZeroAverages) {
    const COrderAnalysis analysis = Run();
    const std::string& text = analysis.Text();
    EXPECT_NE(text.find("指し手解析を開始します\r\n対象ファイル数：0\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("順位\t序盤\t中盤\t終盤\r\n  1   0.0%    0.0%    0.0%\r\n"), std::string::npos);
    EXPECT_NE(text.find(" 81   0.0%    0.0%    0.0%\r\n"), std::string::npos);
    EXPECT_NE(text.find("平均順位    0.000      0.000      0.000\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("総合評価     0.00       0.00       0.00\r\n"), std::string::npos) << text;
    EXPECT_NE(Missed().find("対象ファイル数：0\r\n順位\t序盤"), std::string::npos);
}

// All 40 plies rank first, so the stage counts add up to 40 and each stage's rank-1 count equals
// its positions.
TEST_F(OrderAnalysisTest, PlayedMovesAlwaysFirstRankFirstEverywhere) {
    WriteOrderedRecord("first.kif", 40, true);
    const COrderAnalysis analysis = Run();
    long positions = 0;
    for (Stage stage : {Stage::kJoban, Stage::kChuuban, Stage::kShuuban}) {
        const COrderStageStats& s = analysis.Stats(stage);
        positions += s.m_nPositions;
        EXPECT_EQ(s.m_nRank[0], s.m_nPositions);
        // Only stages that have positions are checked for an average of 1, since an empty stage
        // averages 0.
        if (s.m_nPositions > 0) {
            EXPECT_DOUBLE_EQ(s.AverageRank(), 1.0);
        }
    }
    EXPECT_EQ(positions, 40);
    // This makes sure the text check below matches a real row rather than the all-zero table.
    ASSERT_GT(analysis.Stats(Stage::kJoban).m_nPositions, 0);
    EXPECT_NE(analysis.Text().find("  1  100.0%"), std::string::npos) << analysis.Text();
    EXPECT_NE(analysis.Text().find("平均順位    1.000"), std::string::npos);
}

TEST_F(OrderAnalysisTest, PlayedMovesAlwaysLastRankFarDown) {
    // Twelve plies, all opening, each the generator's last choice, average well past rank 10.
    WriteOrderedRecord("last.kif", 12, false);
    EXPECT_GT(Run().Stats(Stage::kJoban).AverageRank(), 10.0);
}

TEST_F(OrderAnalysisTest, BadlyScoredPlayedMovesAreWrittenAsMissedPositions) {
    // A professional game of the shared corpus: its players find moves the ordering scores low.
    const auto game = std::filesystem::path(MAROVAN_SOURCE_DIR).parent_path() /
                      "shared/corpus/records/public/json-kifu-format_test_files_kif_jt201409130101.kif";
    // The game comes from the shared corpus beside the source tree, and the test is skipped where
    // that corpus is absent.
    if (!std::filesystem::exists(game)) GTEST_SKIP() << "no shared corpus";
    std::filesystem::copy_file(game, Records() / "game.kif");
    const COrderAnalysis analysis = Run();
    ASSERT_GT(analysis.Missed(), 0);
    const std::string missed = Missed();
    // The first entry follows the header and is numbered NO.1, and an entry numbered with the
    // Missed() count is also present.
    EXPECT_NE(missed.find("まで\r\n\r\n後手番\r\n\r\nNO.1\r\n最善手："), std::string::npos)
        << missed.substr(0, 800);
    EXPECT_NE(missed.find(Format("\r\nNO.%d\r\n", analysis.Missed())), std::string::npos);
    EXPECT_NE(missed.find("\r\n順位："), std::string::npos);
    EXPECT_NE(missed.find("\r\nスコア：-"), std::string::npos);
    EXPECT_NE(missed.find("---------------------------------------------\r\n\r\n"), std::string::npos);
}

TEST_F(OrderAnalysisTest, ExtensionsChooseTheReaderAndBadFilesAreSkipped) {
    // Of these four files, only .txt is not a target, so three are counted. Only a.ki2 is read,
    // which gives the 6 opening positions.
    WriteOrderedRecord("a.ki2", 6, true);  // lower-case .ki2 is read as KI2
    WriteBytes(Records() / "b.KIX", "whatever");
    WriteBytes(Records() / "c.KIF",
               "x" + std::string(20000, 'x') + "\n");  // a line longer than a record line
    WriteBytes(Records() / "d.txt", "not a record");
    const COrderAnalysis analysis = Run();
    const std::string& text = analysis.Text();
    EXPECT_NE(text.find("対象ファイル数：3\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("b.KIX\r\n      ... 不明な拡張子:[KIX]\r\n"), std::string::npos) << text;
    EXPECT_NE(
        text.find("c.KIF\r\n      ... 読み込みに失敗しました。棋譜ファイル内容に問題があります。\r\n      "
                  "... 読み込み失敗\r\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(analysis.Stats(Stage::kJoban).m_nPositions, 6);
}

// A trace of the rotation: the current file becomes 00, 00 becomes 01, 03 becomes 04 and the old
// 04 is gone. Nothing was at 01, so 02 stays absent, and a new current file is written for the
// empty run.
TEST_F(OrderAnalysisTest, OlderFilesOfMissedPositionsMoveDownAndTheOldestIsDropped) {
    WriteBytes(m_dir / kMissedPositionsFile, "current");
    WriteBytes(m_dir / "読みもれ局面00.txt", "zero");
    WriteBytes(m_dir / "読みもれ局面03.txt", "three");
    WriteBytes(m_dir / "読みもれ局面04.txt", "four");
    Run();
    EXPECT_EQ(ReadBytes(m_dir / "読みもれ局面00.txt"), "current");
    EXPECT_EQ(ReadBytes(m_dir / "読みもれ局面01.txt"), "zero");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "読みもれ局面02.txt"));
    EXPECT_EQ(ReadBytes(m_dir / "読みもれ局面04.txt"), "three");
    EXPECT_NE(Missed().find("対象ファイル数：0"), std::string::npos);
}

// An output folder that does not exist makes Run return false, and its text holds only the error
// line.
TEST_F(OrderAnalysisTest, AFileThatCannotBeCreatedStopsTheRun) {
    COrderAnalysis analysis(*m_pParams, DataFolder() / "Form.dat");
    EXPECT_FALSE(analysis.Run(Records(), m_dir / "no such folder"));
    EXPECT_EQ(analysis.Text(), "      ... 出力ファイルが開けません\r\n");
}

}  // namespace
}  // namespace marovan::test
