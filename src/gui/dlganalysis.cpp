/*
 * Builds the 分析 window around a CMeasurement it owns. The fields are copied into the form just
 * before a measurement starts, and every change the form reports refreshes the enabled states and
 * the four status labels. ProgramMeasurementHooks ties the form to the program's boxes, the search
 * thread's book and random generator, the opening-table build and a millisecond clock.
 * ShowAnalysisDialog makes the window on first use and shows it below the main window on each
 * call.
 */
#include "gui/dlganalysis.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QMessageBox>
#include <QVBoxLayout>
#include <chrono>

#include "eval/openingtable.h"
#include "gui/checkeddialog.h"
#include "gui/dialogfont.h"
#include "gui/messagebox.h"
#include "records/openingbuild.h"
#include "search/search.h"
#include "search/searchthread.h"

namespace marovan {

namespace {

QPushButton* Button(const char* text, const char* name) {
    auto* button = new QPushButton(QString::fromUtf8(text));
    button->setObjectName(name);
    return button;
}

// A minimum width keeps room in the grid for text that changes while a measurement runs.
QLabel* Status(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setMinimumWidth(80);
    return label;
}

}  // namespace

CDlgAnalysis::CDlgAnalysis(IGameEngine& engine, IScheduler& scheduler, const std::filesystem::path& folder,
                           CMeasurementHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_pComment(new QLineEdit),
      m_pCount(new QLineEdit),
      m_pFile(new QLineEdit),
      m_pLevel(new QComboBox),
      m_pTest(Button("テスト", "test")),
      m_pAll(Button("全性能計測", "measureAll")),
      m_pOne(Button("性能計測", "measure")),
      m_pStop(Button("STOP", "stop")),
      m_pOpening(Button("序盤局面表作成", "openingTable")),
      m_pMate(Button("詰将棋作成", "mateProblems")),
      m_pClose(Button("閉じる", "close")),
      m_pNo(Status("problemNo")),
      m_pFileTime(Status("fileTime")),
      m_pTotalTime(Status("totalTime")),
      m_pStatus(Status("status")) {
    // The Changed hook is replaced by Refresh before the form takes the hooks, so any Changed the
    // caller set is dropped and each form change redraws this window.
    hooks.m_Changed = [this] { Refresh(); };
    m_pForm = std::make_unique<CMeasurement>(engine, scheduler, folder, std::move(hooks));
    setWindowTitle(QString::fromUtf8("分析"));
    setFont(DialogFont());
    m_pComment->setObjectName("comment");
    m_pCount->setObjectName("count");
    // The validator limits typing to 1 to 1000000, but an empty field is still possible, which is
    // why TakeControls checks the parse again.
    m_pCount->setValidator(new QIntValidator(1, 1000000, m_pCount));
    m_pCount->setText(QString::number(m_pForm->m_nTestCount));
    m_pFile->setObjectName("file");
    m_pFile->setText(Q(m_pForm->m_FileName));
    m_pLevel->setObjectName("level");
    for (const std::string& item : CMeasurement::LevelItems()) m_pLevel->addItem(Q(item));
    // The combo's rows follow LevelItems in order, so its index is the form's level index with no
    // offset.
    m_pLevel->setCurrentIndex(m_pForm->m_nLevelIndex);
    m_pStatus->setWordWrap(true);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QString::fromUtf8("コメント：")), 0, 0);
    fields->addWidget(m_pComment, 0, 1, 1, 5);
    fields->addWidget(new QLabel(QString::fromUtf8("テスト個数 : ")), 1, 0);
    fields->addWidget(m_pCount, 1, 1);
    fields->addWidget(new QLabel(QString::fromUtf8("ファイル :")), 1, 2);
    fields->addWidget(m_pFile, 1, 3);
    fields->addWidget(new QLabel(QString::fromUtf8("レベル :")), 1, 4);
    fields->addWidget(m_pLevel, 1, 5);
    fields->addWidget(new QLabel(QString::fromUtf8("ゲーム数 :")), 2, 0);
    fields->addWidget(m_pNo, 2, 1);
    fields->addWidget(new QLabel(QString::fromUtf8("経過時間 :")), 2, 2);
    fields->addWidget(m_pFileTime, 2, 3);
    fields->addWidget(new QLabel(QString::fromUtf8("総経過時間 :")), 2, 4);
    fields->addWidget(m_pTotalTime, 2, 5);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_pTest, m_pAll, m_pOne, m_pStop, m_pOpening, m_pMate, m_pClose})
        buttons->addWidget(b);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(fields);
    whole->addWidget(m_pStatus);
    whole->addLayout(buttons);

    // TakeControls copies the fields into the form before MeasureOne or MeasureAll reads them; the
    // other buttons use the form's values as they stand.
    connect(m_pOne, &QPushButton::clicked, this, [this] {
        TakeControls();
        m_pForm->MeasureOne();
    });
    connect(m_pAll, &QPushButton::clicked, this, [this] {
        TakeControls();
        m_pForm->MeasureAll();
    });
    connect(m_pStop, &QPushButton::clicked, this, [this] { m_pForm->Stop(); });
    connect(m_pTest, &QPushButton::clicked, this, [this] { m_pForm->MakeEvenBoard(); });
    connect(m_pOpening, &QPushButton::clicked, this, [this] { m_pForm->MakeOpeningTable(); });
    connect(m_pMate, &QPushButton::clicked, this, [this] { m_pForm->MakeMateProblems(); });
    connect(m_pClose, &QPushButton::clicked, this, &QWidget::hide);
    resize(720, 200);
    Refresh();
}

// A count that does not parse, or is not above zero, leaves the form's count unchanged; the
// comment, file name and level are copied as they are.
void CDlgAnalysis::TakeControls() {
    m_pForm->m_Comment = m_pComment->text().toStdString();
    m_pForm->m_FileName = m_pFile->text().toStdString();
    bool ok = false;
    const int count = m_pCount->text().toInt(&ok);
    if (ok && count > 0) m_pForm->m_nTestCount = count;
    m_pForm->m_nLevelIndex = m_pLevel->currentIndex();
}

void CDlgAnalysis::Refresh() {
    // While the form runs, every field and starting button is disabled and only STOP is enabled;
    // 閉じる is enabled in both states.
    const bool idle = !m_pForm->Running();
    for (QWidget* w : std::initializer_list<QWidget*>{m_pComment, m_pCount, m_pFile, m_pLevel, m_pTest,
                                                      m_pAll, m_pOne, m_pOpening, m_pMate})
        w->setEnabled(idle);
    m_pStop->setEnabled(!idle);
    m_pNo->setText(Q(m_pForm->ProblemNumber()));
    m_pFileTime->setText(Q(m_pForm->FileTime()));
    m_pTotalTime->setText(Q(m_pForm->TotalTime()));
    m_pStatus->setText(Q(m_pForm->StatusLine()));
}

// QRect::bottom is the last row inside the frame, so bottom()+1 is the first row below it.
void CDlgAnalysis::ShowBelow(const QRect& mainFrame) {
    move(mainFrame.left(), mainFrame.bottom() + 1);
    show();
    raise();
}

CMeasurementHooks ProgramMeasurementHooks(QWidget* parent, CSearchThread& thread, COpeningTable& table,
                                          const std::filesystem::path& dataDir) {
    CMeasurementHooks hooks;
    hooks.m_Message = [parent](const std::string& text) { ShowMessageBox(parent, "分析", text); };
    hooks.m_Question = [parent](const std::string& text) {
        if (IsHeadless()) return false;  // nobody to answer: the safe choice
        return QMessageBox::question(parent, QString::fromUtf8("分析"), Q(text)) == QMessageBox::Yes;
    };
    // The thread and the table are captured by reference, so both must outlive the hooks.
    hooks.m_Book = [&thread] { return &thread.Search().m_Books[0]; };
    hooks.m_SeedRandom = [&thread](uint32_t seed) { thread.Search().SeedRandom(seed); };
    hooks.m_Random = [&thread] { return thread.Search().NextRandom(); };
    // dataDir is captured by value; the build reads the default record folder for it, writes
    // COpeningTable::kFileName into it, and only its message is returned.
    hooks.m_BuildOpeningTable = [&table, dataDir] {
        return BuildOpeningTable(table, DefaultOpeningRecordFolder(dataDir),
                                 dataDir / COpeningTable::kFileName)
            .m_strMessage;
    };
    // The clock starts when the hooks are made, so m_NowMs counts milliseconds from that moment on
    // a steady clock that does not follow changes to the wall time.
    const auto start = std::chrono::steady_clock::now();
    hooks.m_NowMs = [start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    };
    return hooks;
}

CDlgAnalysis& ShowAnalysisDialog(std::unique_ptr<CDlgAnalysis>& dialog, QWidget* mainFrame,
                                 CSearchThread& thread, IGameEngine& engine, IScheduler& scheduler,
                                 COpeningTable& table, const std::filesystem::path& dataDir) {
    // The dialog is made once and kept in the caller's pointer. On later calls the engine,
    // scheduler, thread and table arguments are ignored; only dataDir and the main frame's
    // geometry are used.
    if (!dialog) {
        // The form's folder is the data folder's parent, while the problem folder below is set to
        // the data folder itself on every call.
        dialog = std::make_unique<CDlgAnalysis>(engine, scheduler, dataDir.parent_path(),
                                                ProgramMeasurementHooks(mainFrame, thread, table, dataDir),
                                                mainFrame);
    }
    dialog->Form().m_ProblemFolder = dataDir;  // the problem files ship in the data folder
    dialog->ShowBelow(mainFrame->frameGeometry());
    return *dialog;
}

}  // namespace marovan
