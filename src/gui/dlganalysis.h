#pragma once
// The performance-measurement dialog "分析": shows CMeasurement and forwards its buttons. The
// program's hooks give it message and question boxes, the even-game book and the shared random
// generator of the search, and the opening table's build.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "app/measurement.h"

namespace marovan {

class CSearchThread;
class COpeningTable;

class CDlgAnalysis : public QWidget {
    Q_OBJECT
public:
    CDlgAnalysis(IGameEngine& engine, IScheduler& scheduler, const std::filesystem::path& folder,
                 CMeasurementHooks hooks, QWidget* parent = nullptr);

    CMeasurement& Form() { return *m_pForm; }
    // Shows the dialog below the main window's left edge.
    void ShowBelow(const QRect& mainFrame);

private:
    void Refresh();
    void TakeControls();

    std::unique_ptr<CMeasurement> m_pForm;
    QLineEdit *m_pComment, *m_pCount, *m_pFile;
    QComboBox* m_pLevel;
    QPushButton *m_pTest, *m_pAll, *m_pOne, *m_pStop, *m_pOpening, *m_pMate, *m_pClose;
    QLabel *m_pNo, *m_pFileTime, *m_pTotalTime, *m_pStatus;
};

// The hooks of the program: boxes over `parent`, book 00 and the shared generator of the search,
// and the opening table built from "BOOK2" beside the data folder into the data folder's OpeningDB.dat.
CMeasurementHooks ProgramMeasurementHooks(QWidget* parent, CSearchThread& thread, COpeningTable& table,
                                          const std::filesystem::path& dataDir);

// What the デバッグ menu's 性能測定ダイアログ表示 calls: the dialog, made once, shown below the main
// window; the problem files are read from the data folder, results and EvenBoard.txt are written
// beside it.
CDlgAnalysis& ShowAnalysisDialog(std::unique_ptr<CDlgAnalysis>& dialog, QWidget* mainFrame,
                                 CSearchThread& thread, IGameEngine& engine, IScheduler& scheduler,
                                 COpeningTable& table, const std::filesystem::path& dataDir);

}  // namespace marovan
