#pragma once
// The windows of the desktop program and the order in which they are made.
#include <filesystem>
#include <memory>

#include "app/settings.h"
#include "gui/boardview.h"
#include "gui/evalgraph.h"
#include "gui/mainframe.h"
#include "gui/outputwindow.h"

namespace marovan::desktop {

struct CDesktop {
    std::unique_ptr<CSettings> m_pSettings;
    std::unique_ptr<COutputWindow> m_pOutput;
    std::unique_ptr<CDlgEvalGraph> m_pGraph;
    std::unique_ptr<CMainFrame> m_pFrame;  // owns the board view

    // Reads the settings, starts the output channel and makes the windows (hidden).
    explicit CDesktop(const std::filesystem::path& dataDir);
    ~CDesktop();
    CBoardView* View() const { return m_pFrame->View(); }
    // Shows the main window, and the graph when EVAL_GRAPH_DISP says so.
    void Show();
};

}  // namespace marovan::desktop
