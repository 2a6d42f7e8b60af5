#pragma once
// The commands of the menus 研究, 定跡 and デバッグ on the desktop: each calls the work in src/app/
// and writes what comes back to the output window (shown first), or opens its dialog.
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/bookcommands.h"
#include "app/debugtexts.h"
#include "app/marovanview.h"
#include "platform/output.h"

namespace marovan {

class CBook;
class CDialogGA;
class CDlgAnalysis;
class CDlgKifAnalysis;
class CDlgLearn;
class CKifAnalysis;
class COpeningTable;
class CSearchThread;
class CShogiParamManager;
class DlgTreeView;

// What the commands work on; everything outlives the menu.
struct CResearchParts {
    CMarovanDoc& doc;
    CViewServices services;
    CBook* books;  // the twelve books of the search context
    std::filesystem::path dataDir;
    CShogiParamManager* params;
    DlgTreeView* tree = nullptr;
    CSearchThread* thread = nullptr;   // the performance measurement's searches
    COpeningTable* opening = nullptr;  // rebuilt by the measurement dialog's button
    const CFormList* forms = nullptr;
};

class CResearchMenu {
public:
    // The tools: 指し手解析, 性能測定, GA学習, 機械学習.
    static constexpr int kToolCommands[] = {32818, 32820, 32832, 32839};

    CResearchMenu(CMarovanView& view, const CResearchParts& parts, QWidget* mainFrame);
    ~CResearchMenu();
    CResearchMenu(const CResearchMenu&) = delete;
    CResearchMenu& operator=(const CResearchMenu&) = delete;

    bool Handles(int id) const;
    bool IsEnabled(int id) const;
    void Run(int id);
    // 定跡の登録 runs: the engine and the books are taken, no command may use them.
    bool Busy() const { return m_bRegistering.load(); }
    CKifAnalysis* Analysis() const { return m_pAnalysis.get(); }
    CDlgKifAnalysis* AnalysisDialog() const { return m_pAnalysisDialog; }

private:
    // The parts the engine evaluates with, for the dumps that show its evaluation.
    CEngineEvalParts EvalParts() const;
    bool RunResearch(int id);
    bool RunBook(int id);
    bool RunDebug(int id);
    bool RunTool(int id);
    void ShowAnalysisDialog();
    void AskSearchBoard();
    void StartRegistration();
    void EndRegistration(bool ok);
    // A command's text to the output window, shown first; the first line in `head`.
    void Write(const std::string& text, Rgb head = colour::kBlack) const;

    CMarovanView& m_View;
    CResearchParts m_Parts;
    CSearchOpeningBooks m_Books;
    QWidget* m_pFrame;
    std::unique_ptr<CKifAnalysis> m_pAnalysis;
    CDlgKifAnalysis* m_pAnalysisDialog = nullptr;  // a child of the main window
    std::unique_ptr<CDlgAnalysis> m_pMeasurement;
    QPointer<CDlgLearn> m_pLearn;  // both delete themselves when closed
    QPointer<CDialogGA> m_pGA;
    int m_nSearchDepth = 5;
    std::atomic<bool> m_bRegistering{false};
    std::atomic<bool> m_bCancelRegistration{false};
    std::thread m_Registration;
    std::shared_ptr<int> m_pLife = std::make_shared<int>(0);  // a queued end outliving the menu is dropped
};

}  // namespace marovan
