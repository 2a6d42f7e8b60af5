#pragma once
// The desktop program's objects and the order in which they are made: settings, output window,
// graph, main window; the engine; the document and the game logic, shown through CGameWindow.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/gameengine.h"
#include "app/linkprovider.h"
#include "app/marovandoc.h"
#include "app/marovanview.h"
#include "app/settings.h"
#include "app/tcplinks.h"
#include "eval/openingtable.h"
#include "eval/param.h"
#include "gui/boardview.h"
#include "gui/evalgraph.h"
#include "gui/gamewindow.h"
#include "gui/komaoto.h"
#include "gui/mainframe.h"
#include "gui/outputwindow.h"
#include "gui/qtuiqueue.h"
#include "search/searchbooks.h"
#include "search/searchthread.h"

namespace marovan::desktop {

class CDesktop {
public:
    // Reads the settings, starts the output channel, loads the engine and makes the windows (hidden).
    explicit CDesktop(const std::filesystem::path& dataDir);
    ~CDesktop();

    CMainFrame& Frame() { return *m_pFrame; }
    // Shows the main window, and the graph when EVAL_GRAPH_DISP says so.
    void Show();
    // A record named on the command line.
    void OpenRecord(const std::string& path);
    // Shows the position of an SFEN (empty: the start) after USI moves; false with an error line when
    // the SFEN or a move is refused.
    bool ShowPosition(const std::string& sfen, const std::vector<std::string>& moves, bool flip);

private:
    std::unique_ptr<CSettings> m_pSettings;
    std::unique_ptr<COutputWindow> m_pOutput;
    std::unique_ptr<CDlgEvalGraph> m_pGraph;
    std::unique_ptr<CMainFrame> m_pFrame;  // owns the board view
    std::unique_ptr<CKomaoto> m_pSound;
    std::unique_ptr<CShogiParamManager> m_pParams;
    std::unique_ptr<COpeningTable> m_pOpening;  // outlives the thread that reads it
    CQtUiQueue m_Queue;
    CQtScheduler m_Scheduler;
    std::unique_ptr<CSearchThread> m_pThread;
    std::unique_ptr<CSearchBookProbe> m_pBookProbe;
    std::unique_ptr<CThinkDriverEngine> m_pEngine;
    CTcpLinks m_Links{m_Queue};  // the network; serial ports and the library come later
    std::unique_ptr<CMarovanDoc> m_pDoc;
    std::unique_ptr<CGameWindow> m_pWindow;
    std::unique_ptr<CMarovanView> m_pLogic;
};

}  // namespace marovan::desktop
