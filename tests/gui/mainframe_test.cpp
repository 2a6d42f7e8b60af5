/*
 * Tests the main window's menus, shortcuts, toolbar, status panes and saved screen position, and
 * how commands reach a command target. The fixture's Make builds settings, output window, graph
 * window and board view, hands them to the frame, and puts the board at the start position.
 * Without a target the frame rotates the board and opens the web pages itself, and game commands
 * stay disabled. Once SetTarget is called, enabled and checked states come from the target, and
 * key presses, menu items and dropped files are passed on to it. CFakeTarget records what it
 * receives.
 */
#include "gui/mainframe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <map>

#include "app/settings.h"
#include "board/board.h"
#include "board/sfen.h"
#include "gui/boardview.h"
#include "gui/evalgraph.h"
#include "gui/menutable.h"
#include "gui/outputwindow.h"
#include "gui/qtapp.h"
#include "gui/recordingopener.h"
#include "gui/windowplacement.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

// Records each command id and dropped path list. It enables only the ids in m_enabled, and reports
// 32790 (the action whose text is 盤面の回転(&T)) as checked only while m_bFlipped is set.
class CFakeTarget : public ICommandTarget {
public:
    void OnCommand(int id) override { m_commands.push_back(id); }
    bool IsCommandEnabled(int id) override { return m_enabled.count(id) != 0; }
    bool IsCommandChecked(int id) override { return id == 32790 && m_bFlipped; }
    void OnDropFiles(const std::vector<std::string>& paths) override { m_drops = paths; }

    std::vector<int> m_commands;
    std::set<int> m_enabled;
    bool m_bFlipped = false;
    std::vector<std::string> m_drops;
};

class MainFrameTest : public test::TempFolderTest {
protected:
    // Settings come first, because the graph window and the frame both take them. debug decides
    // whether the frame gets the デバッグ menu. X 5000 lies beyond any screen, so the frame must pull
    // the window back onto it.
    void Make(bool debug) {
        m_pSettings = std::make_unique<CSettings>(m_dir);
        m_pSettings->m_bDebug = debug;
        m_pSettings->m_nPosX = 5000;  // beyond the screen: clamped
        m_pSettings->m_nPosY = 7;
        m_Channel.SetOutputLevel(9);
        m_pOutput = std::make_unique<COutputWindow>(m_Channel);
        m_pGraph = std::make_unique<CDlgEvalGraph>(m_pSettings.get());
        // No fixture member keeps this pointer. Tests reach the view later through
        // m_pFrame->View().
        auto* view = new CBoardView(CBoardImages::Load(test::SourceData(), "駒_１文字"));
        m_pFrame = std::make_unique<CMainFrame>(*m_pSettings, view, m_pOutput.get(), m_pGraph.get(),
                                                test::SourceData());
        // Gives the view the start position so that it has pieces to draw and flip.
        CBoard board;
        ReadSFEN(board, kStartSFEN);
        CBoardViewState state;
        state.SetPosition(board);
        view->SetState(state);
    }
    // The key-click tests need the frame active, so that shortcuts and focus behave as they would
    // for a user.
    void ShowActive() {
        m_pFrame->show();
        m_pFrame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_pFrame.get()));
    }
    void TearDown() override {
        // The frame goes first, since it was given pointers to the graph and output windows.
        m_pFrame.reset();
        m_pGraph.reset();
        m_pOutput.reset();
        test::TempFolderTest::TearDown();
    }

    CInfoWindow m_Channel;
    std::unique_ptr<CSettings> m_pSettings;
    std::unique_ptr<COutputWindow> m_pOutput;
    std::unique_ptr<CDlgEvalGraph> m_pGraph;
    std::unique_ptr<CMainFrame> m_pFrame;
};

// Top-level menu texts in menu-bar order, with the & mnemonics as they stand.
QStringList MenuTitles(const QMainWindow& frame) {
    QStringList titles;
    for (const QAction* a : frame.menuBar()->actions()) titles << a->text();
    return titles;
}

TEST_F(MainFrameTest, TitleMenusInOrderAndTheDebugMenuOnlyWithDebug) {
    Make(false);
    EXPECT_EQ(m_pFrame->windowTitle(), QString::fromUtf8("Marovan Ver3.6.0 (64bit版)"));
    EXPECT_EQ(MenuTitles(*m_pFrame),
              QString::fromUtf8("ファイル(&F) 対局 棋譜(&E) 操作 表示 定跡 研究 Marovan").split(' '));
    EXPECT_EQ(m_pFrame->Action(32798), nullptr);
    // The first frame is destroyed before Make builds the next one, so only one frame exists at a
    // time.
    m_pFrame.reset();
    Make(true);
    EXPECT_EQ(
        MenuTitles(*m_pFrame),
        QString::fromUtf8("ファイル(&F) 対局 棋譜(&E) 操作 表示 定跡 研究 デバッグ Marovan").split(' '));
    ASSERT_NE(m_pFrame->Action(32798), nullptr);
    EXPECT_EQ(m_pFrame->Action(32790)->text(), QString::fromUtf8("盤面の回転(&T)"));
    EXPECT_EQ(m_pFrame->Action(57637)->text(), QString::fromUtf8("貼り付け   - 局面・棋譜(KIF,KI2,CSA)(&P)"));
    EXPECT_EQ(m_pFrame->Action(57664)->text(), QString::fromUtf8("バージョン情報(&A)..."));
}

TEST_F(MainFrameTest, ShortcutsAreBoundToTheirCommands) {
    Make(false);
    const std::map<int, QString> keys = {
        {32791, "Ctrl+O"},           {32792, "Ctrl+S"},
        {57634, "Ctrl+C, Ctrl+Ins"}, {57637, "Ctrl+V, Shift+Ins"},
        {32774, "Ctrl+R"},           {32775, "Ctrl+P"},
        {32776, "Shift+Left"},       {32812, "Ctrl+Left"},
        {32778, "Alt+Left, Left"},   {32779, "Alt+Right, Right"},
        {32813, "Ctrl+Right"},       {32780, "Shift+Right"},
        {32790, "Ctrl+T"},
    };
    // Each action's shortcuts are joined in order, main key first. For example, 57634 must give
    // "Ctrl+C, Ctrl+Ins".
    for (const auto& [id, text] : keys) {
        QStringList bound;
        for (const QKeySequence& k : m_pFrame->Action(id)->shortcuts()) bound << k.toString();
        EXPECT_EQ(bound.join(", "), text) << id;
    }
}

TEST_F(MainFrameTest, ToolbarStatusPanesAndPlaceOnTheScreen) {
    Make(false);
    const QToolBar* bar = m_pFrame->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    // A 0 marks the place where the toolbar must hold a separator instead of a command.
    const std::vector<int> ids = {32774, 32775, 0, 32776, 32812, 32778, 32779, 32813, 32780};
    ASSERT_EQ(bar->actions().size(), static_cast<qsizetype>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) {
        const QAction* a = bar->actions()[static_cast<qsizetype>(i)];
        if (ids[i] == 0) {
            EXPECT_TRUE(a->isSeparator());
        } else {
            EXPECT_EQ(a, m_pFrame->Action(ids[i]));
            EXPECT_FALSE(a->icon().isNull());
        }
    }
    EXPECT_EQ(m_pFrame->StatusPane(1)->width(), 180);
    m_pFrame->SetStatusText("停止中 再開を選択してください");
    EXPECT_EQ(m_pFrame->StatusPane(0)->text(), QString::fromUtf8("停止中 再開を選択してください"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(m_pFrame->x() + m_pFrame->width(), screen.width());
    // POS_Y=7 as far as the window fits below it with its title bar.
    EXPECT_EQ(m_pFrame->y(), std::min(7, screen.bottom() + 1 - m_pFrame->height() - kTitleBarAllowance));
    EXPECT_LE(m_pFrame->height() + kTitleBarAllowance, screen.height());
    // Closing the frame saves its position. A fresh CSettings reads that position back from the
    // file in the temporary folder.
    m_pFrame->show();
    m_pFrame->move(20, 30);
    m_pFrame->close();
    CSettings reread(m_dir);
    // The stored value is the corner of the outer frame, title bar included, not of the client
    // area.
    EXPECT_EQ(reread.m_nPosX, m_pFrame->frameGeometry().x());
    EXPECT_EQ(reread.m_nPosY, m_pFrame->frameGeometry().y());
}

TEST_F(MainFrameTest, CtrlTRotatesTheBoardAndChecksTheItemUntilTheLogicTakesOver) {
    Make(false);
    ShowActive();
    // 32797 is disabled while there is no target, yet Ctrl+T still works because the frame rotates
    // the view itself.
    EXPECT_FALSE(m_pFrame->Action(32797)->isEnabled());  // game commands wait for the logic
    QTest::keyClick(m_pFrame->View(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(m_pFrame->View()->State().m_bFlipped);
    EXPECT_TRUE(m_pFrame->Action(32790)->isChecked());
    QTest::keyClick(m_pFrame->View(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(m_pFrame->View()->State().m_bFlipped);

    CFakeTarget target;
    target.m_enabled = {32797, 32790, 57634};
    // From here on, enabled state follows the target's m_enabled. 32774 is not in that set, so it
    // turns off.
    m_pFrame->SetTarget(&target);
    EXPECT_TRUE(m_pFrame->Action(32797)->isEnabled());
    EXPECT_FALSE(m_pFrame->Action(32774)->isEnabled());
    // With a target set, Ctrl+T becomes a command sent to the target rather than a local flip.
    QTest::keyClick(m_pFrame->View(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(target.m_commands, std::vector<int>{32790});
    target.m_bFlipped = true;
    // The checked mark follows the target's m_bFlipped only after UpdateCommands polls the target
    // again.
    m_pFrame->UpdateCommands();
    EXPECT_TRUE(m_pFrame->Action(32790)->isChecked());
}

TEST_F(MainFrameTest, CopyKeysActOnTheCommentBoxWhileItHasFocusElseOnTheRecord) {
    Make(false);
    ShowActive();
    CFakeTarget target;
    target.m_enabled = {57634, 57637};
    m_pFrame->SetTarget(&target);
    QPlainTextEdit* box = m_pFrame->View()->CommentBox();
    box->setPlainText(QString::fromUtf8("好手"));
    box->setFocus();
    box->selectAll();
    // While the comment box has focus, Ctrl+C and Ctrl+Ins copy its selection to the clipboard and
    // the target receives nothing.
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_TRUE(target.m_commands.empty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("好手"));
    m_pFrame->View()->setFocus();
    QTest::keyClick(m_pFrame->View(), Qt::Key_C, Qt::ControlModifier);
    // Shift+Ins is the paste action's second shortcut, so the target sees the copy id and then the
    // paste id.
    QTest::keyClick(m_pFrame->View(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(target.m_commands, (std::vector<int>{57634, 57637}));
}

TEST_F(MainFrameTest, DroppedFilesGoToTheLogic) {
    Make(false);
    CFakeTarget target;
    m_pFrame->SetTarget(&target);
    QMimeData data;
    // The paths arrive as local file paths in URL order, and the non-ASCII file name must pass
    // through unchanged.
    data.setUrls({QUrl::fromLocalFile("/tmp/対局.kif"), QUrl::fromLocalFile("/tmp/b.csa")});
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
    static_cast<QObject*>(m_pFrame.get())->event(&drop);  // the handler itself, as the window system calls it
    EXPECT_EQ(target.m_drops, (std::vector<std::string>{"/tmp/対局.kif", "/tmp/b.csa"}));
}

TEST_F(MainFrameTest, WebPageCommandsOpenTheFixedPagesWithoutALogic) {
    Make(false);
    test::CRecordingOpener opener;
    // The recording opener takes the place of the real one, so triggering the action records the
    // page instead of opening a browser. Both page commands must be enabled even with no target
    // set.
    m_pFrame->SetUrlOpener(&opener);
    for (int id : {cmd::kHomePage, cmd::kDiaryPage}) {
        ASSERT_TRUE(m_pFrame->Action(id)->isEnabled()) << id;
        m_pFrame->Action(id)->trigger();
    }
    EXPECT_EQ(opener.m_Pages, (std::vector<WebPage>{WebPage::Home, WebPage::Diary}));
}

}  // namespace
}  // namespace marovan
