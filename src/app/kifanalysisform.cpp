/*
 * Holds the analysis dialog's state and timing. Start saves the level, starts the repeating 500 ms
 * timer, stops the engine, empties its tables and posts Start. The board side then calls
 * BeginPosition for each search and OnFinishComputing for each result, which posts PositionDone
 * only while a search is pending, and Finish at the end. Stop clears the pending flag, so a late
 * result is logged and dropped, and posts Stopped.
 */
#include "app/kifanalysisform.h"

#include <algorithm>

#include "app/gameengine.h"
#include "app/settings.h"
#include "platform/output.h"
#include "platform/scheduler.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

constexpr const char* kRunning = "棋譜解析中";

// Whole seconds as minutes and two-digit seconds: 125000 ms gives "2:05".
std::string MinutesSeconds(int64_t ms) {
    const int64_t s = ms / 1000;
    return Format("%d:%02d", static_cast<int>(s / 60), static_cast<int>(s % 60));
}

}  // namespace

CKifAnalysisForm::CKifAnalysisForm(IScheduler& scheduler, IGameEngine& engine, CSettings* settings,
                                   std::function<int64_t()> nowMs)
    : m_Scheduler(scheduler), m_Engine(engine), m_pSettings(settings), m_NowMs(std::move(nowMs)) {
    // The saved level goes through SetLevel, so an out-of-range value is clamped.
    if (m_pSettings) SetLevel(m_pSettings->m_nKifAnalysisLevel);
}

// Killing the timer stops its callback, which captures this, from running after destruction.
CKifAnalysisForm::~CKifAnalysisForm() { m_Scheduler.kill(kTimer); }

std::vector<std::string> CKifAnalysisForm::LevelItems() const {
    std::vector<std::string> items;
    for (int level = kMinLevel; level <= kMaxLevel; ++level) items.push_back(Format("Lv%d", level));
    return items;
}

// 0 becomes 1 and 45 becomes 30.
void CKifAnalysisForm::SetLevel(int level) { m_nLevel = std::clamp(level, kMinLevel, kMaxLevel); }

void CKifAnalysisForm::Show() {
    m_bVisible = true;
    Changed();
}

void CKifAnalysisForm::Start() {
    if (!CanStart()) return;
    Output("棋譜解析開始:::::::::::::::::::::::::\r\n", colour::kNavy);
    m_bRunning = true;
    m_Status = kRunning;
    if (m_pSettings) {
        m_pSettings->m_nKifAnalysisLevel = m_nLevel;
        m_pSettings->WriteAnalysisLevel();
    }
    // Both clocks start together; BeginPosition restarts the position clock for each search.
    m_nWholeStartMs = m_nPositionStartMs = m_NowMs();
    m_Scheduler.start(kTimer, 500, true, [this] { OnTimer(); });
    // No search may read the tables while they are emptied.
    m_Engine.Stop();
    m_Engine.ClearTables();
    Changed();
    if (m_Post) m_Post(AnalysisEvent::Start, m_bFromCurrent ? 1 : 0);
}

void CKifAnalysisForm::Stop() {
    if (!m_bRunning) return;
    m_Engine.Stop();
    // A result that reaches the dialog after this is not handed on.
    m_bComputing = false;
    if (m_Post) m_Post(AnalysisEvent::Stopped, 0);
}

void CKifAnalysisForm::Close() {
    m_bVisible = false;
    Changed();
    if (m_Post) m_Post(AnalysisEvent::Closed, 0);
}

void CKifAnalysisForm::BeginPosition() {
    m_bComputing = true;
    m_nPositionStartMs = m_NowMs();
}

void CKifAnalysisForm::OnFinishComputing() {
    // A result arriving after Stop or Finish is logged and not posted.
    if (!m_bComputing) {
        OutputError("停止中なのにCDlgKifAnalysis::OnFinishComputingが呼ばれた\r\n");
        return;
    }
    m_bComputing = false;
    if (m_Post) m_Post(AnalysisEvent::PositionDone, 0);
}

void CKifAnalysisForm::Finish() {
    Output("棋譜解析終了:::::::::::::::::::::::::\r\n", colour::kNavy);
    m_Status.clear();
    m_Scheduler.kill(kTimer);
    m_Engine.Stop();
    m_bRunning = false;
    m_bComputing = false;
    Changed();
}

void CKifAnalysisForm::OnTimer() {
    const int64_t now = m_NowMs();
    if (m_bComputing) m_Status = kRunning;
    // Position time first, then whole time, as "0:12 / 3:40".
    m_Elapsed = MinutesSeconds(now - m_nPositionStartMs) + " / " + MinutesSeconds(now - m_nWholeStartMs);
    Changed();
}

}  // namespace marovan
