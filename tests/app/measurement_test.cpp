// The performance measurement with the scripted engine: judging answers, the test count, STOP, the
// result files, the all-files run and the failures a problem file can bring.
#include "app/measurement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game_fakes.h"
#include "board/handicap.h"
#include "board/notation.h"
#include "board/sfen.h"
#include "platform/scheduler.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "platform/uiqueue.h"
#include "records/recordcommon.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

// The internal text of a USI move of the start position ("歩76-77").
std::string Internal(const char* usi) {
    // A fresh board with handicap 0 gives the start position the USI text is read against.
    auto board = std::make_unique<CBoard>();
    SetHandicap(*board, 0);
    CSST m;
    // EXPECT rather than ASSERT is used, so a bad USI string records a failure and the function
    // still returns text.
    EXPECT_TRUE(ReadUsiMove(*board, usi, m));
    // Trailing spaces are trimmed so that the text can be searched for inside result lines.
    return std::string(records::TrimRight(GetString(m)));
}

// Builds the text of one problem on the start position, with the given accepted moves. tsume
// selects the mate type.
std::string StartProblem(const std::string& no, const std::vector<std::string>& answers, bool tsume = false) {
    auto board = std::make_unique<CBoard>();
    SetHandicap(*board, 0);
    return ProblemText(no, answers, *board, tsume);
}

class MeasurementTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // The scripted engine answers each request with m_Answer and the score m_nScore, read when
        // the request arrives, so a test can change them between runs.
        m_Engine.m_Script = [this](const CSearchRequest& r) { return PlayUsi(r, m_Answer, m_nScore); };
        CMeasurementHooks hooks;
        hooks.m_Message = [this](const std::string& text) { m_Messages.push_back(text); };
        hooks.m_Question = [this](const std::string& text) {
            m_Questions.push_back(text);
            return m_bYes;
        };
        // Time comes from the virtual scheduler. This file never advances it, so elapsed times
        // read zero.
        hooks.m_NowMs = [this] { return m_Scheduler.now(); };
        hooks.m_BuildOpeningTable = [this] {
            ++m_nBuilds;
            return std::string("序盤局面表の作成が完了しました");
        };
        // The form is built last so that it receives the filled hooks.
        m_pForm = std::make_unique<CMeasurement>(m_Engine, m_Scheduler, m_dir, hooks);
    }
    void WriteProblems(const std::string& name, const std::string& text) {
        // Problem files are written in CP932 as "<name>_pat.txt". Results converts the files it
        // reads back to UTF-8.
        WriteBytes(m_dir / (name + "_pat.txt"), Utf8ToCp932(text));
    }
    void RunToEnd() {
        // The UI queue is pumped until the run ends. The loop stops after 1000 pumps so a stuck
        // run cannot hang the test.
        for (int i = 0; i < 1000 && m_pForm->Running(); ++i) m_Queue.pump();
    }
    std::string Results(const std::string& name) {
        std::string text;
        Cp932ToUtf8(ReadBytes(m_dir / name), text);
        return text;
    }

    CManualUiQueue m_Queue;
    CScriptedEngine m_Engine{m_Queue};
    CVirtualScheduler m_Scheduler;
    std::unique_ptr<CMeasurement> m_pForm;
    std::string m_Answer = "7g7f";
    int m_nScore = 0;
    bool m_bYes = false;
    int m_nBuilds = 0;
    std::vector<std::string> m_Messages, m_Questions;
};

// A problem with no accepted moves is always marked ×. Either of two accepted moves is marked ○.
// In a mate problem the right move counts only with the score 29999.
TEST_F(MeasurementTest, AnswersAreJudgedAgainstEveryAcceptedMove) {
    struct Case {
        const char* name;
        std::string problem;
        const char* answer;
        int score;
        const char* mark;
    } cases[] = {
        {"no <BEST>", StartProblem("1", {}), "7g7f", 0, "×"},
        {"first of two", StartProblem("2", {Internal("2g2f"), Internal("7g7f")}), "2g2f", 0, "○"},
        {"second of two", StartProblem("3", {Internal("2g2f"), Internal("7g7f")}), "7g7f", 0, "○"},
        {"another move", StartProblem("4", {Internal("2g2f")}), "7g7f", 0, "×"},
        {"mate not found", StartProblem("5", {Internal("7g7f")}, true), "7g7f", 0, "×"},
        {"mate found", StartProblem("6", {Internal("7g7f")}, true), "7g7f", 29999, "○"},
    };
    // Every case rewrites the same file and runs it again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteProblems("Analysis00", c.problem);
        m_Answer = c.answer;
        m_nScore = c.score;
        m_pForm->MeasureOne();
        RunToEnd();
        EXPECT_NE(m_pForm->ResultLine().find(std::string(":") + Internal(c.answer) + c.mark + ","),
                  std::string::npos)
            << m_pForm->ResultLine();
        // Problems whose text starts with "<TYPE>TSUME" are sent as kProblem requests, and all
        // others as kGame.
        EXPECT_EQ(m_Engine.m_Requests.back().m_eRequest,
                  c.problem.starts_with("<TYPE>TSUME") ? RequestKind::kProblem : RequestKind::kGame);
    }
}

// With the count set to 3, only three of the five problems are sent. Problem 2 expects 2g2f while
// the engine plays 7g7f, so 2 of 3 are right. That shows as 66%, the truncation of 66.67. Level
// index 9 is sent as level 10 and leads the line.
TEST_F(MeasurementTest, TheTestCountLimitsTheProblemsAndThePercentageIsOfThoseRun) {
    std::string text = "# five problems, the first three run\r\n";
    for (int i = 1; i <= 5; ++i)
        text += StartProblem(std::to_string(i), {Internal(i == 2 ? "2g2f" : "7g7f")});
    WriteProblems("Analysis00", text);
    m_pForm->m_nTestCount = 3;
    m_pForm->m_nLevelIndex = 9;
    m_pForm->m_Comment = "three";
    m_pForm->MeasureOne();
    RunToEnd();
    EXPECT_EQ(m_Engine.m_Requests.size(), 3u);
    EXPECT_EQ(m_Engine.m_Requests[0].m_nLevel, 10);
    const std::string line = Results("Analysis00_rst.txt");
    EXPECT_TRUE(line.starts_with("3.6.0,10, ")) << line;
    EXPECT_NE(line.find(" 正解2(66%) three\n"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1);  // one line a run
    EXPECT_EQ(m_Messages, std::vector<std::string>{"計測終了"});
    EXPECT_NE(m_pForm->Text().find("NO:2  最善手:" + Internal("2g2f") + "\r\n"), std::string::npos);
}

TEST_F(MeasurementTest, StopWritesTheResultLineOfTheProblemsDone) {
    std::string text;
    for (int i = 1; i <= 3; ++i) text += StartProblem(std::to_string(i), {Internal("7g7f")});
    WriteProblems("Analysis00", text);
    // With no script, each request waits for an explicit Answer call.
    m_Engine.m_Script = nullptr;  // the engine thinks until answered
    m_pForm->MeasureOne();
    m_Engine.Answer(PlayUsi(m_Engine.m_Requests.back(), "7g7f"));
    m_Queue.pump();
    ASSERT_EQ(m_Engine.m_Requests.size(), 2u);
    // Stop comes while the second request is still open. Its late answer must not be judged, no
    // third request follows, and the line counts 1 of 1 with no closing message.
    m_pForm->Stop();
    m_Engine.Answer(PlayUsi(m_Engine.m_Requests.back(), "7g7f"));  // too late: not judged
    m_Queue.pump();
    EXPECT_FALSE(m_pForm->Running());
    EXPECT_EQ(m_Engine.m_Requests.size(), 2u);
    EXPECT_NE(Results("Analysis00_rst.txt").find(" 正解1(100%) \n"), std::string::npos)
        << Results("Analysis00_rst.txt");
    EXPECT_TRUE(m_Messages.empty());
}

TEST_F(MeasurementTest, AResultAfterTheDialogIsGoneFindsNothing) {
    WriteProblems("Analysis00", StartProblem("1", {Internal("7g7f")}));
    m_Engine.m_Script = nullptr;
    m_pForm->MeasureOne();
    // The form is destroyed with a request outstanding. Its answer still runs as one queued task
    // but writes no result file.
    m_pForm.reset();
    m_Engine.Answer(PlayUsi(m_Engine.m_Requests.back(), "7g7f"));
    EXPECT_EQ(m_Queue.pump(), 1);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "Analysis00_rst.txt"));
}

TEST_F(MeasurementTest, AllFilesRunsElevenFilesAndWritesTheSummaryLine) {
    for (int i = 0; i < CMeasurement::kFiles; ++i)
        WriteProblems(Format("Analysis%02d", i), StartProblem("1", {Internal(i % 2 == 0 ? "7g7f" : "2g2f")}));
    m_pForm->MeasureAll();
    RunToEnd();
    EXPECT_EQ(m_Engine.m_Requests.size(), 12u);
    EXPECT_NE(Results("Analysis11_rst.txt").find(" 正解0(0%)"), std::string::npos);
    const std::string summary = Results(kAllResultsFile);
    EXPECT_NE(summary.find(",   6,   12, 50%, 0:00.0 \n"), std::string::npos) << summary;
    EXPECT_EQ(m_Messages, std::vector<std::string>{"計測終了"});
}

// Three failures are tried in turn. First comes a missing file. Next is a file with only a comment
// and a type line, which holds no problems. Last is a bad second diagram after one good problem,
// which stops the run after the good one.
TEST_F(MeasurementTest, FileFailuresAreShownAndEndTheRun) {
    m_pForm->m_FileName = "Missing";
    m_pForm->MeasureOne();
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_TRUE(m_Messages[0].ends_with("Missing_pat.txt" + std::string("が開けません。"))) << m_Messages[0];

    WriteProblems("Empty", "# nothing\r\n<TYPE>TSUME\r\n");
    m_pForm->m_FileName = "Empty";
    m_pForm->MeasureOne();
    EXPECT_EQ(m_Messages.back(), "パターンが１件もありません");

    // The second diagram cannot be read: the file ends after the first problem.
    WriteProblems("Bad",
                  StartProblem("1", {Internal("7g7f")}) + "<NO>2\r\n<BOARD>\r\n|garbage|\r\n</BOARD>\r\n");
    m_pForm->m_FileName = "Bad";
    m_pForm->MeasureOne();
    RunToEnd();
    // Messages 0 and 1 come from the two earlier runs.
    ASSERT_GE(m_Messages.size(), 4u);
    EXPECT_EQ(m_Messages[2], "[|garbage|\r\n]はうまく読みこめませんでした。");
    EXPECT_EQ(m_Messages[3], "計測終了");
    EXPECT_NE(Results("Bad_rst.txt").find(" 正解1(100%)"), std::string::npos);
    EXPECT_FALSE(m_pForm->Running());
}

TEST_F(MeasurementTest, AResultFileThatCannotBeOpenedAsksWhetherToRetry) {
    WriteProblems("Analysis00", StartProblem("1", {Internal("7g7f")}));
    // A folder with the result file's name cannot be opened as a file. The retry question is asked
    // once, and m_bYes is false, so the run ends.
    std::filesystem::create_directory(m_dir / "Analysis00_rst.txt");
    m_pForm->MeasureOne();
    RunToEnd();
    ASSERT_EQ(m_Questions.size(), 1u);
    EXPECT_TRUE(m_Questions[0].ends_with("Analysis00_rst.txtが開けません。再試行しますか？"))
        << m_Questions[0];
    EXPECT_FALSE(m_pForm->Running());
}

TEST_F(MeasurementTest, TheOpeningTableIsNotRebuiltUnderARunningSearch) {
    // The answer is yes, but the thinking engine must still block the build and leave the engine's
    // data alone.
    m_bYes = true;
    m_Engine.SetThinking();
    m_pForm->MakeOpeningTable();
    EXPECT_EQ(m_nBuilds, 0);
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_EQ(m_Messages[0],
              "コンピュータの思考中は序盤局面表を作成できません。停止してから実行してください。");
    EXPECT_EQ(m_Engine.m_nClearedWhileThinking, 0);
}

TEST_F(MeasurementTest, TheOpeningTableAndMateButtonsAskFirst) {
    // With m_bYes false, both buttons ask and do nothing. With a yes, the opening table goes
    // through the build hook once, and the mate problems report completion without that hook.
    m_pForm->MakeOpeningTable();
    m_pForm->MakeMateProblems();
    EXPECT_EQ(m_nBuilds, 0);
    EXPECT_TRUE(m_Messages.empty());
    m_bYes = true;
    m_pForm->MakeOpeningTable();
    m_pForm->MakeMateProblems();
    EXPECT_EQ(m_nBuilds, 1);
    EXPECT_EQ(m_Questions,
              (std::vector<std::string>{
                  "序盤局面表を作成してよろしいですか？", "詰将棋問題を作成してよろしいですか？",
                  "序盤局面表を作成してよろしいですか？", "詰将棋問題を作成してよろしいですか？"}));
    EXPECT_EQ(m_Messages,
              (std::vector<std::string>{"序盤局面表の作成が完了しました", "詰将棋問題の作成が完了しました"}));
}

}  // namespace
}  // namespace marovan::test
