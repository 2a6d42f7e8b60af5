/*
 * Builds the desktop program's objects and takes them down in a fixed order. Settings come first,
 * because the output channel, the windows, the thread count and the book size are read from them.
 * Then come the windows, the search thread with its books and opening table, and last the document
 * and the game logic, which is attached to the game window. The destructor detaches and destroys
 * the logic before anything it refers to. Show, OpenRecord and ShowPosition are called on a built
 * object to put windows on screen or to load a record or position into the document.
 */
#include "marovan/desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <thread>

#include "board/positiontext.h"
#include "board/sfen.h"
#include "gui/boardimages.h"
#include "platform/infowindow.h"
#include "search/search.h"

namespace marovan::desktop {

namespace {

// A thread setting of 0 or less means one thread per hardware thread. The count is then clamped to
// 1..kMaxSearchThreads, so a hardware_concurrency of 0 still gives one thread. For example, a
// setting of 0 on 8 hardware threads gives 8, if that is within the limit.
CSearchThreadConfig EngineConfig(const CSettings& settings) {
    CSearchThreadConfig config;
    config.m_nHashMB = settings.m_nHashSize;
    const int threads = settings.m_nThreadNum > 0 ? settings.m_nThreadNum
                                                  : static_cast<int>(std::thread::hardware_concurrency());
    config.m_nThreads = std::clamp(threads, 1, kMaxSearchThreads);
    return config;
}

}  // namespace

CDesktop::CDesktop(const std::filesystem::path& dataDir) {
    m_pSettings = std::make_unique<CSettings>(dataDir);
    // The info window is created before any object that may write output, and the output window
    // then wraps it.
    TheInfoWindow().Create(m_pSettings->m_nOutputLevel, m_pSettings->m_bOutputFile, dataDir);
    m_pOutput = std::make_unique<COutputWindow>(TheInfoWindow());
    m_pGraph = std::make_unique<CDlgEvalGraph>(m_pSettings.get());
    auto* view = new CBoardView(CBoardImages::Load(dataDir, m_pSettings->m_strKomaImgFile));
    m_pFrame = std::make_unique<CMainFrame>(*m_pSettings, view, m_pOutput.get(), m_pGraph.get(), dataDir);
    m_pSound = std::make_unique<CKomaoto>(dataDir);

    m_pParams = std::make_unique<CShogiParamManager>(dataDir);
    m_pParams->Load();
    m_pThread = std::make_unique<CSearchThread>(m_pParams.get(), EngineConfig(*m_pSettings), &m_Queue);
    // The books are sized, then loaded into the search's own book set; the probe reads them and is
    // handed to the thread. The destructor resets the thread explicitly, so the probe, which is
    // destroyed implicitly afterwards, outlives it.
    InitBooks(m_pThread->Search().m_Books, m_pSettings->m_nBookSize);
    LoadBooks(m_pThread->Search().m_Books, dataDir);
    m_pBookProbe = std::make_unique<CSearchBookProbe>(m_pThread->Search().m_Books);
    m_pThread->SetBook(m_pBookProbe.get());
    m_pEngine = std::make_unique<CThinkDriverEngine>(*m_pThread);
    m_pOpening = std::make_unique<COpeningTable>();
    // The table is loaded only when Init succeeds, but the thread is given its pointer either way.
    if (m_pOpening->Init()) m_pOpening->Load(dataDir / COpeningTable::kFileName);
    m_pThread->SetOpeningTable(m_pOpening.get());

    m_pDoc = std::make_unique<CMarovanDoc>();
    m_pDoc->m_Cond.ReadFrom(*m_pSettings);
    m_pWindow = std::make_unique<CGameWindow>(*m_pFrame, *m_pGraph, *m_pOutput, *m_pSound);
    m_pWindow->SetDebug(m_pSettings->m_bDebug);
    // The logic holds the window, queue, scheduler, engine and links by reference, so all of them
    // are made before it and must outlive it.
    m_pLogic = std::make_unique<CMarovanView>(
        *m_pDoc, CViewServices{*m_pWindow, m_Queue, m_Scheduler, *m_pEngine, m_Links, m_pSettings.get(),
                               SeriesRecordFolder()});
    m_pWindow->Attach(m_pLogic.get());
}

// The logic goes first (it stops the engine), the frame before the settings (it stores its place).
CDesktop::~CDesktop() {
    // Detaching first means the game window holds no pointer to the logic while the logic is
    // destroyed.
    m_pWindow->Attach(nullptr);
    m_pLogic.reset();
    m_pWindow.reset();
    m_pDoc.reset();
    // The engine wraps the thread by reference, so it goes before the thread.
    m_pEngine.reset();
    m_pThread.reset();
    // Settings, sound, parameters, opening table and book probe are not reset here; they are
    // destroyed implicitly after this body, so the settings outlive the frame.
    m_pFrame.reset();
    m_pGraph.reset();
    m_pOutput.reset();
}

void CDesktop::Show() {
    m_pFrame->show();
    if (m_pSettings->m_bEvalGraphDisp) {
        // A graph kept over the main window (the first run puts it at 0,0) would hide the menus.
        const QRect frame = m_pFrame->frameGeometry();
        if (m_pGraph->frameGeometry().intersects(frame)) {
            const QScreen* screen = QGuiApplication::primaryScreen();
            // Without a primary screen, the frame's own rectangle is used as the available area.
            const QRect area = screen ? screen->availableGeometry() : frame;
            // For example, with a frame right edge of 799, a graph 300 wide and an area right edge
            // of 1919: 800 + 300 ≤ 1919, so the graph goes beside the frame at x 800. Otherwise it
            // goes below the frame at the frame's left edge.
            const bool right = frame.right() + 1 + m_pGraph->width() <= area.right();
            m_pGraph->move(right ? QPoint(frame.right() + 1, frame.top())
                                 : QPoint(frame.left(), frame.bottom() + 1));
        }
        m_pGraph->show();
    }
    m_pFrame->UpdateCommands();
}

void CDesktop::OpenRecord(const std::string& path) {
    Output("コマンドラインオプション:[" + path + "]\r\n");
    // When the read fails, a message box appears only if the document recorded an error; the board
    // is redrawn in every case.
    if (m_pDoc->ReadFile(path)) {
        m_pLogic->RefreshAfterLoad();
    } else if (!m_pDoc->LastError().empty()) {
        m_pWindow->ShowMessage(m_pDoc->LastError());
    }
    m_pWindow->Redraw();
}

bool CDesktop::ShowPosition(const std::string& sfen, const std::vector<std::string>& moves, bool flip) {
    CMarovanDoc& doc = *m_pDoc;
    // With an empty SFEN, the document's current diagram is not replaced here.
    if (!sfen.empty()) {
        CBoard start;
        if (!ReadSFEN(start, sfen) || !doc.InitDiagram(GetBoardDiagram(start, false))) return false;
    }
    for (const std::string& text : moves) {
        CSST move;
        if (!ReadUsiMove(doc.Board(), text, move)) {
            OutputError("指し手が無効 ： " + text + "\r\n");
            return false;
        }
        // Each move is played and committed on the document's board before it is added to the
        // document, so the next ReadUsiMove is parsed against the updated position.
        doc.Board().Move(move);
        doc.Board().CommitMoves();
        doc.AddMove(move, "", 0, 0);
    }
    doc.m_bFlipped = flip;
    m_pLogic->RefreshAfterLoad();
    m_pLogic->Navigate(kNavLast, false);
    m_pWindow->Attach(m_pLogic.get());
    return true;
}

}  // namespace marovan::desktop
