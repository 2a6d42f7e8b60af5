// Whole games through the real links: our engine against the test thinking library loaded through
// the adapter, and against a program on a serial line (a pseudo-terminal whose far end is a thread
// answering with our engine at level 1).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/devicelinks.h"
#include "app/game_fakes.h"
#include "app/game_harness.h"
#include "app/gameengine.h"
#include "app/marovandoc.h"
#include "app/marovanview.h"
#include "board/legalmoves.h"
#include "board/notation.h"
#include "board/sfen.h"
#include "eval/param.h"
#include "net/serialline.h"
#include "platform/bigstackthread.h"
#include "platform/infowindow.h"
#include "platform/scheduler.h"
#include "platform/uiqueue.h"
#include "search/searchthread.h"
#include "search/sikouadapter.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path kData = fs::path(MAROVAN_SOURCE_DIR) / "data";

// Keeps each search small, with one thread, a 16 MB hash and no pinning, so that two engines can
// live in one process: the fixture's and the serial peer's.
CSearchThreadConfig SmallEngine() {
    CSearchThreadConfig config;
    config.m_nThreads = 1;
    config.m_nHashMB = 16;
    config.m_bPinThreads = false;
    return config;
}

// Our engine with its parameters.
struct Engine {
    // The comma expression calls params.Load() before the search thread is handed &params, and the
    // load's result is discarded. params is declared before thread, so it is built first.
    explicit Engine(IUiQueue* queue)
        : params(kData), thread((params.Load(), &params), SmallEngine(), queue) {}
    CShogiParamManager params;
    CSearchThread thread;
    // driver holds a reference to thread and is declared after it, so thread is already built when
    // driver binds to it. Declaring it first would bind it to an unbuilt member.
    CThinkDriverEngine driver{thread};
};

// One game controller on the real device links; `devices` gives the serial ports' devices.
class DeviceGameTest : public TempFolderTest {
protected:
    // The order matters: the links need the queue, and the view needs the engine's driver and the
    // links, so the view is built last.
    void SetUp() override {
        TempFolderTest::SetUp();
        m_pEngine = std::make_unique<Engine>(&m_Queue);
        // The lambda ignores the port number, so every serial side opens whatever path m_Device
        // holds when the game starts. The links' messages go to the fake UI's message list.
        m_pLinks = std::make_unique<CDeviceLinks>(
            m_Queue, m_Network, &m_Library, [this](int) { return m_Device; },
            [this](const std::string& text) { m_Ui.ShowMessage(text); });
        m_pView = std::make_unique<CMarovanView>(
            m_Doc, CViewServices{m_Ui, m_Queue, m_Scheduler, m_pEngine->driver, *m_pLinks, nullptr, {}});
    }
    // Only the view is reset here, before the temporary folder goes. The engine, the links and the
    // other members are destroyed later, with the fixture.
    void TearDown() override {
        m_pView.reset();
        TempFolderTest::TearDown();
    }
    // Each test fills m_Ui.m_NewGame before calling this. The manual queue runs nothing by itself,
    // so pumpUntil drives the game on this thread and returns true only if the view is back at
    // NoGame within `limit`.
    bool PlayToTheEnd(std::chrono::seconds limit) {
        m_pView->NewGame();
        return m_Queue.pumpUntil([this] { return m_pView->State() == GameState::NoGame; }, limit);
    }
    // Every move of the record is legal where it was played; the record ends with `status`.
    void ExpectLegalRecordEndingWith(int status) {
        // The replay starts from the record's start board. The last entry is the end status rather
        // than a move, so the loop stops one short of it, and ASSERT_GT ensures there is at least
        // one move before it.
        auto board = std::make_unique<CBoard>(m_Doc.StartBoard());
        const CSSTBase& moves = m_Doc.Record().m_Moves;
        ASSERT_GT(moves.Size(), 1);
        for (int i = 0; i + 1 < moves.Size(); ++i) {
            CSST m = *moves.Get(i);
            ASSERT_TRUE(m.IsOrdinary()) << i;
            ASSERT_TRUE(IsLegalMove(*board, m)) << i << " " << GetCSA(m);
            // Move followed by CommitMoves makes the next IsLegalMove see the position after this
            // move.
            board->Move(m);
            board->CommitMoves();
        }
        EXPECT_EQ(moves.Get(moves.Size() - 1)->m_nStatus, status);
    }

    // The links, the library adapter and the engine thread all post to this queue, and nothing
    // posted runs until a test pumps it.
    CManualUiQueue m_Queue;
    CVirtualScheduler m_Scheduler;
    CFakeGameUi m_Ui;
    CNoLinks m_Network;
    // This is built from m_Queue, which must therefore stay declared above it.
    CSikouAdapter m_Library{m_Queue};
    // This is read by the device lambda only when a serial game starts. It is empty unless a test
    // sets it.
    std::string m_Device;
    std::unique_ptr<Engine> m_pEngine;
    std::unique_ptr<CDeviceLinks> m_pLinks;
    CMarovanDoc m_Doc;
    std::unique_ptr<CMarovanView> m_pView;
};

TEST_F(DeviceGameTest, TheEngineAtLevelFivePlaysTheLibraryToTheEnd) {
    // LoadLibrary looks in m_dir, so the full test library is copied there first.
    fs::copy_file(fs::path(MAROVAN_TEST_LIBS) / "full" / "sikou.so", m_dir / "sikou.so");
    ASSERT_TRUE(m_Library.LoadLibrary(m_dir));
    COutputCapture out;
    CGameConditions c = GameHarness::Players(PlayerKind::Engine, PlayerKind::Library);
    // Level 5 is set for side 0 only, and m_bRandom is off so that the game plays the same way
    // each run.
    c.m_nLevel[0] = 5;
    c.m_bRandom = false;
    m_Ui.m_NewGame = c;
    ASSERT_TRUE(PlayToTheEnd(300s));
    ExpectLegalRecordEndingWith(kStatusResign);
    EXPECT_EQ(m_Doc.m_nWinner, 0);  // the library resigns when it has no move left
    // The library's own log must show that it received the resignation. The bad-answer text
    // checked by the next test must not appear anywhere.
    EXPECT_TRUE(out.Contains("【SIKOU.DLL】 UI受信[%TORYO] 評価値[0]\r\n"));
    EXPECT_TRUE(out.Contains("【SIKOU.DLL】 思考終了処理 終了\r\n"));
    EXPECT_FALSE(out.Contains("回答が不正です"));
    RecordProperty("plies", m_Doc.MoveCount());
}

TEST_F(DeviceGameTest, ABadAnswerOfTheLibraryIsAnIllegalMoveThatIsNotMade) {
    fs::copy_file(fs::path(MAROVAN_TEST_LIBS) / "full" / "sikou.so", m_dir / "sikou.so");
    ASSERT_TRUE(m_Library.LoadLibrary(m_dir));
    struct Case {
        const char* mode;
        const char* line;
    } cases[] = {
        {"illegal", "★★★ 受信した指し手は無効(指し手の有効性チェックでエラー) ★★★\r\n"},
        {"range", "★★★ 受信した指し手は無効(指し手評価時にエラー) ★★★\r\n"},
    };
    for (const Case& c : cases) {
        // The environment variable makes the loaded test library answer badly in the named way.
        // Overwrite is 1, so the second case replaces the first.
        setenv("MAROVAN_TEST_SIKOU", c.mode, 1);
        COutputCapture out;
        m_Ui.m_NewGame = GameHarness::Players(PlayerKind::Library, PlayerKind::Human);
        m_pView->NewGame();
        // The queue is pumped until the library logs the line for this mode, for up to 10 s.
        EXPECT_TRUE(m_Queue.pumpUntil([&] { return out.Contains(c.line); }, 10s)) << c.mode;
        EXPECT_TRUE(out.Contains("【SIKOU.DLL】 回答が不正です")) << c.mode;
        EXPECT_EQ(m_Doc.MoveCount(), 0) << c.mode;
        EXPECT_EQ(m_pView->State(), GameState::LibraryThinking) << c.mode;
        // Stopping ends the game that is still waiting on the library, so the next case starts a
        // fresh one.
        m_pView->Navigate(kNavStop);
    }
    // This is cleared so that later tests in the process get a normally answering library.
    unsetenv("MAROVAN_TEST_SIKOU");
}

// With no LoadLibrary call, starting fails inside NewGame itself, so the state is checked without
// any pumping.
TEST_F(DeviceGameTest, ALibraryGameCannotStartWithoutTheLibrary) {
    COutputCapture out;
    m_Ui.m_NewGame = GameHarness::Players(PlayerKind::Library, PlayerKind::Engine);
    m_pView->NewGame();
    EXPECT_EQ(m_pView->State(), GameState::NoGame);
    EXPECT_TRUE(out.Contains("【SIKOU.DLL】 初期化失敗\r\n"));
}

// The port number comes from the conditions (9, shown as COM9) while the path comes from m_Device,
// which names no existing device.
TEST_F(DeviceGameTest, AMissingSerialDeviceIsShownAndTheGameDoesNotStart) {
    m_Device = "/dev/marovan-no-such-port";
    COutputCapture out;
    CGameConditions c = GameHarness::Players(PlayerKind::Engine, PlayerKind::Serial);
    c.m_nComPort[1] = 9;
    m_Ui.m_NewGame = c;
    m_pView->NewGame();
    EXPECT_EQ(m_Ui.m_Messages, std::vector<std::string>{"無効なＣＯＭポートです。[COM9]"});
    EXPECT_TRUE(out.Contains("COM PORT初期化失敗[COM9]\r\n"));
    EXPECT_EQ(m_pView->State(), GameState::NoGame);
}

// The far end of the serial line: reads our moves, answers with our engine at level 1 in CR LF lines,
// and resigns when it is lost.
class SerialPeer {
public:
    // The peer keeps its own board and an immutable copy of the start, which Answer sends with the
    // move list. The thread is started last, after every member it touches is built, with a stack
    // of 256 << 20 = 268435456 bytes.
    SerialPeer(int fd, int side) : m_nFd(fd), m_nSide(side), m_pBoard(std::make_unique<CBoard>()) {
        ReadSFEN(*m_pBoard, kStartSFEN);
        m_pStart = std::make_shared<const CBoard>(*m_pBoard);
        m_Thread.Start([this] { Run(); }, size_t{256} << 20);
    }
    // Run checks m_bQuit on every pass and each poll waits at most 50 ms, so Join returns after
    // the current poll or search. It runs before any member is destroyed.
    ~SerialPeer() {
        m_bQuit = true;
        m_Thread.Join();
    }
    // The test thread reads these while the peer thread writes them, hence atomics. m_nCrLfLines
    // counts only the moves written, not the resignation.
    std::atomic<int> m_nCrLfLines{0};
    std::atomic<bool> m_bResigned{false};
    std::atomic<bool> m_bGotEnd{false};

private:
    // When the board's side to move is the peer's, it answers. Otherwise it reads one byte per
    // pass into the line assembler. A complete line starting with '%' ends the loop through
    // m_bGotEnd, and other lines are tried as CSA moves. The loop also stops after the peer
    // resigns or on quit.
    void Run() {
        CSerialLineAssembler lines;
        while (!m_bQuit && !m_bGotEnd && !m_bResigned) {
            if (m_pBoard->m_nSide == m_nSide) {
                Answer();
                continue;
            }
            pollfd p{m_nFd, POLLIN, 0};
            char c = 0;
            // A poll timeout or a failed read simply loops, which keeps m_bQuit checked regularly.
            if (poll(&p, 1, 50) <= 0 || read(m_nFd, &c, 1) != 1) continue;
            if (lines.Add(c) != CSerialLineAssembler::Result::kLine || lines.Line().empty()) continue;
            if (lines.Line()[0] == '%') {
                m_bGotEnd = true;
                continue;
            }
            CSST m;
            // A line that does not read as a move on the peer's board is dropped, leaving the
            // board and the turn unchanged.
            if (ReadCSAMove(lines.Line(), *m_pBoard, m) == CsaReadResult::kOk) Play(m);
        }
    }
    // The search runs at level 1 from m_pStart with every move so far. The peer counts as lost if
    // the search fails, yields no move, or scores exactly -30000 when it plays side 0 or 30000
    // when it plays side 1.
    void Answer() {
        CSearchRequest r;
        r.m_pStart = m_pStart;
        r.m_Moves = m_Moves;
        r.m_nLevel = 1;
        CSearchResult result;
        const bool lost = !m_Engine.driver.SearchNow(r, 1, result) ||
                          result.m_eOutcome != SearchOutcome::kMove ||
                          result.m_nScore == (m_nSide == 0 ? -30000 : 30000);
        if (lost) {
            // Setting m_bResigned stops Run after the resignation line has been written.
            Write("%TORYO\r\n");
            m_bResigned = true;
            return;
        }
        Write(GetCSA(result.m_BestSST) + "\r\n");
        ++m_nCrLfLines;
        // The move is played on the peer's board after it is sent, so the turn passes and Run goes
        // back to reading the reply.
        Play(result.m_BestSST);
    }
    // The board and m_Moves must advance together, because Answer rebuilds the position from
    // m_pStart plus m_Moves.
    void Play(const CSST& m) {
        m_pBoard->Move(m);
        m_pBoard->CommitMoves();
        m_Moves.push_back(m);
    }
    void Write(const std::string& text) {
        // A partial write continues from `done` until every byte of `text` has gone out.
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = write(m_nFd, text.data() + done, text.size() - done);
            if (n > 0) done += static_cast<size_t>(n);
        }
    }

    int m_nFd;
    int m_nSide;
    std::unique_ptr<CBoard> m_pBoard;
    std::shared_ptr<const CBoard> m_pStart;
    std::vector<CSST> m_Moves;
    // This is the peer's own engine, with no UI queue, and it is used only through SearchNow in
    // Answer.
    Engine m_Engine{nullptr};
    std::atomic<bool> m_bQuit{false};
    CBigStackThread m_Thread;
};

TEST_F(DeviceGameTest, AWholeGameOverASerialLineEndsWithTheResignation) {
    int master = -1, slave = -1;
    char name[256] = {};
    // The controller opens the pseudo-terminal's far end by its name through m_Device, while the
    // peer uses the master descriptor. The slave descriptor returned here is not needed and is
    // closed.
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    close(slave);
    m_Device = name;
    COutputCapture out;
    CGameConditions c = GameHarness::Players(PlayerKind::Engine, PlayerKind::Serial);
    c.m_nLevel[0] = 1;
    c.m_bRandom = false;
    m_Ui.m_NewGame = c;
    {
        // The peer plays side 1 against our engine at level 1 on side 0. Leaving the block
        // destroys the peer and joins its thread before the master is closed.
        SerialPeer peer(master, 1);
        ASSERT_TRUE(PlayToTheEnd(300s));
        ExpectLegalRecordEndingWith(kStatusResign);
        // More than 5 CR LF lines means the peer itself sent at least six moves.
        EXPECT_GT(peer.m_nCrLfLines.load(), 5);
        // Whoever resigned, the other end has the "%TORYO".
        const auto end = std::chrono::steady_clock::now() + 5s;
        // Our game can end before the peer thread has seen the end line, so this waits up to 5 s
        // for it.
        while (!peer.m_bResigned && !peer.m_bGotEnd && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(peer.m_bResigned || peer.m_bGotEnd);
    }
    close(master);
    EXPECT_TRUE(out.Contains("COM PORT 受信開始\r\n"));
    EXPECT_TRUE(out.Contains("シリアルポートCLOSE完了\r\n"));
    // If the peer resigned, our side logs receiving it, and if our side resigned, it logs sending
    // it.
    EXPECT_TRUE(out.Contains("COM受信[%TORYO]\r\n") || out.Contains("COM PORT送信:[%TORYO\n]\r\n"));
    RecordProperty("plies", m_Doc.MoveCount());
    RecordProperty("winner", m_Doc.m_nWinner);
}

}  // namespace
}  // namespace marovan::test
