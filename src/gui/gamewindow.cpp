/*
 * Connects the game logic (a CMarovanView) to the widgets. Attach sets the logic and pushes the
 * title, move list, comment, graph and board to the screen; a null view detaches board input and
 * commands. Commands flow through IsCommandEnabled and OnCommand. OnCommand tries the research
 * menu first, then the navigation and copy tables, then a switch, and always ends with Redraw.
 * Redraw copies a snapshot of the view into the board, graph, status and result panes and
 * refreshes the menu states. While Busy is true, commands, board input, drops and graph or tree
 * clicks are all ignored.
 */
#include "gui/gamewindow.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include "app/debugcommands.h"
#include "gui/boardview.h"
#include "gui/checkeddialog.h"
#include "gui/dlgchat.h"
#include "gui/dlggamenamesel.h"
#include "gui/dlgmessage.h"
#include "gui/dlgnewgame.h"
#include "gui/dlgtcplogin.h"
#include "gui/dlgtreeview.h"
#include "gui/evalgraph.h"
#include "gui/komaoto.h"
#include "gui/mainframe.h"
#include "gui/menutable.h"
#include "gui/messagebox.h"
#include "gui/outputwindow.h"
#include "gui/researchmenu.h"

namespace marovan {

namespace {

// The game commands of the menus and their navigation steps.
struct CNavCommand {
    // step is passed to Navigate, and forward chooses between CanGoForward and CanGoBack when the
    // menu state is asked.
    int id, step;
    bool forward;
};
constexpr CNavCommand kNavCommands[] = {
    {cmd::kToStart, kNavFirst, false}, {cmd::kBack10, -10, false},  {cmd::kBack1, -1, false},
    {cmd::kForward1, 1, true},         {cmd::kForward10, 10, true}, {cmd::kToEnd, kNavLast, true},
};

struct CCopyCommand {
    int id;
    CopyKind kind;
};
// Every copy command is always enabled while a view is attached and nothing is busy.
constexpr CCopyCommand kCopyCommands[] = {
    {cmd::kCopyPosition, CopyKind::Diagram},
    {32853, CopyKind::Sfen},
    {32781, CopyKind::Kif},
    {32833, CopyKind::Ki2},
    {32834, CopyKind::Ki2NoComments},
    {32802, CopyKind::Csa},
};

constexpr int kNewGame = 32797, kResign = 32787, kDeclare = 32814;
constexpr int kLoginOnly = 32823, kLogout = 32822, kChatWindow = 32821, kTreeWindow = 32798;
constexpr int kAnswerNext = 32786, kAnswerMate = 32799, kAnswerNormal = 32800, kAnswerLv1 = 32847;

QRect ScreenArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // If there is no primary screen, a fixed 1280 x 800 area is used to place the side windows.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

}  // namespace

CGameWindow::CGameWindow(CMainFrame& frame, CDlgEvalGraph& graph, COutputWindow& output, IKomaoto& sound,
                         CDlgChat& chat, DlgTreeView& tree)
    : m_Frame(frame),
      m_View(*frame.View()),
      m_Graph(graph),
      m_Output(output),
      m_Sound(sound),
      m_Chat(chat),
      m_Tree(tree) {
    m_Graph.SetPlyHandler([this](int ply) {
        // Graph plies use the same offset as move-list rows. Plies past the record's last ply,
        // which the graph can hold, are ignored.
        if (m_pLogic && !Busy() && ply <= m_pLogic->Doc().LastPly()) m_pLogic->Navigate(kNavRowBase + ply);
    });
    m_Tree.SetPathHandler([this](const std::vector<std::string>& path) {
        if (!m_pLogic || Busy()) return;
        ShowTreePath(*m_pLogic, path);
        Redraw();
    });
}

CGameWindow::~CGameWindow() {
    // The graph and tree are references to windows this class does not own, so clearing the
    // handlers stops them from calling into a destroyed CGameWindow.
    m_Graph.SetPlyHandler(nullptr);
    m_Tree.SetPathHandler(nullptr);
    m_pResearch.reset();
}

void CGameWindow::SetResearch(std::unique_ptr<CResearchMenu> research) {
    m_pResearch = std::move(research);
    // The menu states are refreshed at once, because the research commands become enabled or
    // disabled with the new menu.
    m_Frame.UpdateCommands();
}

bool CGameWindow::Busy() const { return m_pResearch && m_pResearch->Busy(); }

void CGameWindow::Attach(CMarovanView* view) {
    m_pLogic = view;
    // Input and command routing are wired before anything is shown. With a null view both are cut,
    // and nothing else changes.
    m_View.SetInput(view ? this : nullptr);
    m_Frame.SetTarget(view ? this : nullptr);
    if (!view) return;
    SetTitle(view->Title());
    MoveListChanged();
    CommentBoxChanged();
    GraphChanged();
    Redraw();
}

void CGameWindow::ShowMessage(const std::string& text) {
    ShowMessageBox(&m_Frame, m_Frame.windowTitle().toStdString(), text);
}

bool CGameWindow::AskYesNo(const std::string& text) {
    // A short title: the long one of the main window is cut off above a one-line question.
    return QMessageBox::question(&m_Frame, Q("Marovan"), Q(text)) == QMessageBox::Yes;
}

// A result waits in a window of its own: the program goes on (the next game of a series, the engine).
void CGameWindow::ShowGameResult(const std::string& text) { (new CDlgMessage(text, &m_Frame))->show(); }

std::optional<CGameConditions> CGameWindow::AskNewGame(const CGameConditions& current,
                                                       bool libraryAvailable) {
    CDlgNewGame dialog(current, libraryAvailable, m_bDebug, &m_Frame);
    // A cancelled dialog gives nullopt, so the caller keeps its current conditions.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Values();
}

std::optional<int> CGameWindow::AskWaitingUser(const std::vector<std::string>& lines) {
    CDlgGameNameSel dialog(lines, &m_Frame);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Chosen();
}

std::optional<CGameConditions> CGameWindow::AskLogin(const CGameConditions& current) {
    CDlgTCPLogin dialog(current, &m_Frame);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Values(current);
}

void CGameWindow::SetChatUser(const std::string& name) {
    // The chat window is placed below the main window only when a user is set. An empty name just
    // clears the user.
    if (!name.empty()) m_Chat.ShowBelow(m_Frame.frameGeometry(), ScreenArea());
    m_Chat.SetUserName(name);
}

void CGameWindow::AppendChat(const CChatText& text) { m_Chat.Append(text); }

std::optional<std::string> CGameWindow::AskOpenPath() {
    const QString path = QFileDialog::getOpenFileName(&m_Frame, QString(), QString(),
                                                      "KIF Files (*.kif *.ki2 *.csa *.kifu *.ki2u)");
    // An empty path means the dialog was cancelled. The chosen path is returned as UTF-8.
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

std::optional<std::string> CGameWindow::AskSavePath(const std::string& proposed) {
    const QString path = QFileDialog::getSaveFileName(&m_Frame, QString(), Q(proposed), "KIF Files (*.kif)");
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

bool CGameWindow::WriteClipboard(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // If there is no clipboard, writing reports failure and reading gives nullopt.
    if (!clipboard) return false;
    clipboard->setText(Q(text));
    return true;
}

std::optional<std::string> CGameWindow::ReadClipboard() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return std::nullopt;
    return clipboard->text().toStdString();
}

void CGameWindow::SetTitle(const std::string& title) { m_Frame.setWindowTitle(Q(title)); }

void CGameWindow::Redraw() {
    if (!m_pLogic) return;
    const CMarovanView& v = *m_pLogic;
    CBoardViewState state;
    state.SetPosition(v.Board());
    state.m_bFlipped = v.Flipped();
    state.m_strBottomLabel = v.BottomLabel();
    state.m_strTopLabel = v.TopLabel();
    state.m_nLastMoveSquare = v.LastMoveSquare();
    state.m_nGameState = StateCode(v.State());
    // A pick comes either from a hand (kind above 0, tagged with the board's m_nSide) or from a
    // square. The grab offset applies to both.
    if (v.HasPick()) {
        if (v.PickedHandKind() > 0) {
            state.m_nPickedHandKind = v.PickedHandKind();
            state.m_nPickedHandSide = v.Board().m_nSide;
        } else {
            state.m_nPickedColumn = v.PickedColumn();
            state.m_nPickedRow = v.PickedRow();
        }
        state.m_nGrabX = v.GrabX();
        state.m_nGrabY = v.GrabY();
    }
    const auto panel = v.PanelLines();
    // Exactly six panel lines are copied, so PanelLines must supply at least six.
    for (int i = 0; i < 6; ++i) state.m_strPanel[i] = panel[i];
    m_View.SetState(state);
    // The graph's marker follows the document's current ply. SetCurrentPly ignores repeats, so
    // this is cheap on every redraw.
    m_Graph.SetCurrentPly(v.Doc().CurrentPly());
    m_Frame.SetStatusText(v.StatusLine());
    m_Frame.SetResultText(v.ResultPane());
    m_Frame.UpdateCommands();
}

void CGameWindow::MoveListChanged() {
    if (!m_pLogic) return;
    m_View.SetMoveRows(m_pLogic->MoveListTexts());
    // The row is selected after the rows are replaced, so the index refers to the new list.
    m_View.SelectMoveRow(m_pLogic->SelectedRow());
}

void CGameWindow::CommentBoxChanged() {
    if (m_pLogic) m_View.SetCommentText(m_pLogic->CommentBox());
}

void CGameWindow::GraphChanged() {
    if (!m_pLogic) return;
    const CMarovanDoc& doc = m_pLogic->Doc();
    // There is one value per ply from 0 to MoveCount: three moves give four values. A 0 evaluation
    // shows as no dot.
    std::vector<int> values(doc.MoveCount() + 1);
    for (int ply = 0; ply < static_cast<int>(values.size()); ++ply) values[ply] = doc.Eval(ply);
    // Handicap roles change the graph's side labels.
    m_Graph.SetHandicap(doc.HandicapRoles());
    m_Graph.SetValues(values);
}

void CGameWindow::PlayPieceSound(int volume) { m_Sound.Play(volume); }

void CGameWindow::ShowOutputWindow() {
    // Toggle is called only when the output window is hidden, so this can open the window but
    // never closes it.
    if (!m_Output.isVisible()) m_Output.Toggle(m_Frame.frameGeometry(), ScreenArea());
}

void CGameWindow::OnCommand(int id) {
    if (!m_pLogic || !IsCommandEnabled(id)) return;
    CMarovanView& v = *m_pLogic;
    // The research menu is asked first, so an id it handles never reaches the tables or the
    // switch.
    if (m_pResearch && m_pResearch->Handles(id)) {
        m_pResearch->Run(id);
        Redraw();
        return;
    }
    // The table loops do not return. A matching id still passes through the switch, which has no
    // case for it, and then reaches Redraw.
    for (const CNavCommand& nav : kNavCommands) {
        if (nav.id == id) v.Navigate(nav.step, true);
    }
    for (const CCopyCommand& copy : kCopyCommands) {
        if (copy.id == id) v.Copy(copy.kind);
    }
    switch (id) {
        case kNewGame:
            v.NewGame();
            break;
        case kResign:
            v.Resign();
            break;
        case kDeclare:
            v.Declare();
            break;
        case cmd::kResume:
            v.Resume();
            break;
        case cmd::kStop:
            v.Navigate(kNavStop, true);
            break;
        case kAnswerNext:
            v.AnswerNextMove();
            break;
        case kAnswerMate:
            v.AnswerMate();
            break;
        case kAnswerNormal:
            v.AnswerNormal();
            break;
        case kAnswerLv1:
            v.AnswerNormalLv1();
            break;
        case cmd::kRotate:
            v.ToggleFlip();
            break;
        case cmd::kOpen:
            v.OpenRecord();
            break;
        case cmd::kSave:
            v.SaveRecord();
            break;
        case cmd::kPaste:
            v.Paste();
            break;
        case kLoginOnly:
            v.LoginOnly();
            break;
        case kLogout:
            v.Logout();
            break;
        case kChatWindow:
            m_Chat.Toggle(m_Frame.frameGeometry(), ScreenArea());
            break;
        case kTreeWindow:
            m_Tree.Toggle(m_Frame.frameGeometry(), ScreenArea());
            break;
        default:
            break;
    }
    Redraw();
}

bool CGameWindow::IsCommandEnabled(int id) {
    // No logic or a busy engine disables everything. OnCommand checks this too, so a stale menu
    // item can't run a command.
    if (!m_pLogic || Busy()) return false;
    if (m_pResearch && m_pResearch->Handles(id)) return m_pResearch->IsEnabled(id);
    const CMarovanView& v = *m_pLogic;
    for (const CNavCommand& nav : kNavCommands) {
        if (nav.id == id) return nav.forward ? v.CanGoForward() : v.CanGoBack();
    }
    for (const CCopyCommand& copy : kCopyCommands) {
        if (copy.id == id) return true;
    }
    switch (id) {
        case kNewGame:
        case cmd::kRotate:
        case cmd::kOpen:
        case cmd::kSave:
        case cmd::kPaste:
        case kChatWindow:
        case kTreeWindow:
            return true;
        case kLoginOnly:
            return v.CanLoginOnly();
        case kLogout:
            return v.CanLogout();
        case kResign:
            return v.CanResign();
        case kDeclare:
            return v.CanDeclare();
        case cmd::kResume:
            return v.CanResume();
        case cmd::kStop:
            return v.CanStop();
        case kAnswerNext:
        case kAnswerMate:
        case kAnswerNormal:
        case kAnswerLv1:
            return v.CanAnswer();
        default:
            return false;  // commands whose windows or links come later
    }
}

// Only the rotate command ever shows a check mark, following the board's flip.
bool CGameWindow::IsCommandChecked(int id) { return id == cmd::kRotate && m_pLogic && m_pLogic->Flipped(); }

void CGameWindow::OnDropFiles(const std::vector<std::string>& paths) {
    if (!m_pLogic || Busy()) return;
    m_pLogic->DropFiles(paths);
    Redraw();
}

void CGameWindow::LeftButtonDown(int x, int y) {
    // A press alone changes nothing on screen, so there is no redraw here.
    if (!Busy()) m_pLogic->LeftButtonDown(x, y);
}

void CGameWindow::MouseMove(int x, int y) {
    if (Busy()) return;
    // Only a pick (the press dragged away) changes what is shown.
    const bool picked = m_pLogic->HasPick();
    m_pLogic->MouseMove(x, y);
    if (m_pLogic->HasPick() != picked) Redraw();
}

void CGameWindow::LeftButtonUp(int x, int y) {
    if (Busy()) return;
    m_pLogic->LeftButtonUp(x, y);
    Redraw();
}

void CGameWindow::RightButtonUp() {
    if (Busy()) return;
    m_pLogic->RightButtonUp();
    Redraw();
}

void CGameWindow::Wheel(bool towardsUser) {
    if (Busy()) return;
    m_pLogic->Wheel(towardsUser);
    Redraw();
}

void CGameWindow::MoveListSelected(int row) {
    if (Busy()) return;
    // Move-list rows are passed as kNavRowBase + row, the same offset the graph clicks use.
    m_pLogic->Navigate(kNavRowBase + row, true);
    Redraw();
}

// The edited text is only stored in the logic; nothing is redrawn.
void CGameWindow::CommentEdited(const std::string& text) { m_pLogic->SetCommentBox(text); }

}  // namespace marovan
