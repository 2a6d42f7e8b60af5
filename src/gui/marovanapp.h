#pragma once
// CMarovanApp: the desktop program's objects, made in the start-up order (settings, output window,
// random seed, banner and file check, threads, engine and data files, side windows, then document,
// main window and game logic) and destroyed in the shutdown order.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/devicelinks.h"
#include "app/gameengine.h"
#include "app/linkprovider.h"
#include "app/marovandoc.h"
#include "app/marovanview.h"
#include "app/settings.h"
#include "app/tcplinks.h"
#include "app/userfolders.h"
#include "eval/formlist.h"
#include "eval/openingtable.h"
#include "eval/param.h"
#include "gui/dlgchat.h"
#include "gui/dlgtreeview.h"
#include "gui/evalgraph.h"
#include "gui/gamewindow.h"
#include "gui/keyringstore.h"
#include "gui/komaoto.h"
#include "gui/mainframe.h"
#include "gui/outputwindow.h"
#include "gui/qtuiqueue.h"
#include "search/searchbooks.h"
#include "search/searchthread.h"
#include "search/sikouadapter.h"

namespace marovan {

// Sees each owned part as it is made ("+name") and destroyed ("-name"); for tests.
using AppPartTrace = std::function<void(const std::string& event)>;

class CMarovanApp {
public:
    // Runs start-up: everything is made, the windows are still hidden. Settings and log go to `user`'s
    // folders; an empty one is the data folder.
    explicit CMarovanApp(const std::filesystem::path& dataDir, AppPartTrace trace = {},
                         CUserFolders user = {});
    // Shutdown: stops the engine and releases everything in the reverse order.
    ~CMarovanApp();
    CMarovanApp(const CMarovanApp&) = delete;
    CMarovanApp& operator=(const CMarovanApp&) = delete;

    CMainFrame& Frame() { return *m_pFrame; }
    CSettings& Settings() { return *m_pSettings; }
    // Shows the main window, and the graph when EVAL_GRAPH_DISP says so.
    void Show();
    // A record named on the command line; false when it could not be read (the message is shown).
    bool OpenRecord(const std::string& path);
    // Shows the position of an SFEN (empty: the start) after USI moves; false with an error line when
    // the SFEN or a move is refused.
    bool ShowPosition(const std::string& sfen, const std::vector<std::string>& moves, bool flip);

private:
    void Made(const char* part) const;
    void Destroying(const char* part) const;
    void LogMachine();
    void BuildEngine(uint32_t seed);

    AppPartTrace m_Trace;
    std::filesystem::path m_DataDir;
    CKeyringSecretStore m_Secrets;  // a kept network password; outlives the settings
    std::unique_ptr<CSettings> m_pSettings;
    std::unique_ptr<COutputWindow> m_pOutput;
    std::unique_ptr<DlgTreeView> m_pTree;
    // The search context: the evaluation parameters and the strategy forms.
    std::unique_ptr<CShogiParamManager> m_pParams;
    std::unique_ptr<COpeningTable> m_pOpening;  // outlives the thread that reads it
    std::unique_ptr<CFormList> m_pForms;
    CQtUiQueue m_Queue;
    CQtScheduler m_Scheduler;
    std::unique_ptr<CSearchThread> m_pThread;
    std::unique_ptr<CSearchBookProbe> m_pBookProbe;
    std::unique_ptr<CThinkDriverEngine> m_pEngine;
    std::unique_ptr<CDlgEvalGraph> m_pGraph;
    std::unique_ptr<CDlgChat> m_pChat;
    CTcpLinks m_Links{m_Queue};  // the network
    CSikouAdapter m_Library{m_Queue};
    std::unique_ptr<CDeviceLinks> m_pDeviceLinks;  // serial ports, the library and the network
    std::unique_ptr<CMarovanDoc> m_pDoc;
    std::unique_ptr<CMainFrame> m_pFrame;  // owns the board view
    std::unique_ptr<CKomaoto> m_pSound;
    std::unique_ptr<CGameWindow> m_pWindow;
    std::unique_ptr<CMarovanView> m_pLogic;
};

}  // namespace marovan
