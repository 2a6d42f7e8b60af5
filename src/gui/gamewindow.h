#pragma once
// The game logic on the screen: CGameWindow is the screen of CMarovanView (IGameUi), the target of the
// main window's commands and the receiver of the board window's mouse events. It only copies what the
// logic decided into the windows and passes the user's actions on.
#include <memory>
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
class CResearchMenu;

class CGameWindow : public IGameUi, public ICommandTarget, public IBoardViewInput {
public:
    // The chat and search-tree windows belong to the application, which makes them at start-up.
    CGameWindow(CMainFrame& frame, CDlgEvalGraph& graph, COutputWindow& output, IKomaoto& sound,
                CDlgChat& chat, DlgTreeView& tree);
    ~CGameWindow() override;
    // The view calls back during its construction; everything is shown once it is attached.
    void Attach(CMarovanView* view);
    // DEBUG on: the new-game dialog shows "固定開始局面 (開発用)".
    void SetDebug(bool on) { m_bDebug = on; }
    CDlgChat& Chat() { return m_Chat; }
    DlgTreeView& TreeView() { return m_Tree; }
    // The 研究, 定跡 and デバッグ commands (none until set).
    void SetResearch(std::unique_ptr<CResearchMenu> research);
    CResearchMenu* Research() const { return m_pResearch.get(); }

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
    bool MayClose() override { return !m_pLogic || m_pLogic->ConfirmDiscard(); }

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
    CDlgChat& m_Chat;
    DlgTreeView& m_Tree;
    std::unique_ptr<CResearchMenu> m_pResearch;
    // 定跡の登録 holds the engine: no command and no board input until it ends.
    bool Busy() const;
};

}  // namespace marovan
