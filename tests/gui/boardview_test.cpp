/*
 * Tests the board widget through its input interface and its picture. CRecordingInput logs each
 * call the view makes as a short string, and the tests compare that log after sending Qt mouse,
 * wheel, resize and widget events. The drag tests set a state with a picked piece and compare
 * rectangles of Picture() before and after cursor moves. That shows the piece drawn at the cursor
 * and its old spot restored. The scaling test checks that drawing and click points both follow the
 * window's size.
 */
#include "gui/boardview.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "gui/qtapp.h"
#include "platform/strformat.h"

namespace marovan {
namespace {

// Keeps every call as one string in arrival order, so one EXPECT_EQ compares the whole sequence.
// For example, "D212,404" is a left press at (212, 404).
class CRecordingInput : public IBoardViewInput {
public:
    void LeftButtonDown(int x, int y) override { m_events.push_back(Format("D%d,%d", x, y)); }
    void MouseMove(int x, int y) override { m_events.push_back(Format("M%d,%d", x, y)); }
    void LeftButtonUp(int x, int y) override { m_events.push_back(Format("U%d,%d", x, y)); }
    void RightButtonUp() override { m_events.push_back("R"); }
    void Wheel(bool towardsUser) override { m_events.push_back(towardsUser ? "W+" : "W-"); }
    void MoveListSelected(int row) override { m_events.push_back(Format("S%d", row)); }
    void CommentEdited(const std::string& text) override { m_events.push_back("C" + text); }
    std::vector<std::string> m_events;
};

// Each test gets a fresh 1032 × 705 view with the recorder as its input. m_Input is declared
// before m_View, so it is built first and destroyed last, and it outlives the view that points to
// it.
class BoardViewTest : public ::testing::Test {
protected:
    BoardViewTest() : m_View(CBoardImages::Load(test::SourceData(), "駒_１文字")) {
        m_View.resize(1032, 705);
        m_View.SetInput(&m_Input);
    }
    // Sends a plain move with no button held straight to the view, with the local point and its
    // global position.
    void SendMove(QPoint at) {
        QMouseEvent event(QEvent::MouseMove, at, m_View.mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(&m_View, &event);
    }
    CRecordingInput m_Input;
    CBoardView m_View;
};

// A click reaches the logic as a press and then a release at the same point. A right click arrives
// as R alone. A wheel delta of -120 arrives as W+ (towards the user), and +120 arrives as W-.
TEST_F(BoardViewTest, MouseAndWheelReachTheLogicAsWindowPointsInOrder) {
    QTest::mouseClick(&m_View, Qt::LeftButton, {}, QPoint(212, 404));
    QTest::mousePress(&m_View, Qt::LeftButton, {}, QPoint(212, 404));
    SendMove(QPoint(216, 404));
    QTest::mouseRelease(&m_View, Qt::LeftButton, {}, QPoint(212, 340));
    QTest::mouseClick(&m_View, Qt::RightButton, {}, QPoint(300, 300));
    for (const int delta : {-120, 120}) {
        QWheelEvent event(QPointF(300, 300), m_View.mapToGlobal(QPointF(300, 300)), {}, QPoint(0, delta),
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&m_View, &event);
    }
    EXPECT_EQ(m_Input.m_events, (std::vector<std::string>{"D212,404", "U212,404", "D212,404", "M216,404",
                                                          "U212,340", "R", "W+", "W-"}));
}

// The king is grabbed 30, 32 inside its square. With the cursor at (400, 300), its top-left corner
// is at (370, 268). The move on to (200, 200) must then put the old rectangle back as it was.
TEST_F(BoardViewTest, ADraggedPieceFollowsTheCursorAndLeavesNothingBehind) {
    CBoardViewState s = m_View.State();
    s.m_nCell[8][4] = PieceCode(0, 0, kKing);
    s.m_nGameState = 5;
    s.m_nPickedColumn = 4;
    s.m_nPickedRow = 8;
    s.m_nGrabX = 30;
    s.m_nGrabY = 32;
    m_View.SetState(s);
    const QImage before = m_View.Picture();
    SendMove(QPoint(400, 300));
    EXPECT_NE(m_View.Picture().copy(370, 268, 60, 64), before.copy(370, 268, 60, 64));
    SendMove(QPoint(200, 200));
    // This checks 4 pixels more to the right and below than the piece covers, so leftovers at the
    // edges also fail.
    EXPECT_EQ(m_View.Picture().copy(370, 268, 64, 68), before.copy(370, 268, 64, 68));  // restored
    EXPECT_NE(m_View.Picture().copy(170, 168, 60, 64), before.copy(170, 168, 60, 64));
}

// The 500 ms refresh redraws the window while the button is held and the mouse rests.
TEST_F(BoardViewTest, ADraggedPieceStaysThroughARedraw) {
    CBoardViewState s = m_View.State();
    s.m_nCell[8][4] = PieceCode(0, 0, kKing);
    s.m_nGameState = 5;
    s.m_nPickedColumn = 4;
    s.m_nPickedRow = 8;
    s.m_nGrabX = 30;
    s.m_nGrabY = 32;
    m_View.SetState(s);
    const QImage before = m_View.Picture();
    SendMove(QPoint(400, 300));
    const QImage dragged = m_View.Picture();
    // Setting the same state again redraws as the refresh does. The piece must stay at the cursor,
    // not drop back onto its square.
    m_View.SetState(s);
    EXPECT_EQ(m_View.Picture().copy(370, 268, 60, 64), dragged.copy(370, 268, 60, 64));
    EXPECT_NE(m_View.Picture().copy(370, 268, 60, 64), before.copy(370, 268, 60, 64));
}

// A larger window draws everything larger; the logic still gets points of the layout.
TEST_F(BoardViewTest, TheBoardScalesWithTheWindow) {
    // In each case the height leaves room, so the scale is the width over 1032. For example, 1548
    // / 1032 = 1.5 and 700 / 1032 ≈ 0.68.
    struct Case {
        QSize size;
        double scale;
    } cases[] = {{{1032, 705}, 1.0}, {{1548, 1100}, 1.5}, {{2064, 1410}, 2.0}, {{700, 500}, 700.0 / 1032}};
    for (const Case& c : cases) {
        const QSize old = m_View.size();
        m_View.resize(c.size);
        QResizeEvent resized(c.size, old);  // a hidden window hears of its size only when shown
        QApplication::sendEvent(&m_View, &resized);
        EXPECT_DOUBLE_EQ(m_View.Scale(), c.scale);
        // The bottom edge of the board lies inside the window.
        EXPECT_LE(layout::kBoard.Bottom() * c.scale, c.size.height());
        // The king's square, 5九, sits where the scale puts it.
        const QColor square = m_View.Picture().pixelColor(
            QPoint(static_cast<int>((layout::kBoard.left + 4 * 60 + 5) * c.scale),
                   static_cast<int>((layout::kBoard.top + 8 * 64 + 40) * c.scale)) *
            m_View.Picture().devicePixelRatio());
        // The pixel inside 5九 must not be background. The device pixel ratio turns logical points
        // into the picture's own pixels.
        EXPECT_NE(square, QColor(viewcolour::kBackground)) << c.size.width();
        m_Input.m_events.clear();
        // A click on the scaled image of layout point (212, 404) must reach the logic as about
        // (212, 404) in layout points.
        QTest::mouseClick(&m_View, Qt::LeftButton, {},
                          QPoint(int(212 * c.scale + 0.5), int(404 * c.scale + 0.5)));
        ASSERT_EQ(m_Input.m_events.size(), 2u);
        // Within the part of the layout that one window pixel covers.
        int x = 0, y = 0;
        ASSERT_EQ(std::sscanf(m_Input.m_events[0].c_str(), "D%d,%d", &x, &y), 2);
        // One window pixel covers 1 / scale layout points. At 0.68 the tolerance is about 1.97,
        // and at 2.0 it is 1.0.
        EXPECT_LE(std::abs(x - 212), std::max(1.0 / c.scale, 0.0) + 0.5) << c.size.width();
        EXPECT_LE(std::abs(y - 404), std::max(1.0 / c.scale, 0.0) + 0.5) << c.size.width();
    }
}

// Rows and comment text set by the program raise no events. Only choices made in the list widget
// and edits in the text box are passed on. An edit sends the full text afterwards, here "定跡\nx".
TEST_F(BoardViewTest, OnlyTheUsersRowSelectionAndCommentEditsArePassedOn) {
    m_View.SetMoveRows({"  0 開始局面", "  1 ▲７六歩(77)   1 00:01"});
    m_View.SelectMoveRow(1);
    m_View.SetCommentText("定跡");
    EXPECT_TRUE(m_Input.m_events.empty());
    m_View.MoveList()->setCurrentRow(0);
    m_View.CommentBox()->appendPlainText("x");
    EXPECT_EQ(m_Input.m_events, (std::vector<std::string>{"S0", "C定跡\nx"}));
}

}  // namespace
}  // namespace marovan
