// The game logic behind the real windows: clicks on the board widget, the engine's replies in the move
// list and the result pane, a whole game played by clicks.
#include "gui/gamewindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/gameengine.h"
#include "app/linkprovider.h"
#include "app/settings.h"
#include "board/legalmoves.h"
#include "board/notation.h"
#include "eval/param.h"
#include "gui/boardview.h"
#include "gui/dlgchat.h"
#include "gui/dlgnewgame.h"
#include "gui/dlgtreeview.h"
#include "gui/evalgraph.h"
#include "gui/komaoto.h"
#include "gui/mainframe.h"
#include "gui/menutable.h"
#include "gui/outputwindow.h"
#include "gui/qtapp.h"
#include "gui/qtuiqueue.h"
#include "search/searchthread.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

// Questions answered yes and messages collected, so that no box waits for a person.
class CAnsweringWindow : public CGameWindow {
public:
    using CGameWindow::CGameWindow;
    bool AskYesNo(const std::string& text) override {
        m_questions.push_back(text);
        return true;
    }
    void ShowMessage(const std::string& text) override { m_messages.push_back(text); }
    void ShowGameResult(const std::string& text) override { m_results.push_back(text); }
    // The settings' conditions unless a test drives the real dialog.
    std::optional<CGameConditions> AskNewGame(const CGameConditions& current, bool library) override {
        return m_bRealDialog ? CGameWindow::AskNewGame(current, library) : current;
    }
    bool m_bRealDialog = false;

    std::vector<std::string> m_questions, m_messages, m_results;
};

class CCountingSound : public IKomaoto {
public:
    void Play(int volume) override { m_volumes.push_back(volume); }
    std::vector<int> m_volumes;
};

CSearchThreadConfig SmallEngine() {
    CSearchThreadConfig config;
    config.m_nThreads = 1;
    config.m_nHashMB = 16;
    config.m_bPinThreads = false;
    return config;
}

// Black is the human at this computer, White the engine at level 1.
class GameWindowTest : public test::TempFolderTest {
protected:
    void SetUp() override {
        test::TempFolderTest::SetUp();
        m_pSettings = std::make_unique<CSettings>(m_dir);
        m_Channel.SetOutputLevel(5);
        m_pOutput = std::make_unique<COutputWindow>(m_Channel);
        m_pGraph = std::make_unique<CDlgEvalGraph>(nullptr);
        m_pFrame = std::make_unique<CMainFrame>(
            *m_pSettings, new CBoardView(CBoardImages::Load(test::SourceData(), "駒_１文字")),
            m_pOutput.get(), m_pGraph.get(), test::SourceData());
        m_pFrame->resize(1032, 780);
        m_pParams = std::make_unique<CShogiParamManager>(test::SourceData());
        m_pParams->Load();
        m_pThread = std::make_unique<CSearchThread>(m_pParams.get(), SmallEngine(), &m_Queue);
        m_pEngine = std::make_unique<CThinkDriverEngine>(*m_pThread);
        m_Doc.m_Cond.m_nPlayer[0] = PlayerKind::Human;
        m_Doc.m_Cond.m_nPlayer[1] = PlayerKind::Engine;
        m_Doc.m_Cond.m_nLevel[1] = 1;
        m_Doc.m_Cond.m_bUseBook = false;
        m_Doc.m_Cond.m_bRandom = false;  // the same game on every run
        m_pChat = std::make_unique<CDlgChat>([] { return false; }, [](const std::string&) { return false; });
        m_pTree = std::make_unique<DlgTreeView>();
        m_pWindow =
            std::make_unique<CAnsweringWindow>(*m_pFrame, *m_pGraph, *m_pOutput, m_Sound, *m_pChat, *m_pTree);
        m_pView =
            std::make_unique<CMarovanView>(m_Doc, CViewServices{*m_pWindow, m_Queue, m_Scheduler, *m_pEngine,
                                                                m_Links, m_pSettings.get(), m_dir / "KIF"});
        m_pWindow->Attach(m_pView.get());
        m_pFrame->show();
    }
    void TearDown() override {
        m_pWindow->Attach(nullptr);
        m_pView.reset();
        m_pEngine.reset();
        m_pThread.reset();
        m_pFrame.reset();
        test::TempFolderTest::TearDown();
    }
    bool PumpUntil(const std::function<bool()>& done, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    CBoardView& View() { return *m_pFrame->View(); }
    // A click in the middle of a square (column 0 = file 9, row 0 = rank 1) or of a hand row.
    void ClickSquare(int column, int row) {
        int x = 0, y = 0;
        CBoardLayout::SquareCorner(column, row, m_Doc.m_bFlipped, x, y);
        QTest::mouseClick(&View(), Qt::LeftButton, {}, QPoint(x + 30, y + 32));
    }
    void ClickHand(int kind) {
        QTest::mouseClick(&View(), Qt::LeftButton, {},
                          QPoint(660 + 30, CBoardLayout::HandRowTop(true, kind) + 32));
    }

    CInfoWindow m_Channel;
    std::unique_ptr<CSettings> m_pSettings;
    std::unique_ptr<COutputWindow> m_pOutput;
    std::unique_ptr<CDlgEvalGraph> m_pGraph;
    std::unique_ptr<CMainFrame> m_pFrame;
    CCountingSound m_Sound;
    std::unique_ptr<CShogiParamManager> m_pParams;
    CQtUiQueue m_Queue;
    CQtScheduler m_Scheduler;
    std::unique_ptr<CSearchThread> m_pThread;
    std::unique_ptr<CThinkDriverEngine> m_pEngine;
    CNoLinks m_Links;
    CMarovanDoc m_Doc;
    std::unique_ptr<CDlgChat> m_pChat;
    std::unique_ptr<DlgTreeView> m_pTree;
    std::unique_ptr<CAnsweringWindow> m_pWindow;
    std::unique_ptr<CMarovanView> m_pView;
};

TEST_F(GameWindowTest, ClickingSevenSevenThenSevenSixGetsTheEnginesReply) {
    m_pFrame->Action(32797)->trigger();  // 新規対局開始
    ASSERT_EQ(m_Doc.m_nState, GameState::WaitPick);
    EXPECT_TRUE(m_pFrame->Action(32787)->isEnabled());  // 投了
    ClickSquare(2, 6);
    EXPECT_EQ(m_Doc.m_nState, GameState::WaitDestination);
    EXPECT_EQ(View().State().m_nPickedColumn, 2);
    EXPECT_EQ(m_pFrame->StatusPane(0)->text(),
              QString::fromUtf8("移動先を指定してください(右クリックでキャンセル)"));
    ClickSquare(2, 5);
    ASSERT_TRUE(
        PumpUntil([&] { return m_Doc.MoveCount() == 2 && m_Doc.m_nState == GameState::WaitPick; }, 60000));
    const QListWidget* list = View().MoveList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_TRUE(list->item(1)->text().contains(QString::fromUtf8("▲７６歩(77)")))
        << list->item(1)->text().toStdString();
    EXPECT_TRUE(list->item(2)->text().startsWith(QString::fromUtf8("  2 △")));
    EXPECT_EQ(list->currentRow(), 2);
    // The second pane shows the engine's move from the next 500 ms tick on.
    EXPECT_TRUE(
        PumpUntil([&] { return m_pFrame->StatusPane(1)->text().startsWith(QString::fromUtf8("△")); }, 2000))
        << m_pFrame->StatusPane(1)->text().toStdString();
    EXPECT_EQ(View().State().m_nLastMoveSquare, m_Doc.Record().m_Moves[1].m_nAfterPos);
    EXPECT_FALSE(m_Sound.m_volumes.empty());
}

TEST_F(GameWindowTest, TheNewGameDialogsChoiceStartsTheGameAndIsStored) {
    m_pWindow->m_bRealDialog = true;
    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CDlgNewGame*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QComboBox*>("blackPlayer")->setCurrentIndex(0);   // あなた
        dialog->findChild<QComboBox*>("whitePlayer")->setCurrentIndex(34);  // Marovan 2時間切れ負け
        QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
        answered = true;
    });
    m_pFrame->Action(32797)->trigger();
    ASSERT_TRUE(answered);
    EXPECT_EQ(m_Doc.m_Cond.m_nPlayer[1], PlayerKind::Engine);
    EXPECT_EQ(m_Doc.m_Cond.m_nLevel[1], 37);
    EXPECT_EQ(m_Doc.m_nState, GameState::WaitPick);
    EXPECT_EQ(CSettings(m_dir).m_nGoteLevel, 37);
}

TEST_F(GameWindowTest, AWholeGameAgainstLevelOnePlayedByClicksEndsAndItsRecordReadsBack) {
    m_pFrame->Action(32797)->trigger();
    uint32_t seed = 12345;
    int guard = 0;
    while (m_Doc.m_nState != GameState::NoGame && ++guard < 2000) {
        ASSERT_TRUE(PumpUntil(
            [&] { return m_Doc.m_nState == GameState::WaitPick || m_Doc.m_nState == GameState::NoGame; },
            60000));
        if (m_Doc.m_nState == GameState::NoGame) break;
        CBoard board = m_Doc.Board();
        CSSTList600 moves;
        GenerateLegalMoves(board, moves);
        if (moves.Size() == 0) {
            m_pFrame->Action(32787)->trigger();  // mated: 投了
            break;
        }
        // A promotion when there is one (so that the box asks), else moves in a fixed pseudo-random
        // order until one is taken.
        seed = seed * 1103515245u + 12345u;
        int first = static_cast<int>((seed >> 16) % moves.Size());
        for (int k = 0; k < moves.Size(); ++k) {
            if (moves[k].m_bAfterNari) first = k;
        }
        for (int k = 0; k < moves.Size() && m_Doc.m_nState == GameState::WaitPick; ++k) {
            const CSST& m = moves[(first + k) % moves.Size()];
            const int before = m_Doc.MoveCount();
            if (m.IsDrop()) {
                ClickHand(m.m_nSrcKind);
            } else {
                ClickSquare(FileColumn(m.m_nSrcPos), RankRow(m.m_nSrcPos));
            }
            ClickSquare(FileColumn(m.m_nAfterPos), RankRow(m.m_nAfterPos));
            if (m_Doc.MoveCount() == before && m_Doc.m_nState == GameState::WaitDestination) {
                QTest::mouseClick(&View(), Qt::RightButton, {}, QPoint(300, 300));  // refused: cancel
            }
        }
    }
    ASSERT_EQ(m_Doc.m_nState, GameState::NoGame);
    EXPECT_NE(std::find(m_pWindow->m_questions.begin(), m_pWindow->m_questions.end(), "成りますか？"),
              m_pWindow->m_questions.end());
    const CSST* end = m_Doc.Record().EndRecord();
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(m_pFrame->StatusPane(0)->text().startsWith(QString::fromUtf8("対局終了 ")))
        << m_pFrame->StatusPane(0)->text().toStdString();
    EXPECT_EQ(View().MoveList()->count(), m_Doc.MoveCount() + 1);
    const std::filesystem::path kif = m_dir / "game.kif";
    std::string error;
    ASSERT_TRUE(m_Doc.SaveFile(kif, &error)) << error;
    CMarovanDoc reread;
    ASSERT_TRUE(reread.ReadFile(kif.string())) << reread.LastError();
    ASSERT_EQ(reread.MoveCount(), m_Doc.MoveCount());
    for (int i = 0; i < m_Doc.MoveCount(); ++i)
        EXPECT_EQ(GetCSA(reread.Record().m_Moves[i]), GetCSA(m_Doc.Record().m_Moves[i])) << i;
}

}  // namespace
}  // namespace marovan
