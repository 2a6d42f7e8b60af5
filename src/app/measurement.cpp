#include "app/measurement.h"

#include <ctime>

#include "app/evenboard.h"
#include "app/gameengine.h"
#include "board/board.h"
#include "board/notation.h"
#include "board/positiontext.h"
#include "platform/output.h"
#include "platform/scheduler.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "records/openingbuild.h"
#include "records/recordcommon.h"

namespace marovan {

namespace {

constexpr const char* kProblemRule = "-------------\r\n";

// Milliseconds as h:mm:ss, e.g. 3725000 ms is 3725 s, giving "1:02:05"; hours are not wrapped.
std::string Clock(int64_t ms) {
    const int64_t s = ms / 1000;
    return Format("%d:%02d:%02d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                  static_cast<int>(s % 60));
}

// Minutes and tenths of seconds, the seconds zero-padded to width 4: 125.3 gives "2:05.3".
std::string MinutesSeconds(double seconds) {
    const int minutes = static_cast<int>(seconds / 60);
    return Format("%d:%04.1f", minutes, seconds - 60.0 * minutes);
}

// Integer percentage rounded down, 0 for an empty whole: 7 of 9 gives 77.
int Percent(int part, int whole) { return whole > 0 ? part * 100 / whole : 0; }

}  // namespace

CMeasurement::CMeasurement(IGameEngine& engine, IScheduler& scheduler, std::filesystem::path folder,
                           CMeasurementHooks hooks)
    : m_Engine(engine),
      m_Scheduler(scheduler),
      m_Folder(std::move(folder)),
      m_Hooks(std::move(hooks)),
      m_pBoard(std::make_unique<CBoard>()) {
    // Problems are read from the result folder until something else sets m_ProblemFolder.
    m_ProblemFolder = m_Folder;
}

CMeasurement::~CMeasurement() {
    // The timer callback and a running search both reach this object, so both are ended before it
    // goes.
    m_Scheduler.kill(kTimer);
    if (m_bRunning) m_Engine.Stop();
}

std::vector<std::string> CMeasurement::LevelItems() {
    std::vector<std::string> items;
    // Item i is "Lv(i+1)" and the base level comes last at index kBaseLevelIndex, so there are
    // kBaseLevelIndex + 1 items.
    for (int level = 1; level <= kBaseLevelIndex; ++level) items.push_back(Format("Lv%d", level));
    items.emplace_back("ベース");
    return items;
}

void CMeasurement::Log(const std::string& text) {
    // m_Text keeps the whole log of the session, and Output echoes each piece as it comes.
    m_Text += text;
    Output(text);
}

void CMeasurement::Changed() const {
    if (m_Hooks.m_Changed) m_Hooks.m_Changed();
}

double CMeasurement::FileSeconds() const {
    return static_cast<double>(m_Hooks.m_NowMs() - m_nFileStartMs) / 1000;
}

void CMeasurement::MeasureOne() {
    if (m_bRunning) return;
    // Unlike MeasureAll, m_nFileIndex is left as it is; only m_FileName names the file.
    m_bAll = false;
    m_nTotalProblems = m_nTotalCorrect = 0;
    m_dTotalSeconds = 0;
    m_nRunStartMs = m_Hooks.m_NowMs();
    StartFile();
}

void CMeasurement::MeasureAll() {
    if (m_bRunning) return;
    m_bAll = true;
    m_nFileIndex = 0;
    m_nTotalProblems = m_nTotalCorrect = 0;
    m_dTotalSeconds = 0;
    m_nRunStartMs = m_Hooks.m_NowMs();
    StartFile();
}

void CMeasurement::StartFile() {
    m_bRunning = true;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The head line (version, level, today's local date) starts both the per-file result line and
    // the total line of a MeasureAll run.
    m_Head = Format("%s,%2d, %d/%02d/%02d,", kMeasureVersion, Level(), local.tm_year + 1900, local.tm_mon + 1,
                    local.tm_mday);
    m_RunFile = m_bAll ? Format("Analysis%02d", m_nFileIndex) : m_FileName;
    Log("\r\n############## 性能計測開始 [MeasureStart] ##############\r\n");
    Log(m_Head + " " + m_RunFile + "\r\n");
    Changed();

    const std::filesystem::path path = m_ProblemFolder / (m_RunFile + "_pat.txt");
    std::string text;
    // An unreadable file ends the whole run, even in the middle of MeasureAll.
    if (!ReadTextFile(path, text)) {
        m_Hooks.m_Message(Format("%sが開けません。", path.string().c_str()));
        EndRun();
        return;
    }
    m_pReader = std::make_unique<CProblemReader>(std::move(text));
    if (!ReadProblem()) {
        m_Hooks.m_Message("パターンが１件もありません");
        EndRun();
        return;
    }
    // m_nStarted counts the problems handed to the engine in this file, including the one being
    // searched.
    m_nStarted = 1;
    m_nCorrect = 0;
    m_Result = m_Head;
    // Any earlier search is stopped before the timer starts and the first problem is searched.
    m_Engine.Stop();
    m_Scheduler.start(kTimer, 1000, true, [this] { OnTimer(); });
    m_nProblemStartMs = m_nFileStartMs = m_Hooks.m_NowMs();
    StartThink();
}

bool CMeasurement::ReadProblem() {
    // False ends the file: either no further problem is left, or its diagram does not load (that
    // case also shows a message).
    if (!m_pReader || m_pReader->Next(m_Problem) != ProblemRead::kProblem) return false;
    if (!BoardInit(*m_pBoard, m_Problem.m_Diagram)) {
        m_Hooks.m_Message(Format("[%s]はうまく読みこめませんでした。", m_Problem.m_Diagram.c_str()));
        return false;
    }
    return true;
}

void CMeasurement::StartThink() {
    Log(kProblemRule);
    Log(Format("NO:%s  最善手:%s\r\n", m_Problem.m_No.c_str(), m_Problem.m_BestText.c_str()));
    // Every problem starts from empty tables, so that the order of the problems does not matter.
    m_Engine.ClearTables();
    CSearchRequest request;
    request.m_eRequest = m_Problem.m_bTsume ? RequestKind::kProblem : RequestKind::kGame;
    request.m_pStart = std::make_shared<const CBoard>(*m_pBoard);
    request.m_nLevel = Level();
    // Each search gets a new serial; the callback acts only while the counter still exists, still
    // holds that serial and a run is active.
    const uint64_t serial = ++*m_pSerial;
    const std::weak_ptr<uint64_t> current = m_pSerial;
    const bool started = m_Engine.Start(request, [this, serial, current](SearchOutcome outcome) {
        // A result of a think stopped by STOP (or of an earlier problem) is not judged.
        const std::shared_ptr<uint64_t> alive = current.lock();
        if (alive && *alive == serial && m_bRunning) OnSearchFinish(outcome);
    });
    // A refused start is judged at once as an unanswered problem, so the file still moves on.
    if (!started) OnSearchFinish(SearchOutcome::kStopped);
    Changed();
}

void CMeasurement::OnSearchFinish(SearchOutcome outcome) {
    Log("+++ CDlgAnalysis::OnSearchFinish() START\r\n");
    const CSearchResult result = m_Engine.Result();
    // An answer needs a finished search with a valid move; its trimmed text is compared with the
    // accepted answers.
    const bool answered = outcome == SearchOutcome::kMove && result.m_BestSST.IsValid();
    const std::string move = answered ? std::string(records::TrimRight(GetString(result.m_BestSST))) : "";
    // A mate problem counts only when the search found a mate.
    const bool judged = !m_Problem.m_bTsume || result.m_nScore != 0;
    const bool correct = answered && judged && IsAcceptedAnswer(m_Problem, move);
    if (correct) ++m_nCorrect;
    const double seconds = static_cast<double>(m_Hooks.m_NowMs() - m_nProblemStartMs) / 1000;
    // The driver's result keeps the nodes of both searches together, and their rate.
    const uint64_t nodes = result.m_nNodes;
    const uint64_t nps = result.m_nNps;
    m_Result += Format("%4s,%6d:%s%s,%5.1f,%7llu,%7llu,", m_Problem.m_No.c_str(), result.m_nScore,
                       move.c_str(), correct ? "○" : "×", seconds, static_cast<unsigned long long>(nodes),
                       static_cast<unsigned long long>(nps));

    // ReadProblem runs first, so the file ends either when the reader has nothing more or when
    // m_nTestCount problems have started.
    if (ReadProblem() && m_nStarted < m_nTestCount) {
        ++m_nStarted;
        m_nProblemStartMs = m_Hooks.m_NowMs();
        StartThink();
        return;
    }
    FinishFile();
}

// `problems` is the denominator of the percentage and the amount added to the run totals.
void CMeasurement::WriteFileResult(int problems) {
    m_Scheduler.kill(kTimer);
    m_pReader.reset();
    const double seconds = FileSeconds();
    m_Result += Format(" %s 正解%d(%d%%)", MinutesSeconds(seconds).c_str(), m_nCorrect,
                       Percent(m_nCorrect, problems));
    m_nTotalProblems += problems;
    m_nTotalCorrect += m_nCorrect;
    m_dTotalSeconds += seconds;
    Log(m_Result + "\r\n");
    AppendWithRetry(m_Folder / (m_RunFile + "_rst.txt"), m_Result + " " + m_Comment + "\n");
}

void CMeasurement::FinishFile() {
    WriteFileResult(m_nStarted);
    // In a MeasureAll run each file moves straight on to the next until index kFiles - 1; only the
    // last file writes the total line.
    if (m_bAll && m_nFileIndex < kFiles - 1) {
        ++m_nFileIndex;
        StartFile();
        return;
    }
    if (m_bAll) {
        const std::string line = m_Head +
                                 Format("%4d, %4d, %2d%%, ", m_nTotalCorrect, m_nTotalProblems,
                                        Percent(m_nTotalCorrect, m_nTotalProblems)) +
                                 MinutesSeconds(m_dTotalSeconds);
        AppendWithRetry(m_Folder / kAllResultsFile, line + " " + m_Comment + "\n");
    }
    m_Hooks.m_Message("計測終了");
    EndRun();
}

void CMeasurement::Stop() {
    if (!m_bRunning) return;
    // Changing the serial makes the callback of the stopped search do nothing.
    ++*m_pSerial;
    m_Engine.Stop();
    // The problem being searched is not done: the line covers the ones before it.
    if (m_pReader) WriteFileResult(m_nStarted - 1);
    EndRun();
}

void CMeasurement::EndRun() {
    m_bRunning = false;
    m_Scheduler.kill(kTimer);
    m_pReader.reset();
    Changed();
}

bool CMeasurement::AppendWithRetry(const std::filesystem::path& path, const std::string& line) {
    // Repeats the write while the user agrees to retry; false once the user declines.
    for (;;) {
        if (WriteTextFile(path, line, false, true)) return true;
        if (!m_Hooks.m_Question(Format("%sが開けません。再試行しますか？", path.string().c_str())))
            return false;
    }
}

void CMeasurement::OnTimer() {
    if (!m_bRunning) return;
    const int64_t now = m_Hooks.m_NowMs();
    m_StatusNo = m_Problem.m_No;
    m_StatusFileTime = Clock(now - m_nFileStartMs);
    m_StatusTotalTime = Clock(now - m_nRunStartMs);
    const CSearchStatus st = m_Engine.Status();
    // Outside a search with a current move, the previous status line stays.
    if (st.m_bThinking && st.m_CurrentSST.IsValid()) {
        // The driver shows no table fills, hits or leaves while it runs: those stay 0 here.
        m_StatusLine = Format(
            "%s %3d%%(%d秒) 階層:%2d/%2d 最善:%s(%d) 探索中:%s HASH:(%d%% %d%% %d%% %d%% %d%% %d%%) HIT:%d "
            "Node:%llu Leaf:%d",
            m_pBoard->m_nSide == 0 ? "先手" : "後手", st.m_nProgress, static_cast<int>(st.m_dSeconds),
            st.m_nIteration, st.m_nMaxIteration, GetString(st.m_BestSST).c_str(), st.m_nBestScore,
            GetString(st.m_CurrentSST).c_str(), 0, 0, 0, 0, 0, 0, 0,
            static_cast<unsigned long long>(st.m_nNodes), 0);
    }
    Changed();
}

bool CMeasurement::MakeEvenBoard() {
    const std::filesystem::path path = m_Folder / kEvenBoardFile;
    CEvenBoard even;
    // The file is written once before the work to find out whether it can be written at all, then
    // again with the result.
    if (!WriteTextFile(path, even.FileText())) {
        m_Hooks.m_Message(Format("結果ファイル[%s]が書き込みオープンできませんでした", kEvenBoardFile));
        return false;
    }
    const CBook* book = m_Hooks.m_Book ? m_Hooks.m_Book() : nullptr;
    // Collection from the book happens only when a book is available; its progress text goes to
    // the status line.
    if (book != nullptr) even.Collect(*book, [this](const std::string& count) { m_StatusLine = count; });
    // Seeding with m_nEvenBoardSeed before the shuffle makes the order depend only on that seed
    // and the random hook.
    if (m_Hooks.m_SeedRandom) m_Hooks.m_SeedRandom(m_nEvenBoardSeed);
    if (m_Hooks.m_Random) even.Shuffle(m_Hooks.m_Random);
    Log(even.Text());
    Log("■ファイル 開始\r\n");
    const bool written = WriteTextFile(path, even.FileText());
    Log("■ファイル 完了\r\n");
    m_Hooks.m_Message(written ? "終了しました"
                              : Format("結果ファイル[%s]が書き込みオープンできませんでした", kEvenBoardFile));
    return written;
}

void CMeasurement::MakeOpeningTable() {
    // The evaluation reads the table: no search may run while it is rebuilt.
    if (m_Engine.IsThinking()) {
        m_Hooks.m_Message("コンピュータの思考中は序盤局面表を作成できません。停止してから実行してください。");
        return;
    }
    if (!m_Hooks.m_Question(kOpeningBuildQuestion)) return;
    m_Hooks.m_Message(m_Hooks.m_BuildOpeningTable());
    // Evaluations cached with the old table are stale.
    m_Engine.ClearTables();
}

void CMeasurement::MakeMateProblems() {
    if (m_Hooks.m_Question("詰将棋問題を作成してよろしいですか？"))
        m_Hooks.m_Message("詰将棋問題の作成が完了しました");
}

}  // namespace marovan
