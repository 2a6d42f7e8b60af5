/*
 * Tests the output window that mirrors a CInfoWindow channel. Text written to the channel reaches
 * the window's control only when ApplyPending runs; the fixture's Shown calls it before reading,
 * so every check sees all output so far. The tests cover markup-like peer text kept literal in its
 * colour, lines written before the window exists, Clear, trimming after 4000 lines, a worker
 * thread that writes while the UI runs, and where Toggle places the window. A font test checks
 * that the monospace font draws full-width characters at exactly twice the half width.
 */
#include "gui/outputwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <atomic>
#include <thread>

#include "gui/fonts.h"
#include "gui/qtapp.h"

namespace marovan {
namespace {

class OutputWindowTest : public ::testing::Test {
protected:
    // Level 9 is above the levels 0 and 3 that the tests pass to Output.
    OutputWindowTest() { m_Channel.SetOutputLevel(9); }
    QString Shown() {
        m_Window.ApplyPending();
        return m_Window.Control()->toPlainText();
    }

    CInfoWindow m_Channel;
    // Declared after m_Channel, so the channel is fully constructed before the window is built on
    // it.
    COutputWindow m_Window{m_Channel};
};

TEST_F(OutputWindowTest, PeerTextThatLooksLikeMarkupShowsLiterallyInItsColour) {
    m_Channel.Output("TCP受信(UI):<table>x\r\n", colour::kTeal, 3);
    // The doubled percent sign comes out unchanged, so Output does not treat its text as a format
    // string.
    m_Channel.Output("TCP送信:[%%CHAT <b>hi</b>]\r\n", colour::kPurple, 0);
    EXPECT_EQ(Shown(), QString::fromUtf8("TCP受信(UI):<table>x\nTCP送信:[%%CHAT <b>hi</b>]\n"));
    // charFormat reads the character before the cursor, so moving one step right reads the first
    // character of the block.
    QTextCursor cursor(m_Window.Control()->document()->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::Right);
    // Block 1 is the purple sent line and block 0 is the teal received line; each keeps its own
    // colour even though its text contains tags.
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(128, 0, 128));
    cursor = QTextCursor(m_Window.Control()->document()->findBlockByNumber(0));
    cursor.movePosition(QTextCursor::Right);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0, 128, 128));
}

TEST_F(OutputWindowTest, LinesWrittenBeforeTheWindowAreShownAndClearEmptiesIt) {
    CInfoWindow channel;
    channel.SetOutputLevel(9);
    // This line is written before the window exists and must still appear once the window applies
    // its pending text.
    channel.Output("早い行\r\n");
    COutputWindow window(channel);
    channel.Output("後の行\r\n");
    window.ApplyPending();
    EXPECT_EQ(window.Control()->toPlainText(), QString::fromUtf8("早い行\n後の行\n"));
    // After Clear only the line written afterwards remains, so the window drops what it showed
    // before.
    channel.Clear();
    channel.Output("x\r\n");
    window.ApplyPending();
    EXPECT_EQ(window.Control()->toPlainText(), QString::fromUtf8("x\n"));
}

TEST_F(OutputWindowTest, The4001stLineTrimsAQuarterAndTheLastLineStays) {
    // One line past 4000 starts the trim.
    for (int i = 0; i < 4001; ++i) m_Channel.Output("行 " + std::to_string(i) + "\r\n");
    const QString text = Shown();
    // The window must hold exactly the channel's trimmed text, minus carriage returns, so both
    // trim alike.
    EXPECT_EQ(text, QString::fromStdString(m_Channel.Text()).remove(QChar('\r')));
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    // After about a quarter of 4001 is removed, 2800 to 3200 lines are left, and the newest line
    // is still last.
    EXPECT_LT(lines.size(), 3200);
    EXPECT_GT(lines.size(), 2800);
    EXPECT_EQ(lines.back(), QString::fromUtf8("行 4000"));
    EXPECT_NE(lines.front(), QString::fromUtf8("行 0"));
}

TEST_F(OutputWindowTest, AWorkerWritingWhileTheUiRunsNeverWaitsForItAndLosesNothing) {
    constexpr int kLines = 100000;
    std::atomic<bool> done = false;
    // The worker writes without waiting for the UI thread, while the main thread keeps processing
    // events so the window can take text mid-stream.
    std::thread worker([&] {
        for (int i = 0; i < kLines; ++i) m_Channel.Output("worker " + std::to_string(i) + "\r\n");
        done = true;
    });
    while (!done) QApplication::processEvents();
    worker.join();
    const QString text = Shown();
    EXPECT_EQ(text, QString::fromStdString(m_Channel.Text()).remove(QChar('\r')));
    EXPECT_TRUE(text.endsWith(QString::fromUtf8("worker 99999\n")));
    // The trailing newline leaves one empty last block, hence the extra block allowed beyond
    // kMaxLines.
    EXPECT_LE(m_Window.Control()->document()->blockCount(), CInfoWindow::kMaxLines + 1);
}

TEST_F(OutputWindowTest, ShowingPlacesItRightOfTheMainWindowAndTheSameCommandHidesIt) {
    struct Case {
        QRect main, screen, expected;
    } cases[] = {
        // Room for the title bar above: it never leaves the top of the screen.
        {{0, 0, 1032, 780}, {0, 0, 1920, 1080}, {1032, 0, 880, 1048}},
        {{100, 50, 1032, 780}, {0, 0, 1280, 1024}, {1040, 0, 240, 992}},  // moved back onto the screen
        {{0, 0, 1032, 780}, {0, 0, 1100, 900}, {900, 0, 200, 868}},       // at least 200 wide
    };
    for (const Case& c : cases) {
        m_Window.Toggle(c.main, c.screen);
        EXPECT_TRUE(m_Window.isVisible());
        // The position comes from the frame but the size from the widget, so the expected
        // rectangle leaves out the window border.
        EXPECT_EQ(QRect(m_Window.frameGeometry().topLeft(), m_Window.size()), c.expected);
        // A second Toggle with the same rectangles hides the window again, so each case starts
        // hidden.
        m_Window.Toggle(c.main, c.screen);
        EXPECT_FALSE(m_Window.isVisible());
    }
}

TEST(FontTest, MonoFontFullWidthIsTwiceHalfWidthAtEvenSizes) {
    EXPECT_EQ(EvenPixelSize(9), 12);
    EXPECT_EQ(EvenPixelSize(10), 14);
    for (int px = 10; px <= 24; px += 2) {
        const QFont font = MonoFont(px);
        // QFontInfo reports the family actually resolved, so a missing font fails here instead of
        // silently falling back.
        EXPECT_EQ(QFontInfo(font).family(), QString::fromUtf8(kMonoFamily));
        const QFontMetrics metrics(font);
        const int half = metrics.horizontalAdvance(QChar('a'));
        EXPECT_EQ(metrics.horizontalAdvance(QString::fromUtf8("歩")), 2 * half) << px;
        EXPECT_EQ(metrics.horizontalAdvance(QString::fromUtf8("▲")), 2 * half) << px;
        // Three full-width characters plus four half-width ones add up to 3×2+4 = 10 half widths.
        EXPECT_EQ(metrics.horizontalAdvance(QString::fromUtf8("７６歩(77)")), 10 * half) << px;
    }
}

}  // namespace
}  // namespace marovan
