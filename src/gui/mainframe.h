#pragma once
// CMainFrame: the main window around the board view: title, size and place, menus, toolbar, the two
// status-bar panes and file drops. Game commands go to an ICommandTarget; the frame itself handles
// only the windows it owns (output window, graph, about box, exit).
#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gui/commandtarget.h"
#include "gui/urlopener.h"

namespace marovan {

class CBoardView;
class CDlgEvalGraph;
class COutputWindow;
class CSettings;

inline constexpr const char* kVersion = "3.6.0";
// "Marovan Ver3.6.0 (64bit版)".
std::string MainTitle();

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(CSettings& settings, CBoardView* view, COutputWindow* output, CDlgEvalGraph* graph,
               const std::filesystem::path& dataDir);

    // Until a target is set, only the frame's own commands and the rotation of the view work.
    void SetTarget(ICommandTarget* target);
    // A window without a parent that goes away with the main window (the tree and chat windows).
    void AddSideWindow(QWidget* window) { m_SideWindows.push_back(window); }
    // Where the about box and the two web-page commands open pages (the default browser until set).
    void SetUrlOpener(IUrlOpener* opener) { m_pOpener = opener ? opener : &m_DesktopOpener; }
    // Enables and checks every action from the target; call after every change of state.
    void UpdateCommands();
    void SetStatusText(const std::string& text);  // the first pane
    void SetResultText(const std::string& text);  // the second pane, 180 px
    QAction* Action(int id) const;
    QLabel* StatusPane(int index) const { return index == 0 ? m_pStatus : m_pResult; }
    CBoardView* View() const { return m_pView; }
    // MulDiv(300, dpi_x, 96) + 732 by S(64) + 716.
    // The window whose board is drawn at scale 1.
    QSize NominalSize() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildMenus(bool debug);
    void BuildToolbar(const std::filesystem::path& dataDir);
    void PlaceWindow();
    void OnAction(int id);
    void OpenSettingDialog();
    bool IsLocal(int id) const;

    CSettings& m_Settings;
    std::filesystem::path m_DataDir;
    CBoardView* m_pView;
    COutputWindow* m_pOutput;
    CDlgEvalGraph* m_pGraph;
    ICommandTarget* m_pTarget = nullptr;
    CDesktopUrlOpener m_DesktopOpener;
    IUrlOpener* m_pOpener = &m_DesktopOpener;
    std::map<int, QAction*> m_actions;
    std::vector<QWidget*> m_SideWindows;
    QLabel* m_pStatus;
    QLabel* m_pResult;
    QSize m_Nominal;
};

}  // namespace marovan
