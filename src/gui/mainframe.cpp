/*
 * Builds the main window around the board view from the menu table and a toolbar image strip, then
 * sizes and places it on the screen. Every menu and toolbar action goes through OnAction:
 * window-level commands are handled here, the rest go to the command target when one is set, and
 * rotation flips the view directly when none is. UpdateCommands recomputes each action's enabled
 * and checked state and runs after every action and every change of target. Closing asks the
 * target first, then saves the frame's position and hides the side windows.
 */
#include "gui/mainframe.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>

#include "app/boardlayout.h"
#include "app/settings.h"
#include "gui/aboutdlg.h"
#include "gui/boardimages.h"
#include "gui/boardview.h"
#include "gui/datafiles.h"
#include "gui/evalgraph.h"
#include "gui/menutable.h"
#include "gui/outputwindow.h"
#include "gui/settingdialog.h"
#include "gui/toolbaricons.h"
#include "gui/windowplacement.h"
#include "platform/sysinfo.h"

namespace marovan {

namespace {

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Qt::SkipEmptyParts makes an empty key string give an empty list, so the action gets no shortcut.
QList<QKeySequence> Shortcuts(const char* keys) {
    QList<QKeySequence> list;
    for (const QString& k : QString::fromUtf8(keys).split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
        list.append(QKeySequence(k));
    }
    return list;
}

QRect ScreenArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, placement uses a fixed 1280 by 800 area at the origin.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

}  // namespace

std::string MainTitle() { return std::string("Marovan Ver") + kVersion + " (64bit版)"; }

CMainFrame::CMainFrame(CSettings& settings, CBoardView* view, COutputWindow* output, CDlgEvalGraph* graph,
                       const std::filesystem::path& dataDir)
    : m_Settings(settings),
      m_DataDir(dataDir),
      m_pView(view),
      m_pOutput(output),
      m_pGraph(graph),
      m_pStatus(new QLabel(this)),
      m_pResult(new QLabel(this)) {
    setWindowTitle(Text(MainTitle()));
    // A missing or unreadable icon file gives a null icon, and the default window icon stays.
    const QIcon icon(QString::fromStdString((dataDir / datafile::kAppIcon).string()));
    if (!icon.isNull()) setWindowIcon(icon);
    setCentralWidget(m_pView);
    // Menus must exist before the toolbar, because BuildToolbar looks its buttons up with
    // m_actions.at(), which throws for an id not yet added.
    BuildMenus(settings.m_bDebug);
    BuildToolbar(dataDir);
    statusBar()->addWidget(m_pStatus, 1);
    m_pResult->setFixedWidth(180);
    statusBar()->addPermanentWidget(m_pResult);
    // Without this, dragEnterEvent and dropEvent are not called.
    setAcceptDrops(true);
    // Placement runs after the menus, toolbar and status bar exist, so their heights are part of
    // what it measures.
    PlaceWindow();
    // No target is set yet, so only the local commands, rotation among them, start enabled.
    UpdateCommands();
}

void CMainFrame::BuildMenus(bool debug) {
    const auto menus = MenuTable();
    for (size_t m = 0; m < menus.size(); ++m) {
        // The loop index still counts the skipped debug menu, so it always matches the table
        // position kDebugMenuIndex refers to.
        if (static_cast<int>(m) == kDebugMenuIndex && !debug) continue;
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(menus[m].title));
        for (const CMenuItem& item : menus[m].items) {
            // An id of 0 is a separator: it gets no action and no entry in m_actions.
            if (item.id == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(item.text));
            action->setShortcuts(Shortcuts(item.keys));
            const int id = item.id;
            // Only rotation is checkable; its check mark is set by UpdateCommands, not by the
            // click.
            action->setCheckable(id == cmd::kRotate);
            connect(action, &QAction::triggered, this, [this, id] { OnAction(id); });
            // If an id appears twice in the table, the map keeps the later action, and only that
            // one is enabled and checked by UpdateCommands.
            m_actions[id] = action;
        }
    }
}

void CMainFrame::BuildToolbar(const std::filesystem::path& dataDir) {
    QToolBar* bar = addToolBar(QString());
    bar->setMovable(false);
    bar->setIconSize(QSize(kToolButtonWidth, kToolButtonHeight));
    const QImage strip(QString::fromStdString((dataDir / datafile::kToolbar).string()));
    // Button i takes the i-th slice of the strip, so this order must follow the order of the
    // images in the strip file.
    static constexpr int kButtons[kToolButtons] = {cmd::kResume,    cmd::kStop,  cmd::kToStart,
                                                   cmd::kBack10,    cmd::kBack1, cmd::kForward1,
                                                   cmd::kForward10, cmd::kToEnd};
    for (int i = 0; i < kToolButtons; ++i) {
        QAction* action = m_actions.at(kButtons[i]);
        // Without the strip image the buttons get no icon; otherwise the third button's icon
        // starts at x = 2 * kToolButtonWidth.
        if (!strip.isNull()) {
            action->setIcon(
                QPixmap::fromImage(strip.copy(i * kToolButtonWidth, 0, kToolButtonWidth, kToolButtonHeight)));
        }
        bar->addAction(action);
        // A separator follows the second button, between resume/stop and the navigation buttons.
        if (i == 1) bar->addSeparator();
    }
}

QSize CMainFrame::NominalSize() const { return m_Nominal; }

// The nominal size (the board at scale 1 with the menu, the toolbar and the status bar round it)
// within the screen, title bar included, at POS_X, POS_Y; a smaller screen gets a smaller window,
// whose board is drawn smaller.
void CMainFrame::PlaceWindow() {
    resize(layout::kReferenceWidth, layout::kReferenceHeight * 2);
    // activate() lays out the menu bar, toolbar and status bar now, so the view's size is current
    // when it is measured.
    if (QLayout* bars = layout()) bars->activate();
    // The bars' share is what the window has beyond the view; if the window is 70 px taller than
    // the view, the nominal height is kReferenceHeight + 70.
    m_Nominal = QSize(layout::kReferenceWidth, layout::kReferenceHeight) + (size() - m_pView->size());
    const QRect frame = OnScreen(m_Nominal, QPoint(m_Settings.m_nPosX, m_Settings.m_nPosY), ScreenArea());
    resize(frame.size());
    move(frame.topLeft());
}

void CMainFrame::SetTarget(ICommandTarget* target) {
    m_pTarget = target;
    UpdateCommands();
}

bool CMainFrame::IsLocal(int id) const {
    // Rotation counts as local only while no target is set; once one is, the target decides
    // whether it is enabled.
    return id == cmd::kOutputWindow || id == cmd::kEvalGraph || id == cmd::kSetting || id == cmd::kAbout ||
           id == cmd::kExit || id == cmd::kHomePage || id == cmd::kDiaryPage ||
           (id == cmd::kRotate && !m_pTarget);
}

void CMainFrame::UpdateCommands() {
    for (const auto& [id, action] : m_actions) {
        action->setEnabled(IsLocal(id) || (m_pTarget && m_pTarget->IsCommandEnabled(id)));
    }
    // The check mark comes from the target when one is set, otherwise from the view's own flipped
    // state.
    m_actions.at(cmd::kRotate)
        ->setChecked(m_pTarget ? m_pTarget->IsCommandChecked(cmd::kRotate) : m_pView->State().m_bFlipped);
}

void CMainFrame::OnAction(int id) {
    switch (id) {
        case cmd::kOutputWindow:
            if (m_pOutput) m_pOutput->Toggle(frameGeometry(), ScreenArea());
            break;
        case cmd::kEvalGraph:
            if (m_pGraph) m_pGraph->ShowGraph(!m_pGraph->isVisible());
            break;
        case cmd::kAbout: {
            // m_pOpener is never null: it starts at the desktop opener and SetUrlOpener falls back
            // to it for null.
            CAboutDlg about(*m_pOpener, this);
            about.exec();
            break;
        }
        case cmd::kHomePage:
            m_pOpener->Open(WebPage::Home);
            break;
        case cmd::kDiaryPage:
            m_pOpener->Open(WebPage::Diary);
            break;
        case cmd::kExit:
            close();
            break;
        case cmd::kSetting:
            OpenSettingDialog();
            break;
        default:
            // Without a target, only rotation is handled, by flipping a copy of the view state and
            // setting it back.
            if (m_pTarget) {
                m_pTarget->OnCommand(id);
            } else if (id == cmd::kRotate) {
                CBoardViewState state = m_pView->State();
                state.m_bFlipped = !state.m_bFlipped;
                m_pView->SetState(state);
            }
            break;
    }
    // Any command may change what is enabled, so the states are refreshed after each one.
    UpdateCommands();
}

// Sound and answer time are read where they are used; the piece images are loaded again here.
void CMainFrame::OpenSettingDialog() {
    // The processor count passed here is the one start-up stored in the settings.
    DlgSetting dialog(m_Settings, m_DataDir, InstalledMemoryMB(), m_Settings.m_nProcessors, this);
    if (dialog.exec() == QDialog::Accepted) {
        // Only on acceptance are the piece images loaded again, from the image-file setting the
        // dialog may have changed.
        m_pView->SetImages(CBoardImages::Load(m_DataDir, m_Settings.m_strKomaImgFile));
    }
}

void CMainFrame::SetStatusText(const std::string& text) { m_pStatus->setText(Text(text)); }
void CMainFrame::SetResultText(const std::string& text) { m_pResult->setText(Text(text)); }

QAction* CMainFrame::Action(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The target may refuse closing; the window then stays open and the position is not saved.
    if (m_pTarget && !m_pTarget->MayClose()) {
        event->ignore();
        return;
    }
    // The outer frame's corner is saved, the same point PlaceWindow reads back from POS_X and
    // POS_Y.
    m_Settings.m_nPosX = frameGeometry().x();
    m_Settings.m_nPosY = frameGeometry().y();
    m_Settings.WriteWindowPos();
    // The side windows belong to no parent; they go with the main window.
    if (m_pOutput) m_pOutput->hide();
    if (m_pGraph) m_pGraph->hide();
    for (QWidget* window : m_SideWindows) window->hide();
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Drags without URLs are not accepted, so no drop follows for them.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Non-local URLs are skipped; if none remain or no target is set, nothing is passed on,
        // though the drop is still accepted.
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    }
    if (!paths.empty() && m_pTarget) m_pTarget->OnDropFiles(paths);
    event->acceptProposedAction();
}

}  // namespace marovan
