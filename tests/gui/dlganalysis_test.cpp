// The measurement dialog driven as a user drives it, over an engine that answers when told; and a
// picture of it for the eye.
#include "gui/dlganalysis.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/gameengine.h"
#include "board/sfen.h"
#include "gui/qtapp.h"
#include "platform/scheduler.h"
#include "platform/text.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

// Thinks until Answer, then announces 7g7f.
class CHeldEngine : public IGameEngine {
public:
    // Keeps the completion callback and reads 7g7f on a copy of the request's start board as the
    // best move. Nothing finishes until Answer calls that callback, so the test decides when the
    // measurement ends. Answer must therefore follow a Start, because m_Done is empty before one.
    bool Start(const CSearchRequest& request, std::function<void(SearchOutcome)> done) override {
        m_Done = std::move(done);
        m_Result = CSearchResult{};
        auto board = std::make_unique<CBoard>(*request.m_pStart);
        ReadUsiMove(*board, "7g7f", m_Result.m_BestSST);
        ++m_nStarted;
        return true;
    }
    void Answer() { m_Done(SearchOutcome::kMove); }
    void Stop() override {}
    bool IsThinking() const override { return false; }
    CSearchResult Result() const override { return m_Result; }
    CSearchStatus Status() const override { return {}; }
    void ClearTables() override {}
    int ThreadCount() const override { return 1; }
    bool SearchNow(const CSearchRequest&, int, CSearchResult&) override { return false; }
    void SetInvestigation(const CBoard&, int) override {}
    std::vector<CTreeItem> TreeItems(const std::vector<std::string>&) override { return {}; }

    // Counts the calls to Start, so the test can tell whether a run actually began.
    int m_nStarted = 0;

private:
    std::function<void(SearchOutcome)> m_Done;
    CSearchResult m_Result;
};

class DlgAnalysisTest : public test::TempFolderTest {};

TEST_F(DlgAnalysisTest, ButtonsRunAFileAndStayDisabledWhileItRuns) {
    CHeldEngine engine;
    CVirtualScheduler scheduler;
    std::vector<std::string> messages, questions;
    CMeasurementHooks hooks;
    hooks.m_Message = [&](const std::string& text) { messages.push_back(text); };
    hooks.m_Question = [&](const std::string& text) {
        questions.push_back(text);
        // Every question is answered no, and only its text is kept.
        return false;
    };
    // Time comes from the virtual scheduler, so advance(1000) shows up as one second in the
    // total-time label.
    hooks.m_NowMs = [&] { return scheduler.now(); };
    CDlgAnalysis dialog(engine, scheduler, m_dir, hooks);
    dialog.show();
    auto* file = dialog.findChild<QLineEdit*>("file");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->text(), "Analysis00");
    auto* level = dialog.findChild<QComboBox*>("level");
    ASSERT_EQ(level->count(), 21);
    EXPECT_EQ(level->currentText().toStdString(), "ベース");
    level->setCurrentIndex(4);
    file->setText("Mine");
    // A pattern whose board section is empty. Measuring must refuse with two messages and leave
    // the measure button enabled.
    test::WriteBytes(m_dir / "Mine_pat.txt", "<NO>1\r\n<BOARD>\r\n</BOARD>\r\n");

    dialog.findChild<QPushButton*>("measure")->click();
    // The diagram is empty: the file has no problem to run.
    EXPECT_EQ(messages,
              (std::vector<std::string>{"[]はうまく読みこめませんでした。", "パターンが１件もありません"}));
    EXPECT_TRUE(dialog.findChild<QPushButton*>("measure")->isEnabled());

    auto board = std::make_unique<CBoard>();
    ASSERT_TRUE(ReadSFEN(*board, "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"));
    // One problem from the start position, converted to CP932 bytes before it is written.
    test::WriteBytes(m_dir / "Mine_pat.txt", Utf8ToCp932(ProblemText("1", {"歩76-77"}, *board, false)));
    dialog.findChild<QPushButton*>("measure")->click();
    EXPECT_EQ(engine.m_nStarted, 1);
    // While a problem runs, the measure button stays disabled and the stop button is enabled,
    // until Answer ends the run.
    EXPECT_FALSE(dialog.findChild<QPushButton*>("measure")->isEnabled());
    EXPECT_TRUE(dialog.findChild<QPushButton*>("stop")->isEnabled());
    scheduler.advance(1000);
    EXPECT_EQ(dialog.findChild<QLabel*>("problemNo")->text(), "1");
    EXPECT_EQ(dialog.findChild<QLabel*>("totalTime")->text(), "0:00:01");
    engine.Answer();
    EXPECT_EQ(messages.back(), "計測終了");
    EXPECT_TRUE(dialog.findChild<QPushButton*>("measure")->isEnabled());
    // Index 4 was chosen in the level combo earlier, and the result file must record it in this
    // line.
    EXPECT_NE(test::ReadBytes(m_dir / "Mine_rst.txt").find("3.6.0, 5, "), std::string::npos);

    dialog.findChild<QPushButton*>("mateProblems")->click();
    EXPECT_EQ(questions.back(), "詰将棋問題を作成してよろしいですか？");

    const auto picture = std::filesystem::path(MAROVAN_BINARY_DIR) / "dlganalysis.png";
    // The grabbed picture goes to the build folder so it can be looked at, and the save itself
    // must succeed.
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(picture.string())));
}

}  // namespace
}  // namespace marovan
