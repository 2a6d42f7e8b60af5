#include "gui/boardview.h"

#include <gtest/gtest.h>

#include <QTest>

#include "gui/qtapp.h"
#include "platform/strformat.h"

namespace marovan {
namespace {

class CRecordingInput : public IBoardViewInput {
public:
    void LeftButtonClick(int x, int y) override { m_events.push_back(Format("L%d,%d", x, y)); }
    void RightButtonUp() override { m_events.push_back("R"); }
    void Wheel(int step) override { m_events.push_back(Format("W%d", step)); }
    void MoveListSelected(int row) override { m_events.push_back(Format("S%d", row)); }
    void TimerTick(bool) override {}
    std::vector<std::string> m_events;
};

class BoardViewTest : public ::testing::Test {
protected:
    BoardViewTest() : m_View(CBoardImages::Load(test::SourceData(), "駒_１文字")) {
        m_View.resize(1032, 705);
        m_View.SetInput(&m_Input);
        SetGameState(4);
    }
    void SetGameState(int state) {
        CBoardViewState s = m_View.State();
        s.m_nGameState = state;
        s.m_bHumanToMove = true;
        m_View.SetState(s);
    }
    CRecordingInput m_Input;
    CBoardView m_View;
};

TEST_F(BoardViewTest, ClicksAndDragsReachTheLogicAsWindowPoints) {
    QTest::mouseClick(&m_View, Qt::LeftButton, {}, QPoint(212, 404));
    EXPECT_EQ(m_Input.m_events, std::vector<std::string>{"L212,404"});
    m_Input.m_events.clear();
    // Pressing and moving more than 2 pixels picks up; releasing drops.
    QTest::mousePress(&m_View, Qt::LeftButton, {}, QPoint(212, 404));
    QTest::mouseMove(&m_View, QPoint(214, 406));
    EXPECT_TRUE(m_Input.m_events.empty());
    QTest::mouseMove(&m_View, QPoint(216, 404));
    QTest::mouseRelease(&m_View, Qt::LeftButton, {}, QPoint(212, 340));
    EXPECT_EQ(m_Input.m_events, (std::vector<std::string>{"L216,404", "L212,340"}));
    m_Input.m_events.clear();
    QTest::mouseClick(&m_View, Qt::RightButton, {}, QPoint(300, 300));
    EXPECT_EQ(m_Input.m_events, std::vector<std::string>{"R"});
}

TEST_F(BoardViewTest, WheelStepsThroughTheRecordOnlyWhileStoppedOrEnded) {
    const auto roll = [this](int delta) {
        QWheelEvent event(QPointF(300, 300), m_View.mapToGlobal(QPointF(300, 300)), {}, QPoint(0, delta),
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&m_View, &event);
    };
    roll(-120);
    EXPECT_TRUE(m_Input.m_events.empty());  // state 4: the game runs
    SetGameState(6);
    roll(-120);
    roll(120);
    SetGameState(7);
    roll(-120);
    EXPECT_EQ(m_Input.m_events, (std::vector<std::string>{"W1", "W-1", "W1"}));
}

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
    const auto moveTo = [this](QPoint at) {
        QMouseEvent event(QEvent::MouseMove, at, m_View.mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(&m_View, &event);
    };
    moveTo(QPoint(400, 300));
    EXPECT_NE(m_View.Picture().copy(370, 268, 60, 64), before.copy(370, 268, 60, 64));
    moveTo(QPoint(200, 200));
    EXPECT_EQ(m_View.Picture().copy(370, 268, 64, 68), before.copy(370, 268, 64, 68));  // restored
    EXPECT_NE(m_View.Picture().copy(170, 168, 60, 64), before.copy(170, 168, 60, 64));
}

TEST_F(BoardViewTest, OnlyTheUsersRowSelectionIsPassedOn) {
    m_View.SetMoveRows({"  0 開始局面", "  1 ▲７六歩(77)   1 00:01"});
    m_View.SelectMoveRow(1);
    EXPECT_TRUE(m_Input.m_events.empty());
    m_View.MoveList()->setCurrentRow(0);
    EXPECT_EQ(m_Input.m_events, std::vector<std::string>{"S0"});
}

}  // namespace
}  // namespace marovan
