#pragma once
// The game logic on the screen: CGameWindow is the screen of CMarovanView (IGameUi), the target of the
// main window's commands and the receiver of the board window's mouse events. It only copies what the
// logic decided into the windows and passes the user's actions on.
#include <string>
#include <vector>

#include "app/gameui.h"
#include "app/marovanview.h"
#include "gui/boardviewinput.h"
#include "gui/commandtarget.h"

namespace marovan {

class CMainFrame;
class CBoardView;
class CDlgChat;
class DlgTreeView;
class CDlgEvalGraph;
class COutputWindow;
class IKomaoto;

class CGameWindow : public IGameUi, public ICommandTarget, public IBoardViewInput {
public:
    CGameWindow(CMainFrame& frame, CDlgEvalGraph& graph, COutputWindow& output, IKomaoto& sound);
    // The view calls back during its construction; everything is shown once it is attached.
    void Attach(CMarovanView* view);
    // DEBUG on: the new-game dialog shows "固定開始局面 (開発用)".
    void SetDebug(bool on) { m_bDebug = on; }
    CDlgChat& Chat() { return *m_pChat; }
    DlgTreeView& TreeView() { return *m_pTree; }

    // IGameUi
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    void ShowGameResult(const std::string& text) override;
    std::optional<CGameConditions> AskNewGame(const CGameConditions& current, bool libraryAvailable) override;
    std::optional<int> AskWaitingUser(const std::vector<std::string>& lines) override;
    std::optional<CGameConditions> AskLogin(const CGameConditions& current) override;
    void SetChatUser(const std::string& name) override;
    void AppendChat(const CChatText& text) override;
    std::optional<std::string> AskOpenPath() override;
    std::optional<std::string> AskSavePath(const std::string& proposed) override;
    bool WriteClipboard(const std::string& text) override;
    std::optional<std::string> ReadClipboard() override;
    void SetTitle(const std::string& title) override;
    void Redraw() override;
    void MoveListChanged() override;
    void CommentBoxChanged() override;
    void GraphChanged() override;
    void PlayPieceSound(int volume) override;
    void ShowOutputWindow() override;

    // ICommandTarget
    void OnCommand(int id) override;
    bool IsCommandEnabled(int id) override;
    bool IsCommandChecked(int id) override;
    void OnDropFiles(const std::vector<std::string>& paths) override;

    // IBoardViewInput
    void LeftButtonDown(int x, int y) override;
    void MouseMove(int x, int y) override;
    void LeftButtonUp(int x, int y) override;
    void RightButtonUp() override;
    void Wheel(bool towardsUser) override;
    void MoveListSelected(int row) override;
    void CommentEdited(const std::string& text) override;

private:
    CMainFrame& m_Frame;
    CBoardView& m_View;
    CDlgEvalGraph& m_Graph;
    COutputWindow& m_Output;
    IKomaoto& m_Sound;
    CMarovanView* m_pLogic = nullptr;
    bool m_bDebug = false;
    // Side windows of the main window (it owns them), so that they go when it closes.
    CDlgChat* m_pChat;
    DlgTreeView* m_pTree;
};

}  // namespace marovan
