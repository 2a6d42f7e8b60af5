/*
 * Runs the commands of the research, book and debug menus by id. Run checks IsEnabled, then offers
 * the id to RunResearch, RunBook, RunDebug and RunTool in turn until one takes it. Text results go
 * through Write to the output window, and dialogs are made once and then kept. Book registration
 * runs on its own thread and sets the busy flag, which disables every command and empties the tree
 * view's items. Its end is posted back to the UI thread and is dropped if m_pLife is gone by then.
 */
#include "gui/researchmenu.h"

#include <algorithm>
#include <chrono>

#include "app/benchmark.h"
#include "app/bookregister.h"
#include "app/debugcommands.h"
#include "app/debugtexts.h"
#include "app/gameengine.h"
#include "app/gameui.h"
#include "app/kifanalysis.h"
#include "app/orderanalysis.h"
#include "eval/openingtable.h"
#include "eval/param.h"
#include "gui/dlganalysis.h"
#include "gui/dlgkifanalysis.h"
#include "gui/dlglearn.h"
#include "gui/dlgsearchboard.h"
#include "gui/dlgtreeview.h"
#include "platform/uiqueue.h"

namespace marovan {

namespace {

// 研究
constexpr int kBookDisplay = 32815, kKifAnalysis = 32824, kZaBench = 32845;
// 定跡
constexpr int kBookReload = 32803, kBookSave = 32804, kBookRegister = 32806, kBookClear = 32807;
// デバッグ
constexpr int kSearchBoard = 32795, kBoardInfo = 32785, kBoardValue = 32801, kBlackKiki = 32783,
              kWhiteKiki = 32784, kParams = 32843, kParamsToo = 32851, kCandidates = 32794,
              kCandidatesByScore = 32819, kMovesByDepth = 32816, kMovesByPhase = 32825, kRotate = 32841,
              kMirror = 32817, kSideToMove = 32849;
// the tools of the デバッグ menu
constexpr int kOrderAnalysis = 32818, kMeasurement = 32820, kGaLearning = 32832, kLearning = 32839;

// The ids of the three menus other than the tools; Handles consults this list and kToolCommands.
constexpr int kCommands[] = {
    kBookDisplay, kKifAnalysis,       kZaBench,      kBookReload,   kBookSave,  kBookRegister, kBookClear,
    kSearchBoard, kBoardInfo,         kBoardValue,   kBlackKiki,    kWhiteKiki, kParams,       kParamsToo,
    kCandidates,  kCandidatesByScore, kMovesByDepth, kMovesByPhase, kRotate,    kMirror,       kSideToMove};

// A linear search over a fixed array; N comes from the array's type, so lists of any length work.
template <size_t N>
bool Listed(const int (&ids)[N], int id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

}  // namespace

CResearchMenu::CResearchMenu(CMarovanView& view, const CResearchParts& parts, QWidget* mainFrame)
    : m_View(view), m_Parts(parts), m_Books(parts.books), m_pFrame(mainFrame) {
    // Without a tree view nothing is hooked up; the destructor clears the source again before the
    // menu goes.
    if (m_Parts.tree) {
        IGameEngine& engine = m_Parts.services.engine;
        // The tables are read only while no search writes them.
        m_Parts.tree->SetItemSource(
            [this, &engine](const std::vector<std::string>& path) {
                // An empty list is returned while registration or a search runs; the second
                // callback reports whether the engine is thinking.
                return Busy() || engine.IsThinking() ? std::vector<CTreeItem>{} : engine.TreeItems(path);
            },
            [&engine] { return engine.IsThinking(); });
    }
}

CResearchMenu::~CResearchMenu() {
    // The cancel flag makes the vet callback refuse further searches, and Stop ends the current
    // SearchNow; only then is the join sure to come soon instead of after minutes of search.
    if (m_Registration.joinable()) {
        m_bCancelRegistration = true;
        m_Parts.services.engine.Stop();
        m_Registration.join();
    }
    if (m_Parts.tree) m_Parts.tree->SetItemSource(nullptr, nullptr);
    delete m_pAnalysisDialog;  // before the analysis whose form it shows
    m_pAnalysis.reset();
    m_pMeasurement.reset();
    // QPointer::data() is null once the dialog has deleted itself, and deleting null does nothing.
    delete m_pLearn.data();
    delete m_pGA.data();
}

// Handles depends only on the id; whether the command may run now is IsEnabled's question.
bool CResearchMenu::Handles(int id) const { return Listed(kCommands, id) || Listed(kToolCommands, id); }

bool CResearchMenu::IsEnabled(int id) const {
    if (Busy()) return false;
    // RunTool dereferences the search thread, the opening table and the parameters, so these
    // commands are refused without them.
    if (id == kMeasurement && (!m_Parts.thread || !m_Parts.opening)) return false;
    if ((id == kOrderAnalysis || id == kLearning) && !m_Parts.params) return false;
    // The analysis dialog stays reachable while it runs; everything else waits for its end.
    const bool analysing = m_Parts.doc.m_bAnalysing || (m_pAnalysis && m_pAnalysis->Form().Running());
    return id == kKifAnalysis || !analysing;
}

void CResearchMenu::Run(int id) {
    // The || chain stops at the first handler that returns true.
    if (!IsEnabled(id)) return;
    RunResearch(id) || RunBook(id) || RunDebug(id) || RunTool(id);
}

void CResearchMenu::Write(const std::string& text, Rgb head) const {
    m_Parts.services.ui.ShowOutputWindow();
    // With head kTeal and text "A\nB\n", find gives 1 and firstLine 2: "A\n" is written in teal,
    // "B\n" in the default colour. With kBlack firstLine is 0 and the whole text goes in one call;
    // with no newline npos + 1 wraps to 0, with the same result.
    const size_t firstLine = head == colour::kBlack ? 0 : text.find('\n') + 1;
    if (firstLine > 0) Output(text.substr(0, firstLine), head);
    Output(text.substr(firstLine));
}

bool CResearchMenu::RunResearch(int id) {
    switch (id) {
        case kBookDisplay:
            // The game is stopped before the books are read, as for the book commands.
            m_View.Navigate(kNavStop, true);
            Write(BookDisplayText(m_Books, m_Parts.doc), colour::kTeal);
            return true;
        case kKifAnalysis:
            ShowAnalysisDialog();
            return true;
        case kZaBench:
            m_Parts.services.ui.ShowOutputWindow();
            ZaBenchCommand(m_View, m_Parts.services.engine);
            return true;
        default:
            return false;
    }
}

bool CResearchMenu::RunBook(int id) {
    // The books change under a search that reads them: the game stops first.
    switch (id) {
        case kBookReload:
            m_View.Navigate(kNavStop, true);
            m_Parts.services.ui.ShowOutputWindow();
            ReloadBooks(m_Books, m_Parts.dataDir);
            return true;
        // Unlike reload and clear, saving does not stop the game first.
        case kBookSave:
            m_Parts.services.ui.ShowOutputWindow();
            SaveBooks(m_Books, m_Parts.dataDir);
            return true;
        case kBookRegister:
            // StartRegistration stops the game itself.
            StartRegistration();
            return true;
        case kBookClear:
            m_View.Navigate(kNavStop, true);
            m_Parts.services.ui.ShowOutputWindow();
            ClearBooks(m_Books);
            return true;
        default:
            return false;
    }
}

// Forms and opening table may be null; params too, which the callers check where they need it.
CEngineEvalParts CResearchMenu::EvalParts() const { return {m_Parts.params, m_Parts.forms, m_Parts.opening}; }

bool CResearchMenu::RunDebug(int id) {
    const CBoard& board = m_View.Board();
    const CShogiParamManager* params = m_Parts.params;
    switch (id) {
        case kSearchBoard:
            AskSearchBoard();
            return true;
        case kBoardInfo:
            Write(BoardInfoText(board));
            return true;
        case kBoardValue:
            // Without a parameter manager the command does nothing and writes nothing; the same
            // holds for the parameter dump.
            if (params) Write(BoardValueText(board, EvalParts()));
            return true;
        case kBlackKiki:
        case kWhiteKiki:
            // Black's effects are side 0, White's side 1.
            Write(KikiText(board, id == kBlackKiki ? 0 : 1), colour::kDarkGreen);
            return true;
        case kParams:
        case kParamsToo:
            if (params) Write(params->DumpText());
            return true;
        case kCandidates:
        case kCandidatesByScore:
            // The flag sorts the candidates by score for kCandidatesByScore.
            Write(CandidateMovesText(board, EvalParts(), id == kCandidatesByScore));
            return true;
        case kMovesByDepth:
            Write(MovesByDepthText(board));
            return true;
        case kMovesByPhase:
            Write(MovesByPhaseText(board));
            return true;
        case kRotate:
            ChangePosition(m_View, PositionChange::Rotate);
            return true;
        case kMirror:
            ChangePosition(m_View, PositionChange::Mirror);
            return true;
        case kSideToMove:
            ChangePosition(m_View, PositionChange::SideToMove);
            return true;
        default:
            return false;
    }
}

void CResearchMenu::ShowAnalysisDialog() {
    // Made on first use and kept until the destructor, which deletes the dialog before the
    // analysis.
    if (!m_pAnalysis) {
        m_pAnalysis = std::make_unique<CKifAnalysis>(m_Parts.doc, m_View, m_Parts.services, [] {
            // The analysis's clock is steady_clock in milliseconds, a count that never goes
            // backwards.
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        });
        IGameUi& ui = m_Parts.services.ui;
        // A child of the main frame; its redraw callback holds the UI by reference.
        m_pAnalysisDialog = new CDlgKifAnalysis(
            m_pAnalysis->Form(), [&ui] { ui.Redraw(); }, m_pFrame);
        m_pAnalysisDialog->setObjectName("kifAnalysis");
    }
    m_pAnalysisDialog->ShowCentredOn(m_pFrame->frameGeometry());
}

void CResearchMenu::AskSearchBoard() {
    // The dialog opens with the last depth, 5 at first; a cancel keeps the old value.
    CDlgSearchBoard dialog(m_nSearchDepth, m_pFrame);
    if (dialog.exec() != QDialog::Accepted) return;
    m_nSearchDepth = dialog.Depth();
    SetSearchBoard(m_View, m_Parts.services.engine, m_nSearchDepth);
}

// The registration reads record folders and searches for minutes: it runs on a thread of its own
// while every command that uses the engine or the books is disabled; its end comes back queued.
void CResearchMenu::StartRegistration() {
    m_View.Navigate(kNavStop, true);
    m_Parts.services.ui.ShowOutputWindow();
    // An earlier, finished thread must be joined before m_Registration is assigned again:
    // assigning to a joinable std::thread terminates the program.
    if (m_Registration.joinable()) m_Registration.join();
    // Set before the thread starts, so from here on IsEnabled refuses every command and the tree
    // view gets no items.
    m_bRegistering = true;
    m_bCancelRegistration = false;
    IGameEngine& engine = m_Parts.services.engine;
    auto reg = std::make_shared<CBookRegistration>();
    reg->m_Root = m_Parts.dataDir.parent_path();
    reg->m_SaveFolder = m_Parts.dataDir;
    // Runs on the registration thread: after a cancel it refuses at once; otherwise it searches
    // the line at kBookVetLevel with all engine threads and returns the score through `score`, or
    // false when the search fails.
    reg->m_Vet = [this, &engine](const CBoard& start, const std::vector<CSST>& moves, int& score) {
        if (m_bCancelRegistration) return false;
        CSearchResult result;
        if (!engine.SearchNow(BookVetRequest(start, moves, kBookVetLevel), engine.ThreadCount(), result)) {
            return false;
        }
        score = result.m_nScore;
        return true;
    };
    // reg is shared, so the registration data lives as long as the thread; life is only a weak
    // copy, so it does not keep m_pLife alive.
    m_Registration = std::thread([this, reg, life = std::weak_ptr<int>(m_pLife)] {
        const bool ok = RegisterAllBooks(m_Parts.books, *reg);
        // Posted to the UI queue so that EndRegistration runs on the UI thread; if the menu is
        // gone, m_pLife has been released, the weak pointer has expired and nothing runs.
        m_Parts.services.queue.post([this, ok, life] {
            if (!life.expired()) EndRegistration(ok);
        });
    });
}

void CResearchMenu::EndRegistration(bool ok) {
    // The thread has already posted this call and is ending, so the join is short; clearing the
    // flag re-enables the commands.
    if (m_Registration.joinable()) m_Registration.join();
    m_bRegistering = false;
    Output(ok ? "定跡の登録が終了しました\r\n" : "定跡の登録を中断しました\r\n",
           ok ? colour::kNavy : colour::kDarkRed);
    m_Parts.services.ui.Redraw();
}

bool CResearchMenu::RunTool(int id) {
    const CViewServices& services = m_Parts.services;
    switch (id) {
        case kOrderAnalysis:
            // IsEnabled refuses this command without parameters, so the dereference has a target.
            Write(OrderAnalysisText(*m_Parts.params, m_Parts.dataDir));
            return true;
        case kMeasurement:
            // The search thread and the opening table are checked in IsEnabled before they are
            // dereferenced here.
            marovan::ShowAnalysisDialog(m_pMeasurement, m_pFrame, *m_Parts.thread, services.engine,
                                        services.scheduler, *m_Parts.opening, m_Parts.dataDir);
            return true;
        case kGaLearning:
            // The QPointer turns null once the dialog closes and deletes itself, so a new one is
            // made; an open one is only shown and raised.
            if (!m_pGA) {
                IGameEngine& engine = services.engine;
                // The first callback stops the engine; the second does nothing.
                m_pGA = new CDialogGA([&engine] { engine.Stop(); }, [] {}, m_pFrame);
            }
            m_pGA->show();
            m_pGA->raise();
            return true;
        case kLearning:
            if (!m_pLearn)
                m_pLearn = new CDlgLearn(
                    m_Parts.dataDir, *m_Parts.params, services.queue, [] {}, m_pFrame);
            m_pLearn->show();
            m_pLearn->raise();
            return true;
        default:
            return false;
    }
}

}  // namespace marovan
