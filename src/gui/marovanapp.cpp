/*
 * Builds and tears down the desktop program's parts in a fixed order, reporting each step to the
 * optional trace callback. The constructor makes settings and logging first, logs the machine and
 * fixes the thread counts, builds the search engine and its data, then the side windows, document,
 * main frame, sound, game window, device links and game logic, and wires the research menu from
 * those parts. The destructor detaches the logic from the window and releases the parts in the
 * reverse order. OpenRecord and ShowPosition load a game into the document and refresh the logic.
 */
#include "gui/marovanapp.h"

#include <QGuiApplication>
#include <QScreen>
#include <chrono>

#include "app/startuplog.h"
#include "board/positiontext.h"
#include "board/sfen.h"
#include "gui/boardimages.h"
#include "gui/boardview.h"
#include "gui/messagebox.h"
#include "gui/researchmenu.h"
#include "gui/windowplacement.h"
#include "platform/datafolder.h"
#include "platform/infowindow.h"
#include "platform/strformat.h"
#include "platform/sysinfo.h"
#include "search/search.h"

namespace marovan {

CMarovanApp::CMarovanApp(const std::filesystem::path& dataDir, AppPartTrace trace, CUserFolders user)
    : m_Trace(std::move(trace)), m_DataDir(dataDir) {
    // An empty settings or log folder falls back to the data folder.
    if (user.m_Settings.empty()) user.m_Settings = dataDir;
    if (user.m_Log.empty()) user.m_Log = dataDir;
    m_pSettings = std::make_unique<CSettings>(user.m_Settings, &m_Secrets);
    Made("settings");
    // The info window is set up before the output window, which copies the lines it already holds
    // when made.
    TheInfoWindow().Create(m_pSettings->m_nOutputLevel, m_pSettings->m_bOutputFile, user.m_Log);
    m_pOutput = std::make_unique<COutputWindow>(TheInfoWindow());
    Made("output window");
    m_pTree = std::make_unique<DlgTreeView>();
    Made("tree window");

    // The seed is taken before the banner and machine log, then handed to BuildEngine.
    const uint32_t seed = CSearch::ClockSeed();

    const std::filesystem::path program = ProgramFile();
    Output(StartBanner(kVersion, std::time(nullptr), program));
    CheckFileLayout(program.parent_path(), dataDir);
    LogMachine();
    // LogMachine must run first: it writes the effective thread count into the settings, and
    // BuildEngine reads it from there.
    BuildEngine(seed);

    m_pGraph = std::make_unique<CDlgEvalGraph>(m_pSettings.get());
    Made("graph window");
    // The chat callbacks test m_pLogic when called, so before the logic exists and after it is
    // reset they report no link and refuse lines.
    m_pChat = std::make_unique<CDlgChat>(
        [this] { return m_pLogic && m_pLogic->ChatLinkUp(); },
        [this](const std::string& line) { return m_pLogic && m_pLogic->SendChatLine(line); });
    Made("chat window");

    m_pDoc = std::make_unique<CMarovanDoc>();
    m_pDoc->m_Cond.ReadFrom(*m_pSettings);
    Made("document");
    // The view is created without a parent; the frame takes it as central widget and owns it from
    // then on.
    auto* view = new CBoardView(CBoardImages::Load(dataDir, m_pSettings->m_strKomaImgFile));
    m_pFrame = std::make_unique<CMainFrame>(*m_pSettings, view, m_pOutput.get(), m_pGraph.get(), dataDir);
    m_pFrame->AddSideWindow(m_pTree.get());
    m_pFrame->AddSideWindow(m_pChat.get());
    m_pSound = std::make_unique<CKomaoto>(dataDir);
    // The game window holds references to these parts, so each must be made before it and released
    // after it.
    m_pWindow =
        std::make_unique<CGameWindow>(*m_pFrame, *m_pGraph, *m_pOutput, *m_pSound, *m_pChat, *m_pTree);
    m_pWindow->SetDebug(m_pSettings->m_bDebug);
    // Only the program's own folder is looked in: never the current directory or a search path.
    if (!program.empty() && m_Library.LoadLibrary(program.parent_path()))
        Output("【SIKOU.DLL】 SIKOU.DLLが利用可能です\r\n", colour::kOlive);
    // The port device is read from the settings each time it is asked for, and messages are shown
    // through the game window.
    m_pDeviceLinks = std::make_unique<CDeviceLinks>(
        m_Queue, m_Links, &m_Library, [this](int port) { return m_pSettings->ComDevice(port); },
        [this](const std::string& text) { m_pWindow->ShowMessage(text); });
    // The engine exists here because BuildEngine ran earlier in this constructor.
    const CViewServices services{*m_pWindow,      m_Queue,           m_Scheduler,         *m_pEngine,
                                 *m_pDeviceLinks, m_pSettings.get(), SeriesRecordFolder()};
    m_pLogic = std::make_unique<CMarovanView>(*m_pDoc, services);
    m_pWindow->SetResearch(std::make_unique<CResearchMenu>(
        *m_pLogic,
        CResearchParts{*m_pDoc, services, m_pThread->Search().m_Books, dataDir, m_pParams.get(),
                       m_pTree.get(), m_pThread.get(), m_pOpening.get(), m_pForms.get()},
        m_pFrame.get()));
    // Attaching last means the window calls into the logic only once every part is built.
    m_pWindow->Attach(m_pLogic.get());
    Made("main window");
}

void CMarovanApp::LogMachine() {
    const int processors = LogicalProcessorCount();
    const int setting = m_pSettings->m_nThreadNum;
    const int effective = EffectiveThreadCount(processors, setting);
    Output(ThreadLine(processors, setting, effective));
    // The effective count replaces the configured one and is also stored as the search thread
    // count, which BuildEngine then uses.
    m_pSettings->m_nThreadNum = effective;
    m_pSettings->m_nSearchThreads = effective;
    m_pSettings->m_nProcessors = processors;
    Output(Format("CPUクロック:%dMHz\r\n", MeasureCpuClockMHz()));
}

void CMarovanApp::BuildEngine(uint32_t seed) {
    m_pParams = std::make_unique<CShogiParamManager>(m_DataDir);
    m_pParams->Load();
    m_pForms = std::make_unique<CFormList>();
    m_pForms->Load(m_DataDir / "Form.dat", [](const std::string& text) {
        OutputError(text + "\r\n");
        ShowMessageBox(nullptr, MainTitle(), text, true);
    });
    Made("search context");

    CSearchThreadConfig config;
    config.m_nHashMB = m_pSettings->m_nHashSize;
    // The thread count is clamped to 1 through kMaxSearchThreads, so a count of 0 still gives one
    // thread.
    config.m_nThreads = std::clamp(m_pSettings->m_nSearchThreads, 1, kMaxSearchThreads);
    m_pThread = std::make_unique<CSearchThread>(m_pParams.get(), config, &m_Queue);
    m_pThread->SetForms(m_pForms.get());
    m_pThread->Search().SeedRandom(seed);
    // The books are sized before loading, and the probe is made only after loading, over the same
    // books.
    InitBooks(m_pThread->Search().m_Books, m_pSettings->m_nBookSize);
    LoadBooks(m_pThread->Search().m_Books, m_DataDir);
    m_pBookProbe = std::make_unique<CSearchBookProbe>(m_pThread->Search().m_Books);
    m_pThread->SetBook(m_pBookProbe.get());
    m_pOpening = std::make_unique<COpeningTable>();
    // The table is loaded only if Init succeeds; the thread is given the table either way.
    if (m_pOpening->Init()) m_pOpening->Load(m_DataDir / COpeningTable::kFileName);
    m_pThread->SetOpeningTable(m_pOpening.get());
    m_pEngine = std::make_unique<CThinkDriverEngine>(*m_pThread);
    Made("thinking controller");
}

// The window goes first (the logic stops the engine, the frame stores its place), then the parts in
// the reverse order of start-up.
CMarovanApp::~CMarovanApp() {
    // Detaching and removing the research menu first stop the window from calling into the logic
    // while the parts it uses are released.
    m_pWindow->Attach(nullptr);
    m_pWindow->SetResearch(nullptr);  // the analysis and a registration end while the logic still stands
    m_pLogic.reset();
    m_pWindow.reset();
    m_pSound.reset();
    m_pFrame.reset();
    Destroying("main window");
    m_pDoc.reset();
    Destroying("document");
    // The engine wraps the thread, so it goes first; the book probe, opening table, forms and
    // parameters go after the thread, which reads them.
    m_pEngine.reset();
    m_pThread.reset();
    Destroying("thinking controller");
    m_pBookProbe.reset();
    m_pOpening.reset();
    m_pForms.reset();
    m_pParams.reset();
    Destroying("search context");
    m_pChat.reset();
    Destroying("chat window");
    m_pGraph.reset();
    Destroying("graph window");
    m_pOutput.reset();
    // The log is closed only after the output window has removed itself from the channel.
    TheInfoWindow().CloseLog();
    Destroying("output window");
    m_pTree.reset();
    Destroying("tree window");
    // Settings go last; the secret store they were given is a member and outlives them.
    m_pSettings.reset();
    Destroying("settings");
}

void CMarovanApp::Made(const char* part) const {
    // The trace is optional; without one, nothing is reported.
    if (m_Trace) m_Trace(std::string("+") + part);
}

void CMarovanApp::Destroying(const char* part) const {
    if (m_Trace) m_Trace(std::string("-") + part);
}

void CMarovanApp::Show() {
    m_pFrame->show();
    if (m_pSettings->m_bEvalGraphDisp) {
        // A graph kept over the main window (the first run puts it at 0,0) would hide the menus.
        const QRect frame = m_pFrame->frameGeometry();
        if (m_pGraph->frameGeometry().intersects(frame)) {
            const QScreen* screen = QGuiApplication::primaryScreen();
            const QRect area = screen ? screen->availableGeometry() : frame;
            // Beside the board, narrowed to the room there; on a narrow screen over the panel's corner.
            const int room = area.right() - frame.right();
            // With at least 240 px right of the frame but a wider graph, it is narrowed to fit:
            // 300 px of room and a 400 px graph give 300 px. Below 240 px the width stays and
            // OnScreen pulls the graph back onto the screen, over the frame's corner.
            if (room >= 240 && room < m_pGraph->width()) m_pGraph->resize(room, m_pGraph->height());
            const QRect r = OnScreen(m_pGraph->size(), QPoint(frame.right() + 1, frame.top()), area);
            m_pGraph->resize(r.size());
            m_pGraph->move(r.topLeft());
        }
        m_pGraph->show();
    }
    // Run after the windows are shown so every action starts in its current state.
    m_pFrame->UpdateCommands();
}

bool CMarovanApp::OpenRecord(const std::string& path) {
    Output("コマンドラインオプション:[" + path + "]\r\n");
    const bool read = m_pDoc->ReadFile(path);
    if (read) {
        m_pLogic->RefreshAfterLoad();
    } else if (!m_pDoc->LastError().empty()) {
        m_pWindow->ShowMessage(m_pDoc->LastError());
    }
    // Redrawn whether or not the read succeeded.
    m_pWindow->Redraw();
    return read;
}

bool CMarovanApp::ShowPosition(const std::string& sfen, const std::vector<std::string>& moves, bool flip) {
    CMarovanDoc& doc = *m_pDoc;
    // With an empty SFEN the document's diagram is not reset; the moves are played from the
    // current board.
    if (!sfen.empty()) {
        CBoard start;
        if (!ReadSFEN(start, sfen) || !doc.InitDiagram(GetBoardDiagram(start, false))) return false;
    }
    // Each move is played on the board, committed and recorded; at the first refused move the call
    // returns false, keeping the moves already played.
    for (const std::string& text : moves) {
        CSST move;
        if (!ReadUsiMove(doc.Board(), text, move)) {
            OutputError("指し手が無効 ： " + text + "\r\n");
            return false;
        }
        doc.Board().Move(move);
        doc.Board().CommitMoves();
        doc.AddMove(move, "", 0, 0);
    }
    doc.m_bFlipped = flip;
    // After the refresh the view moves to the last position, and the logic is attached to the
    // window again.
    m_pLogic->RefreshAfterLoad();
    m_pLogic->Navigate(kNavLast, false);
    m_pWindow->Attach(m_pLogic.get());
    return true;
}

}  // namespace marovan
