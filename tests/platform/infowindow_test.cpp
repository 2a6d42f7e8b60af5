/*
 * Tests CInfoWindow, the output channel whose level filter decides for each call whether text
 * reaches the in-memory buffer, the attached sinks and the Marovan.log file in the folder given to
 * Create. A sink such as ShownText receives append, clear and removeFront calls, so comparing it
 * with Text() shows that a window would stay in step with the buffer. The log is written in CP932,
 * so the tests compare it with Utf8ToCp932 of the expected text. Further tests cover the trim past
 * kMaxLines, calls from several threads, command-line mode and the process-wide channel that the
 * free functions reach.
 */
#include "platform/infowindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/strformat.h"
#include "platform/text.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

namespace fs = std::filesystem;

// Keeps what a window would show, replaying the channel's calls.
class ShownText : public IOutputSink {
public:
    // The colour is ignored, so m_text holds only the bytes, ready to compare with Text().
    void append(std::string_view text, Rgb) override { m_text += text; }
    void clear() override { m_text.clear(); }
    // Fails the test unless the removed bytes are exactly the current front, so a trim that tells
    // the sink something other than what it cut is caught; m_nTrims counts the trims.
    void removeFront(std::string_view removed) override {
        EXPECT_EQ(m_text.compare(0, removed.size(), removed), 0);
        m_text.erase(0, removed.size());
        ++m_nTrims;
    }
    std::string m_text;
    int m_nTrims = 0;
};

class InfoWindow : public test::TempFolderTest {
protected:
    // Raw bytes as written, which are CP932; an empty string means nothing was logged.
    std::string Log() { return test::ReadBytes(m_dir / "Marovan.log"); }
};

TEST_F(InfoWindow, LevelFilterDecidesForWindowAndLogAlike) {
    struct Case {
        int outputLevel, callLevel;
        bool shown;
    };
    // Text appears only when the output level is nonzero and the call level is at most the output
    // level: 5 with 5 or 0 shows, 5 with 9 does not, and level 0 hides even a call at level 0.
    const Case cases[] = {
        {5, 9, false}, {5, 5, true}, {5, 0, true}, {0, 0, false}, {9, 9, true}, {1, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Format("OUTPUT_LEVEL=%d call level %d", c.outputLevel, c.callLevel));
        // The log is appended to across windows, so each case starts from a fresh file.
        fs::remove(m_dir / "Marovan.log");
        CInfoWindow w;
        w.Create(c.outputLevel, true, m_dir);
        ASSERT_TRUE(w.HasLog());
        w.Output("トレース\r\n", colour::kNavy, c.callLevel);
        EXPECT_EQ(w.Text(), c.shown ? "トレース\r\n" : "");
        EXPECT_EQ(Log(), c.shown ? Utf8ToCp932("トレース\r\n") : "");
    }
}

TEST_F(InfoWindow, KeepsColoursAndWritesTheLogWhileWritingIsDisabled) {
    CInfoWindow w;
    w.Create(9, true, m_dir);
    w.Output("a", colour::kTeal);
    w.Output("b\r\n", colour::kTeal);
    w.Output("エラー\r\n", colour::kDarkRed);
    w.SetWritingEnabled(false);
    w.Output("hidden\r\n");
    // The "a" and "b\r\n" calls share a colour and merge into one run, while "hidden" reaches the
    // log but not the runs.
    const std::vector<OutputRun> expected = {{"ab\r\n", colour::kTeal}, {"エラー\r\n", colour::kDarkRed}};
    EXPECT_EQ(w.Runs(), expected);
    EXPECT_EQ(w.LineCount(), 2);
    EXPECT_EQ(Log(), Utf8ToCp932("ab\r\nエラー\r\nhidden\r\n"));

    // The sink is attached after text already exists; after Clear both the buffer and the sink
    // must be empty.
    ShownText shown;
    w.AddSink(&shown);
    w.SetWritingEnabled(true);
    w.Output("x\r\n");
    w.Clear();
    EXPECT_EQ(w.Text(), "");
    EXPECT_EQ(w.LineCount(), 0);
    EXPECT_EQ(shown.m_text, "");
}

TEST_F(InfoWindow, LineAfterTheFourThousandthTrimsAboutTheFirstQuarter) {
    CInfoWindow w;
    w.SetOutputLevel(9);
    ShownText shown;
    w.AddSink(&shown);
    // Each line "行 NNNN\r\n" is 10 UTF-8 bytes, so fullLength is 40000. The alternating colours
    // keep every line a separate run.
    for (int i = 1; i <= CInfoWindow::kMaxLines; ++i)
        w.Output(Format("行 %04d\r\n", i), i % 2 ? colour::kBlack : colour::kNavy);
    EXPECT_EQ(w.LineCount(), 4000);
    const size_t fullLength = w.Text().size();

    w.Output("最後の行\r\n", colour::kDarkGreen);
    const std::string text = w.Text();
    EXPECT_EQ(shown.m_nTrims, 1);
    EXPECT_EQ(shown.m_text, text);
    // About a quarter gone, cut at a line start, the newest line at the end.
    EXPECT_NEAR(static_cast<double>(text.size()), fullLength * 0.75, fullLength * 0.01);
    EXPECT_EQ(text.rfind("行 ", 0), 0u);
    EXPECT_TRUE(text.ends_with("行 4000\r\n最後の行\r\n"));
    // After trimming, the line counter must still match the newlines actually kept.
    EXPECT_EQ(w.LineCount(), std::count(text.begin(), text.end(), '\n'));
    EXPECT_GT(w.LineCount(), 2900);
    EXPECT_LT(w.LineCount(), 3100);
    EXPECT_EQ(w.Runs().back(), (OutputRun{"最後の行\r\n", colour::kDarkGreen}));
}

TEST_F(InfoWindow, LogKeepsGrowingAcrossRuns) {
    for (int run = 1; run <= 2; ++run) {
        CInfoWindow w;
        // Each window appends to the same log, so two runs leave two lines. The window created
        // with false for logging adds nothing.
        w.Create(1, true, m_dir);
        w.Output(Format("起動 %d\r\n", run));
    }
    EXPECT_EQ(Log(), Utf8ToCp932("起動 1\r\n起動 2\r\n"));

    CInfoWindow off;
    off.Create(1, false, m_dir);
    off.Output("not logged\r\n");
    EXPECT_EQ(Log(), Utf8ToCp932("起動 1\r\n起動 2\r\n"));
}

TEST_F(InfoWindow, LogThatCannotBeOpenedIsLeftOutSilently) {
    CInfoWindow w;
    // The folder does not exist, so the log cannot be opened; the window still works without it.
    w.Create(1, true, m_dir / "missing" / "folder");
    EXPECT_FALSE(w.HasLog());
    w.Output("still shown\r\n");
    EXPECT_EQ(w.Text(), "still shown\r\n");
}

TEST_F(InfoWindow, CallsFromManyThreadsAreNeverInterleaved) {
    CInfoWindow w;
    w.Create(3, true, m_dir);
    ShownText shown;
    w.AddSink(&shown);
    // Four threads making 300 calls of three lines each give 3600 lines, under the 4000-line trim,
    // so every call's triple survives to be counted.
    constexpr int kThreads = 4, kCalls = 300;  // 3600 lines: below the trim
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&w, t] {
            for (int i = 0; i < kCalls; ++i)
                w.Output(Format("begin %d.%d\r\nmiddle %d.%d\r\nend %d.%d\r\n", t, i, t, i, t, i),
                         t % 2 ? colour::kPurple : colour::kTeal, 3);
        });
    }
    for (std::thread& th : threads) th.join();

    std::string logText;
    // The log holds CP932 and must be decoded before its lines are compared with UTF-8 text.
    ASSERT_TRUE(Cp932ToUtf8(Log(), logText));
    for (const std::string& all : {w.Text(), shown.m_text, logText}) {
        std::istringstream in(all);
        std::string a, b, c;
        int calls = 0;
        // getline leaves the trailing '\r' on each line; it ends up in id as well, so the middle
        // and end lines still compare equal. Three consecutive lines with one id prove that no
        // other call cut in.
        while (std::getline(in, a) && std::getline(in, b) && std::getline(in, c)) {
            ASSERT_EQ(a.rfind("begin ", 0), 0u) << a;
            const std::string id = a.substr(6);
            ASSERT_EQ(b, "middle " + id);
            ASSERT_EQ(c, "end " + id);
            ++calls;
        }
        EXPECT_EQ(calls, kThreads * kCalls);
    }
}

TEST_F(InfoWindow, CommandLineModeSendsErrorsToStandardErrorWhateverTheLevel) {
    CInfoWindow w;
    w.Create(0, true, m_dir);
    // In command-line mode, dark red error text goes to standard error even at level 0, with CR LF
    // written as LF; the window and the log still follow the level.
    w.SetCommandLineMode(true);
    ::testing::internal::CaptureStderr();
    w.Output("ふつう\r\n");
    w.Output("エラー\r\n", colour::kDarkRed);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "エラー\n");
    EXPECT_EQ(w.Text(), "");  // level 0 still keeps the window and the log empty
    EXPECT_EQ(Log(), "");

    w.SetOutputLevel(3);
    ::testing::internal::CaptureStderr();
    w.Output("trace\r\n", colour::kNavy, 5);
    w.Output("shown\r\n", colour::kNavy, 3);
    w.Output("error\r\n", colour::kDarkRed);
    // At level 3, text that passes the filter also goes to standard error, and the level-5 trace
    // goes nowhere.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "shown\nerror\n");
    EXPECT_EQ(w.Text(), "shown\r\nerror\r\n");
}

TEST(OutputChannel, FreeFunctionsReachTheProcessWideChannelOnlyWhenConfigured) {
    // The process-wide channel starts at level 0, so the free functions drop everything until a
    // capture raises the level.
    ASSERT_EQ(TheInfoWindow().OutputLevel(), 0);
    TheInfoWindow().Clear();
    Output("dropped\r\n");
    OutputError("dropped too\r\n");
    EXPECT_EQ(TheInfoWindow().Text(), "");
    {
        // For its scope, the capture sets the level to 5 and records runs. The level-9 call is
        // dropped and OutputError arrives dark red. When the capture ends, the level is back to 0.
        COutputCapture capture(5);
        Output("search\r\n", colour::kNavy, 5);
        Output("mouse\r\n", colour::kTeal, 9);
        OutputError("bad\r\n");
        const std::vector<OutputRun> expected = {{"search\r\n", colour::kNavy},
                                                 {"bad\r\n", colour::kDarkRed}};
        EXPECT_EQ(capture.Runs(), expected);
        EXPECT_TRUE(capture.Contains("bad"));
    }
    EXPECT_EQ(TheInfoWindow().OutputLevel(), 0);
    // Cleared so that later tests see an empty process-wide channel.
    TheInfoWindow().Clear();
}

}  // namespace
}  // namespace marovan
