// The game logic behind the real windows: clicks on the board widget, the engine's replies in the move
// list and the result pane, a whole game played by clicks.
#include "gui/gamewindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "app/gameengine.h"
#include "app/linkprovider.h"
#include "app/settings.h"
#include "board/legalmoves.h"
#include "board/notation.h"
#include "eval/param.h"
#include "gui/boardview.h"
#include "gui/dlgchat.h"
#include "gui/dlgkifanalysis.h"
#include "gui/dlgnewgame.h"
#include "gui/dlgsearchboard.h"
#include "gui/dlgtreeview.h"
#include "gui/evalgraph.h"
#include "gui/komaoto.h"
#include "gui/mainframe.h"
#include "gui/menutable.h"
#include "gui/outputwindow.h"
#include "gui/qtapp.h"
#include "gui/qtuiqueue.h"
#include "gui/researchmenu.h"
#include "platform/infowindow.h"
#include "search/search.h"
#include "search/searchbooks.h"
#include "search/searchthread.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

namespace fs = std::filesystem;

// Questions answered yes and messages collected, so that no box waits for a person.
class CAnsweringWindow : public CGameWindow {
public:
    using CGameWindow::CGameWindow;
    // Every question is recorded and answered yes, so a promotion question never blocks a test.
    bool AskYesNo(const std::string& text) override {
        m_questions.push_back(text);
        return true;
    }
    void ShowMessage(const std::string& text) override { m_messages.push_back(text); }
    void ShowGameResult(const std::string& text) override { m_results.push_back(text); }
    // The settings' conditions unless a test drives the real dialog.
    std::optional<CGameConditions> AskNewGame(const CGameConditions& current, bool library) override {
        // With m_bRealDialog set, the base class opens the real modal dialog. Otherwise the
        // current conditions are returned unchanged.
        return m_bRealDialog ? CGameWindow::AskNewGame(current, library) : current;
    }
    bool m_bRealDialog = false;

    std::vector<std::string> m_questions, m_messages, m_results;
};

class CCountingSound : public IKomaoto {
public:
    // Keeps the volume of each played sound, so a test can see that a sound happened.
    void Play(int volume) override { m_volumes.push_back(volume); }
    std::vector<int> m_volumes;
};

// A single thread, a 16 MB hash and no pinning keep the engine small.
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
        // The settings file must exist before CSettings reads it, so DEBUG=YES takes effect.
        test::WriteBytes(m_dir / CSettings::kFileName, "[SETTING]\r\nDEBUG=YES\r\n");  // the デバッグ menu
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
        // The view is built last, over the window, queue, scheduler and engine made above, and is
        // then attached to the window.
        m_pView =
            std::make_unique<CMarovanView>(m_Doc, CViewServices{*m_pWindow, m_Queue, m_Scheduler, *m_pEngine,
                                                                m_Links, m_pSettings.get(), m_dir / "KIF"});
        m_pWindow->Attach(m_pView.get());
        m_pFrame->show();
    }
    // The window drops its view and research menu before they are destroyed. After that, the view,
    // engine, thread and frame are released in this order, before the temporary folder goes.
    void TearDown() override {
        m_pWindow->Attach(nullptr);
        m_pWindow->SetResearch(nullptr);
        m_pView.reset();
        m_pEngine.reset();
        m_pThread.reset();
        m_pFrame.reset();
        test::TempFolderTest::TearDown();
    }
    // Processes events in slices of up to 20 ms until `done` holds or `ms` have passed. The final
    // result of `done` is returned, so success on the last slice still counts.
    bool PumpUntil(const std::function<bool()>& done, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    CBoardView& View() { return *m_pFrame->View(); }
    // The 研究, 定跡 and デバッグ commands over this engine, its (empty) books and a data folder.
    void UseResearch(const fs::path& dataDir) {
        // The search's books are initialised before the research menu receives them.
        CBook* books = m_pThread->Search().m_Books;
        InitBooks(books, 1);
        const CViewServices services{*m_pWindow, m_Queue,           m_Scheduler,  *m_pEngine,
                                     m_Links,    m_pSettings.get(), m_dir / "KIF"};
        m_pWindow->SetResearch(std::make_unique<CResearchMenu>(
            *m_pView, CResearchParts{m_Doc, services, books, dataDir, m_pParams.get(), m_pTree.get()},
            m_pFrame.get()));
    }
    // The record is written into m_dir, read back, and the view is refreshed so the move list
    // matches it.
    void LoadRecord(const std::string& kif) {
        test::WriteBytes(m_dir / "game.kif", kif);
        ASSERT_TRUE(m_Doc.ReadFile((m_dir / "game.kif").string()));
        m_pView->RefreshAfterLoad();
    }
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
    // Clicking column 2, row 6 picks the piece on square 77, since column 0 is file 9 (9 - 2 = 7)
    // and row 6 is rank 7. Row 5 then moves it to 76.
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
    // The list has one row more than there are moves, and the engine's reply becomes the current
    // row.
    ASSERT_EQ(list->count(), 3);
    EXPECT_TRUE(list->item(1)->text().contains(QString::fromUtf8("▲７６歩(77)")))
        << list->item(1)->text().toStdString();
    EXPECT_TRUE(list->item(2)->text().startsWith(QString::fromUtf8("  2 △")));
    EXPECT_EQ(list->currentRow(), 2);
    // The second pane shows the engine's move from the next 500 ms tick on.
    EXPECT_TRUE(
        PumpUntil([&] { return m_pFrame->StatusPane(1)->text().startsWith(QString::fromUtf8("△")); }, 2000))
        << m_pFrame->StatusPane(1)->text().toStdString();
    // The last-move mark sits on the destination of the engine's reply.
    EXPECT_EQ(View().State().m_nLastMoveSquare, m_Doc.Record().m_Moves[1].m_nAfterPos);
    EXPECT_FALSE(m_Sound.m_volumes.empty());
}

TEST_F(GameWindowTest, TheNewGameDialogsChoiceStartsTheGameAndIsStored) {
    m_pWindow->m_bRealDialog = true;
    bool answered = false;
    // trigger() blocks inside the modal dialog. The zero-delay timer fires from that dialog's
    // event loop, fills the combos and clicks OK, and `answered` shows that it ran.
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
    // Combo entry 34 becomes level 37, both in the game conditions and in the saved settings.
    EXPECT_EQ(m_Doc.m_Cond.m_nLevel[1], 37);
    EXPECT_EQ(m_Doc.m_nState, GameState::WaitPick);
    EXPECT_EQ(CSettings(m_dir).m_nGoteLevel, 37);
}

TEST_F(GameWindowTest, AWholeGameAgainstLevelOnePlayedByClicksEndsAndItsRecordReadsBack) {
    m_pFrame->Action(32797)->trigger();
    // A fixed seed gives the same game on every run. The guard stops the loop after 1999 turns.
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
        // The seed's upper bits, taken modulo the move count, choose the first move to try. Any
        // promoting move overrides that choice, the last one in the list winning, so the promotion
        // question is asked.
        int first = static_cast<int>((seed >> 16) % moves.Size());
        for (int k = 0; k < moves.Size(); ++k) {
            if (moves[k].m_bAfterNari) first = k;
        }
        // Moves are tried cyclically from `first` until one is accepted and the state leaves
        // WaitPick.
        for (int k = 0; k < moves.Size() && m_Doc.m_nState == GameState::WaitPick; ++k) {
            const CSST& m = moves[(first + k) % moves.Size()];
            const int before = m_Doc.MoveCount();
            if (m.IsDrop()) {
                ClickHand(m.m_nSrcKind);
            } else {
                ClickSquare(FileColumn(m.m_nSrcPos), RankRow(m.m_nSrcPos));
            }
            ClickSquare(FileColumn(m.m_nAfterPos), RankRow(m.m_nAfterPos));
            // A refused destination leaves the piece picked. The right click cancels the pick so
            // the next candidate starts from WaitPick.
            if (m_Doc.MoveCount() == before && m_Doc.m_nState == GameState::WaitDestination) {
                QTest::mouseClick(&View(), Qt::RightButton, {}, QPoint(300, 300));  // refused: cancel
            }
        }
    }
    ASSERT_EQ(m_Doc.m_nState, GameState::NoGame);
    // Answering yes to every question means the promotion question must have appeared at least
    // once.
    EXPECT_NE(std::find(m_pWindow->m_questions.begin(), m_pWindow->m_questions.end(), "成りますか？"),
              m_pWindow->m_questions.end());
    const CSST* end = m_Doc.Record().EndRecord();
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(m_pFrame->StatusPane(0)->text().startsWith(QString::fromUtf8("対局終了 ")))
        << m_pFrame->StatusPane(0)->text().toStdString();
    EXPECT_EQ(View().MoveList()->count(), m_Doc.MoveCount() + 1);
    const std::filesystem::path kif = m_dir / "game.kif";
    std::string error;
    // The record is saved and read into a fresh document, and each move is compared by its CSA
    // text.
    ASSERT_TRUE(m_Doc.SaveFile(kif, &error)) << error;
    CMarovanDoc reread;
    ASSERT_TRUE(reread.ReadFile(kif.string())) << reread.LastError();
    ASSERT_EQ(reread.MoveCount(), m_Doc.MoveCount());
    for (int i = 0; i < m_Doc.MoveCount(); ++i)
        EXPECT_EQ(GetCSA(reread.Record().m_Moves[i]), GetCSA(m_Doc.Record().m_Moves[i])) << i;
}

// A short record as a user loads it.
constexpr const char* kShortRecord =
    "手合割：平手\r\n手数----指手---------消費時間--\r\n"
    "   1 ７六歩(77)   ( 0:00/00:00:00)\r\n"
    "   2 ３四歩(33)   ( 0:00/00:00:00)\r\n"
    "   3 ２六歩(27)   ( 0:00/00:00:00)\r\n";

TEST_F(GameWindowTest, ResearchAndDebugCommandsWriteToTheShownOutputWindow) {
    UseResearch(m_dir);
    struct Case {
        int id;
        const char* text;
    };
    const Case cases[] = {
        {32785, "ハッシュ Hash:"},                        // 盤面情報表示
        {32801, "進行度"},                                // 盤面の価値
        {32783, "先手利き表示 ####"},                     // 先手利き表示
        {32784, "後手利き表示 ####"},                     // 後手利き表示
        {32794, " 指し手  1手目評価  指手評価"},          // 指し手候補表示
        {32816, "深さによる指し手表示"},                  // 深さによる指し手候補表示
        {32825, "■フェーズ毎の指し手表示"},               // 指し手表示(フェーズ毎)
        {32815, "+++ 定跡の探索\r\n"},                    // 定跡表示
        {32807, "メモリ上の定跡データをクリアしました"},  // 定跡のクリア
        {32818, "指し手解析が終了しました"},  // 指し手解析 (no record folder: an empty report)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The output window is hidden before each command, so seeing it visible afterwards shows
        // that the command opened it. Each capture starts empty for its own command.
        m_pOutput->hide();
        COutputCapture output;
        ASSERT_TRUE(m_pFrame->Action(c.id)->isEnabled());
        m_pFrame->Action(c.id)->trigger();
        EXPECT_TRUE(output.Contains(c.text)) << output.Text().substr(0, 400);
        EXPECT_TRUE(m_pOutput->isVisible());
    }
    // Without the search thread and the opening table there is no performance measurement to open.
    EXPECT_FALSE(m_pFrame->Action(32820)->isEnabled());
    // The learning dialogs open once each, however often their commands come.
    for (const auto& [id, title] : {std::pair{32832, "GAによる学習"}, std::pair{32839, "機械学習"}}) {
        // Each command is triggered twice, yet exactly one visible top-level window may carry its
        // title.
        m_pFrame->Action(id)->trigger();
        m_pFrame->Action(id)->trigger();
        int shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            shown += w->isVisible() && w->windowTitle() == QString::fromUtf8(title);
        EXPECT_EQ(shown, 1) << title;
    }

    // 定跡の保存 writes the twelve books beside the data.
    m_pFrame->Action(32804)->trigger();
    // kBookTables files must exist, one at BookPath for each table.
    for (int table = 0; table < kBookTables; ++table)
        EXPECT_TRUE(fs::exists(BookPath(m_dir, table))) << table;
}

TEST_F(GameWindowTest, TurningThePositionStartsARecordFromIt) {
    UseResearch(m_dir);
    // After the three loaded moves White is to move. Turning the position empties the record,
    // makes the current position the start, and gives the move to side 0.
    LoadRecord(kShortRecord);
    m_pFrame->Action(32780)->trigger();  // 最後に進む
    ASSERT_EQ(m_Doc.Board().m_nSide, 1);
    m_pFrame->Action(32841)->trigger();  // 局面の回転
    EXPECT_EQ(m_Doc.MoveCount(), 0);
    EXPECT_EQ(m_Doc.StartBoard().m_nHash, m_Doc.Board().m_nHash);
    EXPECT_EQ(m_Doc.Board().m_nSide, 0);  // turned, the move goes to the other side
    EXPECT_EQ(View().MoveList()->count(), 1);
}

// 定跡の登録 reads the record folders beside the data on a thread of its own; until it ends no command
// may take the engine or the books.
TEST_F(GameWindowTest, BookRegistrationRunsBesideTheWindowAndTheNewBookIsShown) {
    // Data serves as the data folder. BOOK00_1 sits beside it holding one record, and registration
    // must write Data/Book00_.dat.
    fs::create_directories(m_dir / "Data");
    fs::create_directories(m_dir / "BOOK00_1");
    test::WriteBytes(m_dir / "BOOK00_1" / "game.kif", kShortRecord);
    UseResearch(m_dir / "Data");
    COutputCapture output;
    m_pFrame->Action(32806)->trigger();  // 定跡の登録
    EXPECT_FALSE(m_pFrame->Action(32815)->isEnabled());
    EXPECT_FALSE(m_pFrame->Action(32797)->isEnabled());  // 新規対局開始
    // The book display command becoming enabled again marks the end of the registration thread.
    ASSERT_TRUE(PumpUntil([&] { return m_pFrame->Action(32815)->isEnabled(); }, 60000));
    EXPECT_TRUE(output.Contains("定跡の登録が終了しました")) << output.Text();
    EXPECT_TRUE(fs::exists(m_dir / "Data" / "Book00_.dat"));
    m_pFrame->Action(32815)->trigger();  // 定跡表示 of the start position
    EXPECT_TRUE(output.Contains("■■■定跡あり")) << output.Text();
}

TEST_F(GameWindowTest, TheAnalysisDialogNotesEveryMoveAndEndsWithTheClosingLine) {
    UseResearch(m_dir);
    LoadRecord(kShortRecord);
    m_pFrame->Action(32824)->trigger();  // 棋譜解析
    auto* dialog = m_pFrame->findChild<CDlgKifAnalysis*>("kifAnalysis");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    auto* level = dialog->findChild<QComboBox*>("level");
    ASSERT_EQ(level->count(), 30);
    EXPECT_EQ(level->itemText(29), "Lv30");
    // Index 0 is chosen, and the closing comment must report it as Lv.1.
    level->setCurrentIndex(0);
    QTest::mouseClick(dialog->findChild<QPushButton*>("start"), Qt::LeftButton);
    EXPECT_FALSE(dialog->findChild<QPushButton*>("start")->isEnabled());
    EXPECT_TRUE(dialog->findChild<QPushButton*>("stop")->isEnabled());
    // Commands that would take the engine or change the record wait; the dialog stays reachable.
    EXPECT_FALSE(m_pFrame->Action(32841)->isEnabled());
    EXPECT_TRUE(m_pFrame->Action(32824)->isEnabled());
    ASSERT_TRUE(PumpUntil(
        [&] {
            const auto& messages = m_pWindow->m_messages;
            return std::find(messages.begin(), messages.end(), "棋譜解析が終了しました") != messages.end();
        },
        120000));
    for (int ply = 1; ply <= 3; ++ply) {
        // Every ply must carry either a move note or a book-move note, and ply 3 must also carry
        // the closing line.
        const std::string comment = m_Doc.Comment(ply);
        EXPECT_TRUE(comment.find("#指し手[") != std::string::npos ||
                    comment.find("#定跡手 ") != std::string::npos)
            << ply << ": " << comment;
    }
    EXPECT_NE(m_Doc.Comment(3).find("#棋譜解析 Marovan v.3.6.0(Win) Lv.1 1コア zaベンチ:"), std::string::npos)
        << m_Doc.Comment(3);
    EXPECT_TRUE(dialog->findChild<QPushButton*>("start")->isEnabled());
    EXPECT_TRUE(dialog->findChild<QLabel*>("status")->text().isEmpty());
    QTest::mouseClick(dialog->findChild<QPushButton*>("close"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(GameWindowTest, TheSearchBoardDialogGivesTheEngineTheShownPositionAndDepth) {
    UseResearch(m_dir);
    std::string refusal;
    // The dialog is modal, so it is driven from the timer. Depth 31 is refused through the message
    // handler and the dialog stays open. Depth 6 is accepted and becomes the investigation's
    // iteration.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CDlgSearchBoard*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->SetMessageHandler([&](const std::string& text) { refusal = text; });
        auto* depth = dialog->findChild<QLineEdit*>("depth");
        depth->setText("31");
        QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());
        depth->setText("6");
        QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
    });
    m_pFrame->Action(32795)->trigger();  // 探索盤面の設定
    EXPECT_EQ(refusal, "探索深度は1～30で指定してください");
    EXPECT_EQ(m_pThread->Search().m_Investigation.Iteration(), 6);
}

}  // namespace
}  // namespace marovan
