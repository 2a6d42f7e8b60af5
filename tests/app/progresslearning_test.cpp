/*
 * These tests cover progress learning. StorePositions turns one record into positions whose
 * targets rise evenly from 0 at the start to 220 at the last position, within the capacity set by
 * SetCapacity. Run scans a records folder, rewrites PhaseIN.txt with one line per position,
 * appends one result line to PhaseOUT.txt and returns an outcome kind with its message texts. The
 * dialog model starts the same work on a worker, and its results arrive only when the UI queue is
 * pumped.
 */
#include "app/progresslearning.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/learndialog.h"
#include "board/handicap.h"
#include "eval/param.h"
#include "platform/infowindow.h"
#include "platform/uiqueue.h"
#include "records/record_fixture.h"
#include "records/recordfile.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

// As a macro, the ten moves can be spliced into any braced list of USI strings.
#define TEN_MOVES "7g7f", "3c3d", "2g2f", "8c8d", "2f2e", "8d8e", "6i7h", "4a3b", "2e2d", "2c2d"

std::vector<int> Targets(const CProgressLearning& learning) {
    std::vector<int> t;
    for (const CProgressPosition& p : learning.Positions()) t.push_back(p.m_nTarget);
    return t;
}

// The last column of each row of PhaseIN.txt.
std::vector<int> FileTargets(const std::string& text) {
    std::vector<int> t;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) t.push_back(std::stoi(line.substr(line.find_last_of(' ') + 1)));
    return t;
}

int Count(const std::string& text, char c) {
    return static_cast<int>(std::count(text.begin(), text.end(), c));
}

TEST(ProgressLearningTest, TargetsRunFromZeroToTwoHundredTwentyOverTheRecords) {
    struct Case {
        std::unique_ptr<CGameRecord> rec;
        std::vector<int> targets;
    };
    // Target i of n is 220 * i / n, truncated. With 10 moves that is 22 * i. With 7 moves, i = 4
    // gives 125.7 and so 125, which shows truncation rather than rounding.
    Case cases[2] = {{test::RecordFromUsi({TEN_MOVES}), {0, 22, 44, 66, 88, 110, 132, 154, 176, 198, 220}},
                     {test::RecordFromUsi({"7g7f", "3c3d", "2g2f", "8c8d", "2f2e", "8d8e", "6i7h"}),
                      {0, 31, 62, 94, 125, 157, 188, 220}}};
    for (Case& c : cases) {
        test::AddEnd(*c.rec, kStatusResign);  // 11 and 8 records with the closing one
        CProgressLearning learning("unused", "unused");
        learning.SetCapacity(200);
        ASSERT_TRUE(learning.StorePositions(*c.rec));
        EXPECT_EQ(Targets(learning), c.targets);
        // The last position is the one before the resignation: all the moves made, none more.
        EXPECT_EQ(learning.Positions().back().m_nTesuu, c.rec->m_Moves.Size() - 1);
    }
}

// An empty record and one that resigns on the first move both yield no position with a target.
// Each is refused with a line of output.
TEST(ProgressLearningTest, RecordsTooShortForATargetAreSkippedWithALine) {
    auto empty = test::RecordFromUsi({});
    auto resignAtOnce = test::RecordFromUsi({});
    test::AddEnd(*resignAtOnce, kStatusResign);
    for (const CGameRecord* rec : {empty.get(), resignAtOnce.get()}) {
        CProgressLearning learning("unused", "unused");
        learning.SetCapacity(10);
        COutputCapture out;
        EXPECT_FALSE(learning.StorePositions(*rec));
        EXPECT_TRUE(learning.Positions().empty());
        EXPECT_TRUE(out.Contains("使いません")) << out.Text();
    }
}

TEST(ProgressLearningTest, AFullTableStopsTheRecordWithItsLine) {
    auto rec = test::RecordFromUsi({TEN_MOVES});
    CProgressLearning learning("unused", "unused");
    // A ten-move record needs more than 4 rows, so storing stops once the table is full, keeps the
    // 4 stored and returns false.
    learning.SetCapacity(4);
    COutputCapture out;
    EXPECT_FALSE(learning.StorePositions(*rec));
    EXPECT_EQ(learning.Positions().size(), 4u);
    EXPECT_TRUE(out.Contains("局面数が確保した数を超えた！！！")) << out.Text();
}

// LEARN holds three copies of the same even game as .kif, .Ki2 and .CSA, a valid record renamed to
// .txt, and a handicap game. The data folder starts empty.
class ProgressLearningFolderTest : public test::TempFolderTest {
protected:
    void SetUp() override {
        test::TempFolderTest::SetUp();
        m_learn = m_dir / "LEARN";
        m_data = m_dir / "Data";
        std::filesystem::create_directories(m_learn);
        std::filesystem::create_directories(m_data);
        auto game = test::RecordFromUsi({TEN_MOVES});
        test::AddEnd(*game, kStatusResign);
        // Endings in any case count; other endings are neither counted nor read.
        ASSERT_TRUE(WriteRecordFile(m_learn / "a.kif", *game));
        ASSERT_TRUE(WriteRecordFile(m_learn / "b.Ki2", *game));
        ASSERT_TRUE(WriteRecordFile(m_learn / "c.CSA", *game));
        ASSERT_TRUE(WriteRecordFile(m_learn / "d.kif", *game));
        // The file is written as .kif and then renamed, so its content is a good record and only
        // its extension keeps it out of the count.
        std::filesystem::rename(m_learn / "d.kif", m_learn / "d.txt");
        auto handicap = NewGameRecord();
        SetHandicap(handicap->m_StartBoard, 1);
        // The moves are read against the handicap board one after another, so each is parsed in
        // the position it is played from.
        handicap->m_nStartIdx = 1;
        auto board = std::make_unique<CBoard>(handicap->m_StartBoard);
        for (const char* usi : {"5a4b", "7g7f"}) {
            CSST m;
            ASSERT_TRUE(ReadUsiMove(*board, usi, m));
            handicap->m_Moves.Add(m);
            board->Move(m);
        }
        ASSERT_TRUE(WriteRecordFile(m_learn / "e.kif", *handicap));
    }
    std::filesystem::path m_learn, m_data;
};

// Four files count (a, b, c and e). The handicap game e is named but rejected, so three games of
// 11 positions give 33 rows, each running 0, 22, …, 220. PhaseIN.txt is rewritten each run, while
// PhaseOUT.txt gains one line of 13 commas per run.
TEST_F(ProgressLearningFolderTest, EvenGamesOfTheThreeEndingsAreLearnedAndEachRunAppendsOneLine) {
    for (int run = 1; run <= 2; ++run) {
        CProgressLearning learning(m_data, m_learn);
        COutputCapture out;
        const std::atomic<bool> never{false};
        const CProgressLearningOutcome outcome = learning.Run(never);
        ASSERT_EQ(outcome.m_eKind, CProgressLearningOutcome::Kind::Done) << out.Text();
        EXPECT_EQ(outcome.m_MessageBox, "進行度 機械学習終了");
        EXPECT_TRUE(out.Contains("対象ファイル数：4\r\n")) << out.Text();
        EXPECT_FALSE(out.Contains("d.txt"));
        // The handicap record is reported, its winner tag first, and not read.
        EXPECT_TRUE(out.Contains("e.kif\r\n [不明]       ... 読み込み失敗\r\n")) << out.Text();
        EXPECT_TRUE(out.Contains("登録局面数：33   領域使用率：6%\r\n")) << out.Text();
        const std::string in = test::ReadBytes(m_data / "PhaseIN.txt");
        EXPECT_EQ(Count(in, '\n'), 33);  // rewritten by every run
        std::vector<int> expected;
        for (int game = 0; game < 3; ++game) {
            for (int i = 0; i <= 10; ++i) expected.push_back(22 * i);
        }
        EXPECT_EQ(FileTargets(in), expected);
        const std::string result = test::ReadBytes(m_data / "PhaseOUT.txt");
        EXPECT_EQ(Count(result, '\n'), run);
        EXPECT_EQ(Count(result, ','), 13 * run);
    }
}

TEST_F(ProgressLearningFolderTest, AnUnwritableDataFileEndsWithItsMessageAndNoResult) {
    // The data folder does not exist, so PhaseIN.txt cannot be opened, and the message names its
    // full path.
    CProgressLearning learning(m_dir / "missing", m_learn);
    const std::atomic<bool> never{false};
    COutputCapture out;
    const CProgressLearningOutcome outcome = learning.Run(never);
    EXPECT_EQ(outcome.m_eKind, CProgressLearningOutcome::Kind::Failed);
    EXPECT_EQ(outcome.m_MessageBox,
              (m_dir / "missing" / "PhaseIN.txt").string() + "が書き込みオープンできません");
}

TEST_F(ProgressLearningFolderTest, TheDialogLearnsOnAWorkerAndReportsThroughTheQueue) {
    CShogiParamManager params(m_data);
    CManualUiQueue queue;
    std::vector<std::string> boxes;
    auto model = std::make_unique<CLearnDialogModel>(
        m_data, params, queue, [&](const std::string& text, bool) { boxes.push_back(text); });
    bool finished = false;
    model->m_OnFinished = [&](const CProgressLearningOutcome&) { finished = true; };
    // The dialog's records are in LEARN beside its data folder.
    EXPECT_EQ(CProgressLearning::LearnFolder(m_data), std::filesystem::absolute(m_learn));
    COutputCapture out;
    // StartProgressLearning returns while the worker still runs. The finish callback fires only
    // from a queue pump, hence the bounded pumpUntil.
    model->StartProgressLearning();
    EXPECT_TRUE(model->Running());
    ASSERT_TRUE(queue.pumpUntil([&] { return finished; }, std::chrono::seconds(60)));
    EXPECT_FALSE(model->Running());
    EXPECT_EQ(boxes, std::vector<std::string>{"進行度 機械学習終了"});

    // Once the progress run has ended, the other learning command only reports kLearnNotBuilt
    // through the message callback.
    model->StartLearning();
    EXPECT_EQ(boxes.back(), kLearnNotBuilt);
}

// With no records there are no rows, so the regression step fails with its own box and no result
// file is created.
TEST_F(ProgressLearningFolderTest, AFolderWithoutRecordsEndsWithTheRegressionsBoxAndNoResult) {
    std::filesystem::create_directories(m_dir / "empty");
    CProgressLearning learning(m_data, m_dir / "empty");
    const std::atomic<bool> never{false};
    COutputCapture out;
    const CProgressLearningOutcome outcome = learning.Run(never);
    EXPECT_EQ(outcome.m_eKind, CProgressLearningOutcome::Kind::Failed);
    EXPECT_EQ(outcome.m_RegressionBox, "データが一行も無い");
    EXPECT_EQ(outcome.m_MessageBox, "回帰分析中にエラー");
    EXPECT_TRUE(out.Contains("対象ファイル数：0\r\n")) << out.Text();
    EXPECT_FALSE(std::filesystem::exists(m_data / "PhaseOUT.txt"));
}

TEST_F(ProgressLearningFolderTest, AStopRequestEndsTheLearningWithoutAResult) {
    CProgressLearning learning(m_data, m_learn);
    // The flag is already set before Run starts, so it stops with no message and writes no result.
    const std::atomic<bool> stop{true};
    COutputCapture out;
    const CProgressLearningOutcome outcome = learning.Run(stop);
    EXPECT_EQ(outcome.m_eKind, CProgressLearningOutcome::Kind::Stopped);
    EXPECT_TRUE(outcome.m_MessageBox.empty());
    EXPECT_FALSE(std::filesystem::exists(m_data / "PhaseOUT.txt"));
}

TEST_F(ProgressLearningFolderTest, TheDialogsStopSaysSoAndTheWorkerStillReports) {
    CShogiParamManager params(m_data);
    CManualUiQueue queue;
    CLearnDialogModel model(m_data, params, queue, [](const std::string&, bool) {});
    bool finished = false;
    model.m_OnFinished = [&](const CProgressLearningOutcome&) { finished = true; };
    COutputCapture out;
    model.StartProgressLearning();
    // Stop comes right after the start. The worker still posts its outcome, so the callback runs,
    // Running turns false and the stop line is printed.
    model.Stop();
    ASSERT_TRUE(queue.pumpUntil([&] { return finished; }, std::chrono::seconds(60)));
    EXPECT_FALSE(model.Running());
    EXPECT_TRUE(out.Contains("★学習停止\r\n"));
}

}  // namespace
}  // namespace marovan
