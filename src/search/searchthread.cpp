// CSearchThread: Start, Stop, MoveNow, the thinking thread and its think main (book, mate first,
// normal root search), the per-move summary and the announcement of the result.
#include "search/searchthread.h"

#include <algorithm>

#include "board/handicap.h"
#include "board/legalmoves.h"
#include "board/notation.h"
#include "board/progress.h"
#include "eval/castle.h"
#include "eval/formchoice.h"
#include "platform/bigstackthread.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "platform/sysinfo.h"
#include "platform/uiqueue.h"
#include "search/bookprobe.h"
#include "search/dfpnroot.h"
#include "search/rootsearch.h"
#include "search/search.h"
#include "search/searchlimits.h"
#include "search/searchworkers.h"
#include "search/tsumeroot.h"

namespace marovan {

namespace {

// A pondering search thinks on the opponent's time: it may run this far past its limit before the
// opponent's move decides whether it is used.
constexpr double kPonderAllowanceSeconds = 120;
constexpr int kBookProgressMax = 90;  // past this progress the game has left the opening the book covers

// Any stage other than opening or middle game is printed as the endgame tag.
const char* StageText(Stage stage) {
    return stage == Stage::kJoban ? "[序盤] " : stage == Stage::kChuuban ? "[中盤] " : "[終盤] ";
}

}  // namespace

CSearchThread::CSearchThread(const CShogiParamManager* param, const CSearchThreadConfig& config,
                             IUiQueue* queue)
    : m_pSearch(std::make_unique<CSearch>(param)),
      m_pControl(std::make_unique<CSearchControl>()),
      m_pThread(std::make_unique<CBigStackThread>()),
      m_pQueue(queue),
      m_Config(config) {
    // An installed-memory figure in the config wins when it is positive; otherwise the machine is
    // asked.
    const int installed = config.m_nInstalledMB > 0 ? config.m_nInstalledMB : InstalledMemoryMB();
    // A negative hash setting is passed on as 0, so the tables are sized from installed memory and
    // 0 MB.
    m_pSearch->InitTables(installed, std::max(config.m_nHashMB, 0));
    // Clamped before the workers are built: a request for 0 threads gives 1, and one above
    // kMaxSearchThreads gives the maximum.
    m_Config.m_nThreads = std::clamp(config.m_nThreads, 1, kMaxSearchThreads);
    m_pWorkers = std::make_unique<CSearchWorkers>(*m_pSearch, *m_pControl, m_Config.m_nThreads);
    Output(Format("最大スレッド数:%d\r\n", m_Config.m_nThreads));
}

// Stops any running search first, so the join below does not wait for a search to reach its own
// limit.
CSearchThread::~CSearchThread() {
    Stop();
    m_pThread->Join();
}

// Both callbacks are guarded by m_ResultMutex because the thinking thread copies them: Announce
// copies the result handler, and PrepareRoot copies the iteration callback into the control block.
void CSearchThread::SetResultHandler(std::function<void(SearchOutcome)> handler) {
    std::lock_guard<std::mutex> lock(m_ResultMutex);
    m_ResultHandler = std::move(handler);
}

void CSearchThread::SetIterationCallback(std::function<void(const CIterationInfo&)> callback) {
    std::lock_guard<std::mutex> lock(m_ResultMutex);
    m_IterationCallback = std::move(callback);
}

void CSearchThread::SetBook(IBookProbe* book) { m_pBook = book; }

void CSearchThread::SetOpeningTable(const IOpeningTable* table) { m_pSearch->m_pOpening = table; }

void CSearchThread::SetForms(const CFormList* forms) { m_pForms = forms; }

// The worker count changes only after any search has been stopped and its thread joined, so no
// worker is resized while it runs.
void CSearchThread::SetThreadCount(int threads) {
    Stop();
    m_pThread->Join();
    m_Config.m_nThreads = std::clamp(threads, 1, kMaxSearchThreads);
    m_pWorkers->SetThreads(m_Config.m_nThreads);
    Output(Format("最大スレッド数:%d\r\n", m_Config.m_nThreads));
}

int CSearchThread::ThreadCount() const { return m_Config.m_nThreads; }

bool CSearchThread::IsThinking() const { return m_bThinking.load() != 0; }

bool CSearchThread::IsPondering() const { return m_bPondering.load() != 0; }

CSearch& CSearchThread::Search() { return *m_pSearch; }

double CSearchThread::Elapsed() const { return m_pControl->Elapsed(); }

// Returns a copy made under the mutex that ThreadProc holds while it stores the result, so a
// caller never sees a half-written result.
CSearchResult CSearchThread::Result() const {
    std::lock_guard<std::mutex> lock(m_ResultMutex);
    return m_Result;
}

// Each atomic is loaded on its own while the search runs, so the fields come from moments that are
// close together but not necessarily the same.
CSearchStatus CSearchThread::Status() const {
    CSearchStatus st;
    const CSearchControl& c = *m_pControl;
    st.m_bThinking = IsThinking();
    st.m_bPondering = IsPondering();
    st.m_bTsumeMode = c.m_bTsumeMode.load();
    st.m_bFixedMove = c.m_bFixedMove.load();
    st.m_nProgress = c.m_nProgress.load();
    st.m_nIteration = c.m_nRepLevel.load();
    st.m_nMaxIteration = c.m_nMaxIteration.load();
    const CSearchControl::CLive live = c.Live();
    st.m_BestSST = live.m_BestSST;
    // The live score is squeezed into the move's 16-bit score field: 40000 becomes 32767 and
    // -40000 becomes -32767, while m_nBestScore keeps the full value.
    st.m_BestSST.m_nResultScore = static_cast<int16_t>(std::clamp(live.m_nBestScore, -32767, 32767));
    st.m_nBestScore = live.m_nBestScore;
    st.m_CurrentSST = live.m_CurrentSST;
    st.m_LiveText = live.m_Text;
    st.m_nNodes = c.m_nLiveNodes.load();
    st.m_dSeconds = c.Elapsed();
    st.m_dTimeLimit = c.m_dTimeLimit.load();
    st.m_dPonderCredit = c.m_dPonderCredit.load();
    return st;
}

// The handler is copied under the lock and run later on the UI queue, never on the search thread;
// with no queue or no handler the outcome is dropped.
void CSearchThread::Announce(SearchOutcome outcome) {
    std::function<void(SearchOutcome)> handler;
    {
        std::lock_guard<std::mutex> lock(m_ResultMutex);
        handler = m_ResultHandler;
    }
    if (m_pQueue == nullptr || !handler) return;
    m_pQueue->post([handler, outcome] { handler(outcome); });
}

// Replays the request from its start position, or from handicap 0 when none is given. The root
// counts as the same only when the side to move, the hash, the packed hands and the record length
// all match the current root. Any move the board rejects gives false.
bool CSearchThread::SameRoot(const CSearchRequest& r) const {
    auto board = std::make_unique<CBoard>();
    if (r.m_pStart) {
        *board = *r.m_pStart;
    } else if (!SetHandicap(*board, 0)) {
        return false;
    }
    for (const CSST& m : r.m_Moves) {
        if (board->Move(m) != 0) return false;
        board->CommitMoves();
    }
    const CBoard& root = *m_pSearch->m_pRootBoard;
    return board->m_nSide == root.m_nSide && board->m_nHash == root.m_nHash &&
           board->m_nMochigomaPack == root.m_nMochigomaPack &&
           static_cast<int>(r.m_Moves.size()) == m_pSearch->m_Record.Size();
}

bool CSearchThread::Start(const CSearchRequest& r) {
    Output(r.m_bPonder ? "+++ Start::START(予測読み)\r\n" : "+++ Start::START(本番読み)\r\n", colour::kNavy);

    // A search is running.
    if (IsThinking()) {
        // Only a real (non-ponder) request for the same root as a running ponder search can take
        // that search over; any other request stops whatever runs.
        if (IsPondering() && !r.m_bPonder && SameRoot(r)) {
            const double seconds = m_pControl->Elapsed();
            std::lock_guard<std::mutex> lock(m_StateMutex);
            // Checked again under m_StateMutex, which ThreadProc holds while it ends. Either the
            // search is still running and is converted here, or it has already ended and its kept
            // result is handled by the branch below.
            if (IsThinking()) {
                // The opponent played the predicted move: the pondering search becomes the real one.
                Output("■予測読み中 .... 予測読みを継続\r\n");
                Output(Format("ここまでの処理時間：%.2f秒\r\n", seconds));
                // Only a level-33 request turns the seconds spent pondering into credit; every
                // other level keeps no credit.
                if (m_Request.m_nLevel == 33) m_pControl->m_dPonderCredit.store(seconds);
                // Removing the allowance makes the converted search stop at its ordinary limit
                // instead of up to 120 s past it.
                m_pControl->m_dPonderAllowance.store(0);
                m_bPondering.store(0);
                m_bAnnounceWhenDone.store(r.m_bSynchronous ? 0 : 1);
                if (r.m_bSynchronous) {
                    // The caller wants the result in place: wait for it.
                    m_pThread->Join();
                    // ThreadProc clears this flag itself; it is cleared here as well so a
                    // synchronous caller returns idle whatever the timing.
                    m_bThinking.store(0);
                }
                return true;
            }
            // It has just ended on its own: its result is adopted below.
        } else if (IsPondering()) {
            Output("■予測読み中 .... 予測読みを停止して、思考を開始\r\n");
            Stop();
        } else {
            Output("■予測読みでもなく、何らかの思考中 .... 現在の思考を停止して、思考を開始\r\n");
            Stop();
        }
    }

    // A pondering search ended before the opponent moved.
    if (m_bPonderResultKept.load() != 0) {
        m_bPonderResultKept.store(0);
        m_bPondering.store(0);
        // A kept result for a different root, or a new ponder request, is dropped: the flags are
        // already cleared and a fresh search starts below.
        if (!r.m_bPonder && SameRoot(r)) {
            Output("■予測読み結果を採用\r\n");
            if (!r.m_bSynchronous) {
                Output("+++ Start::PostMessage START\r\n");
                // An asynchronous caller gets the stored outcome through the handler; a
                // synchronous one reads Result() itself.
                Announce(m_eStoredOutcome.load());
                Output("+++ Start::PostMessage END\r\n");
            }
            Output("+++ Start::END\r\n");
            return true;
        }
    }

    // The previous thread must have ended before PrepareRoot rewrites the search state that it
    // used.
    m_pThread->Join();
    if (!PrepareRoot(r)) return false;
    // The flags are set before the thread starts, so a thread that ends at once cannot have its
    // idle state overwritten.
    m_bThinking.store(1);
    m_bPondering.store(r.m_bPonder ? 1 : 0);
    m_bAnnounceWhenDone.store(r.m_bSynchronous ? 0 : 1);
    if (!m_pThread->Start([this] { ThreadProc(); }, kSearchStackBytes)) {
        OutputError("■■■ 探索スレッドを開始できない\r\n");
        m_bThinking.store(0);
        m_bPondering.store(0);
        return false;
    }
    // A synchronous request waits here for the whole search, so the result is already stored when
    // Start returns.
    if (r.m_bSynchronous) {
        m_pThread->Join();
        m_bThinking.store(0);
    }
    Output("+++ Start::END\r\n", colour::kNavy);
    return true;
}

// Returns false without changing the search state when the start position cannot be set up, the
// record is too long or any record move is illegal. Otherwise it resets the control block, sets
// the root and copies the request's parameters into the search. It then clears the tables, clears
// the history and counter moves, and picks the excluded move and the root block.
bool CSearchThread::PrepareRoot(const CSearchRequest& r) {
    CSearch& s = *m_pSearch;
    CSearchControl& ctl = *m_pControl;
    auto start = std::make_unique<CBoard>();
    if (r.m_pStart) {
        *start = *r.m_pStart;
    } else if (!SetHandicap(*start, 0)) {
        return false;
    }
    start->CommitMoves();
    if (static_cast<int>(r.m_Moves.size()) > CSearch::kMaxRecord) {
        OutputError("CSearch::SetInitialRecord() : 棋譜のサイズが不正\r\n");
        return false;
    }
    // The record is the caller's, checked by the complete rules before any of it is used.
    auto moves = std::make_unique<CSSTList<CSearch::kMaxRecord>>();
    {
        auto replay = std::make_unique<CBoard>(*start);
        for (size_t i = 0; i < r.m_Moves.size(); ++i) {
            CSST m = r.m_Moves[i];
            // A pass is accepted only from the side to move. Every other move must also be the
            // mover's and legal: in a record whose second move belongs to the wrong side, "2手目" is
            // logged and nothing is set.
            const bool pass = m.IsPass() && m.m_nSrcOwner == replay->m_nSide;
            if (!pass && (m.m_nSrcOwner != replay->m_nSide || !IsLegalMove(*replay, m))) {
                OutputError(Format("CSearch::SetInitialRecord() : %d手目が指せない手 [%s]\r\n",
                                   static_cast<int>(i) + 1, GetString(r.m_Moves[i]).c_str()));
                return false;
            }
            // The return value is not checked because the move has just been found legal.
            replay->Move(m);
            replay->CommitMoves();
            moves->Add(m);
        }
    }

    // 4. The clock, the parameters, the root.
    ctl.Reset();
    if (!s.SetRootPosition(*start, *moves)) return false;
    m_Request = r;
    // Only a ponder search may overrun its limit, by kPonderAllowanceSeconds; Start sets this back
    // to 0 if the prediction comes true.
    ctl.m_dPonderAllowance.store(r.m_bPonder ? kPonderAllowanceSeconds : 0);
    ctl.m_bFixedMove.store(r.m_FixedSST.IsValid());
    ctl.m_bTreeOutput.store(0);
    ctl.m_bTsumeMode.store(false);
    {
        std::lock_guard<std::mutex> lock(m_ResultMutex);
        // The callback is copied into the control block for this search, so a later
        // SetIterationCallback takes effect from the next search on.
        ctl.m_IterationCallback = m_IterationCallback;
    }
    // Clamped before it is used by ClearForSearch and by the summaries.
    s.m_nLevel = std::clamp(r.m_nLevel, kLevelMin, kLevelMax);
    s.m_dSecondsPerMove = r.m_dSecondsPerMove;
    s.m_dTimeLimitOverride = r.m_dTimeLimit;
    s.m_nMaxIterationOverride = r.m_nMaxIteration;
    s.m_eRequest = r.m_eRequest;
    s.m_bBook = r.m_bBook;
    s.m_bRandom = r.m_bRandom;
    s.m_bContinuous = r.m_bContinuous;
    s.m_bDrawAccept = r.m_bDrawAccept;
    s.m_nTechniques = r.m_nTechniques;
    s.m_pForm[0] = r.m_pForm[0];
    s.m_pForm[1] = r.m_pForm[1];
    // Index 0 holds the engine's own consumed time and index 1 the opponent's.
    s.m_dConsumedSeconds[0] = r.m_dConsumedSeconds;
    s.m_dConsumedSeconds[1] = r.m_dOpponentSeconds;
    s.m_FixedSST = r.m_FixedSST;
    s.m_pBook = m_pBook;

    // 5, 6. Tables and the game's positions.
    s.m_Tables.ClearForSearch(s.m_nLevel, r.m_FixedSST.IsValid(), s.Uses(kTechKeepTable), ctl.m_StartTime.load());
    // Enters the position before every record move; with an empty record the loop in
    // EnterGameRecord does nothing.
    s.m_Tables.EnterGameRecord(*start, *moves, moves->Size());
    s.m_CounterMoves[0].Clear();
    s.m_CounterMoves[1].Clear();
    s.m_History.Clear();

    // 7. A position seen before with more in hand for the side to move: the move played then is out.
    s.m_ExcludedSST = CSST::Invalid();
    const std::vector<CPositionRecord>& rec = s.m_RecordPositions;
    if (!rec.empty()) {
        const CPositionRecord& root = rec.back();
        // i + 1 < size skips the last entry, which is the root itself, and i < moves.size() keeps
        // r.m_Moves[i] in range. The first earlier entry that matches wins.
        for (size_t i = 0; i + 1 < rec.size() && i < r.m_Moves.size(); ++i) {
            if (rec[i].m_nSide != root.m_nSide || rec[i].m_nHash != root.m_nHash) continue;
            const int cmp = CompareHands(rec[i].m_nMochigomaPack, root.m_nMochigomaPack);
            // The CompareHands result that excludes the earlier move depends on the side: 1 when
            // Black is to move, -1 when White is.
            if (root.m_nSide == 0 ? cmp == 1 : cmp == -1) {
                s.m_ExcludedSST = r.m_Moves[i];
                break;
            }
        }
    }

    // 8. The blocks: the thinking thread's own in use, the rest free.
    m_pWorkers->ResetBlocks();
    CSearchData& data = m_pWorkers->Block(0);
    data.m_Board = *s.m_pRootBoard;
    data.m_Board.CommitMoves();
    return true;
}

void CSearchThread::WaitForEndThread() {
    Output("+++ スレッドが終了するまで待つ\r\n");
    m_pThread->Join();
    Output("+++ スレッド終了\r\n");
}

// Asks the thread to stop, waits for it and only then marks the search idle, so IsThinking turns
// false only after the thread has ended.
void CSearchThread::Stop() {
    if (IsThinking()) {
        m_pControl->m_bStopRequest.store(1);
        WaitForEndThread();
        m_bThinking.store(0);
    }
    // Joins even when not thinking, which also covers a thread that has cleared m_bThinking but is
    // still finishing its announcement.
    m_pThread->Join();
    // Cleared only after the join, so the ending thread still sees the request and reports
    // kStopped.
    m_pControl->m_bStopRequest.store(0);
    m_bPondering.store(0);
    // A kept ponder result is dropped: after Stop, neither Start nor MoveNow will announce it.
    m_bPonderResultKept.store(0);
}

// Runs under m_StateMutex, so it cannot interleave with the end of ThreadProc: either the search
// is still running and is told to finish, or it has ended and a kept ponder result is announced.
void CSearchThread::MoveNow() {
    std::lock_guard<std::mutex> lock(m_StateMutex);
    if (IsThinking()) {
        m_pControl->m_dPonderAllowance.store(0);
        m_bPondering.store(0);
        m_pControl->m_bMoveNow.store(1);
        // Raises the time-out together with move-now. ThinkMain clears the time-out after a mate
        // search and raises it again from m_bMoveNow, so the request also reaches the normal
        // search.
        m_pControl->m_bTimeOut.store(1);
        return;
    }
    if (m_bPonderResultKept.load() != 0) {
        m_bPonderResultKept.store(0);
        m_bPondering.store(0);
        Announce(m_eStoredOutcome.load());
    }
}

void CSearchThread::ThreadProc() {
    const std::vector<int>& processors = AllowedProcessors();
    // Pins the thinking thread to the first allowed processor; the workers are pinned by
    // StartWorkers.
    if (m_Config.m_bPinThreads) PinCurrentThread(processors[0]);
    LowerCurrentThreadPriority();
    m_pWorkers->StartWorkers(m_Config.m_bPinThreads);
    Output("\r\n■■■■ 探索スレッド開始 ■■■■\r\n", colour::kNavy);

    CSearchResult result;
    SearchOutcome outcome = ThinkMain(result);
    const double seconds = m_pControl->Elapsed();
    Output("+++ SearchThread::探索終了 \r\n", colour::kNavy);
    m_pWorkers->StopWorkers();

    const CSearchStats& st = m_pWorkers->Block(0).m_Stats;
    result.m_dSeconds = seconds;
    // Counts normal and mate nodes from block 0's statistics.
    result.m_nNodes = st.m_nNodes + st.m_nTsumeNodes;
    // With zero elapsed seconds the rate is reported as 0 instead of dividing by zero.
    result.m_nNps = seconds > 0 ? static_cast<uint64_t>(static_cast<double>(result.m_nNodes) / seconds) : 0;
    // A stop request overrides whatever ThinkMain returned, so a stopped search is never announced
    // as a move.
    if (m_pControl->m_bStopRequest.load() != 0) {
        m_pControl->m_bAbort.store(1);
        outcome = SearchOutcome::kStopped;
    }

    // Never announce a move that cannot be played.
    result.m_eOutcome = outcome;
    // The outcome is stored in the result first so that EnsurePlayableBest sees it; what that
    // function returns then replaces the outcome.
    if (outcome == SearchOutcome::kMove) outcome = EnsurePlayableBest(*m_pSearch->m_pRootBoard, result);
    result.m_eOutcome = outcome;
    {
        std::lock_guard<std::mutex> lock(m_ResultMutex);
        m_Result = result;
    }

    // Held until the function ends, which covers the kept-result decision and the clearing of
    // m_bThinking against Start and MoveNow.
    std::lock_guard<std::mutex> lock(m_StateMutex);
    m_eStoredOutcome.store(outcome);
    bool announce = false;
    // Covers kStopped, or any value outside the three announceable outcomes: nothing is kept or
    // announced.
    if (outcome != SearchOutcome::kMove && outcome != SearchOutcome::kNoMove &&
        outcome != SearchOutcome::kAllLose) {
        Output("■■ 探索を停止 ■■\r\n");
    } else if (IsPondering()) {
        Output(outcome == SearchOutcome::kMove ? "■予測読み終了 -> 保存して終了\r\n"
                                               : "■予測読み終了(手がないので負け) -> 保存して終了\r\n");
        // A ponder search that finishes on its own is neither announced nor discarded: Start, if
        // the opponent played the predicted move, or MoveNow announces it later.
        m_bPonderResultKept.store(1);
    } else {
        announce = m_bAnnounceWhenDone.load() != 0;
    }
    Output("+++ SearchThread::終了 \r\n", colour::kNavy);
    // Idle before the announcement, so that its handler may start the next search at once.
    m_bThinking.store(0);
    if (announce) Announce(outcome);
}

// 2. The forms both sides build toward in this position.
void CSearchThread::ChooseForms() {
    // Without a form list, s.m_pForm keeps whatever PrepareRoot copied from the request.
    if (m_pForms == nullptr) return;
    CSearch& s = *m_pSearch;
    const CBoard& board = m_pWorkers->Block(0).m_Board;
    for (int side = 0; side < 2; ++side) {
        s.m_pForm[side] = ChooseForm(board, side, *m_pForms, m_Request.m_strWantedForm[side], true,
                                     [&s] { return s.NextRandom(); });
        const int factor = CastleFactorFor(m_Request.m_strWantedForm[side]);
        if (factor != s.m_nCastleFactor[side]) {
            // The cached evaluations weighed the castles differently.
            s.m_nCastleFactor[side] = factor;
            s.m_Tables.m_EvalTPT.Clear();
        }
    }
}

void CSearchThread::LogHeader() {
    const CSearch& s = *m_pSearch;
    const CBoard& board = m_pWorkers->Block(0).m_Board;
    // The move about to be played is numbered one past the record: after 20 record moves it is
    // 第21手.
    std::string text = Format("第%d手 ", s.m_Record.Size() + 1);
    text += board.m_nSide == 0 ? " 先手 " : " 後手 ";
    text += Format(" Lv:%d ", s.m_nLevel);
    if (s.m_bRandom) text += "ランダム ";
    text += board.m_eStage == Stage::kJoban     ? " [序盤]"
            : board.m_eStage == Stage::kChuuban ? " [中盤]"
                                                : " [終盤]";
    text += Format("(%d) ", board.m_nProgress);
    if (board.InCheck()) text += "<王手> ";
    for (int side = 0; side < 2; ++side) {
        const char* who = side == 0 ? "先手" : "後手";
        const CForm* form = s.m_pForm[side];
        if (form != nullptr) {
            text += Format("%s戦型:[%s] SCORE:[%d]", who, form->m_strName.c_str(),
                           CastleScore(*form, board, side));
            text += side == 0 ? " " : "";
        } else {
            text += Format("%s戦型:[なし] SCORE:[--] ", who);
        }
    }
    Output(text + "\r\n");
}

bool CSearchThread::ConsultBook(CSearchResult& res) {
    CSearch& s = *m_pSearch;
    CBoard& board = m_pWorkers->Block(0).m_Board;
    // Past progress kBookProgressMax (90) the book is not asked, and the normal search runs.
    if (m_pBook == nullptr || board.m_nProgress > kBookProgressMax) return false;
    CBookRequest request;
    request.m_bRandom = s.m_bRandom;
    request.m_bContinuous = s.m_bContinuous;
    request.m_nMoveNumber = s.m_Record.Size();
    request.m_pStart = s.m_pRecordStart.get();
    request.m_pMoves = s.m_Record.Data();
    request.m_nMoves = s.m_Record.Size();
    // A wanted form of "全戦型" leaves the request's form unset, so the book may choose from every
    // form.
    if (m_Request.m_strWantedForm[board.m_nSide] != "全戦型") request.m_pForm = s.m_pForm[board.m_nSide];
    request.m_Random = [&s] { return s.NextRandom(); };
    // In analysis mode the candidate note is recorded even when the fixed move is not in the book;
    // ThinkMain keeps that note for the final result.
    if (s.m_FixedSST.IsValid()) {
        Output("+++ 定跡の探索(棋譜解析モード)\r\n");
        if (!m_pBook->CoversStart(*s.m_pRecordStart)) return false;
        res.m_BookNote = m_pBook->CandidateNote(board);
        Output(res.m_BookNote);
        if (!m_pBook->Contains(board, s.m_FixedSST)) return false;
        res.m_BestSST = s.m_FixedSST;
    } else {
        // Outside analysis, only game requests with the book switched on use the book.
        if (s.m_eRequest != RequestKind::kGame || !s.m_bBook) return false;
        // In continuous play from the 10th move on (record size + 1 > 9), about 1 call in 20 skips
        // the book on purpose.
        if (s.m_bContinuous && s.m_Record.Size() + 1 > 9 && s.NextRandom() % 20 == 0) {
            Output("＋＋　定跡は探索しない（強制）　＋＋\r\n");
            return false;
        }
        if (!m_pBook->CoversStart(*s.m_pRecordStart)) {
            Output("＋＋　対局開始局面が定跡対象外のため定跡は探索しない　＋＋\r\n");
            return false;
        }
        Output("+++ 定跡の探索\r\n");
        CSST move;
        if (!m_pBook->Choose(board, request, move)) return false;
        CSST check = move;
        // The book's move is checked against the board's rules on a copy; a move that is not legal
        // sends the search on to mate and normal search.
        if (!IsLegalMove(board, check)) return false;
        res.m_BestSST = check;
    }
    Output("#定跡手 " + GetString(res.m_BestSST) + "\r\n");
    res.m_bBookMove = true;
    res.m_nRootSide = board.m_nSide;
    res.m_BestLine.assign(1, res.m_BestSST);
    res.m_nProgress = 100;
    res.m_eOutcome = SearchOutcome::kMove;
    return true;
}

SearchOutcome CSearchThread::ThinkMain(CSearchResult& res) {
    CSearch& s = *m_pSearch;
    CSearchControl& ctl = *m_pControl;
    CSearchWorker& w = m_pWorkers->Worker(0);
    CBoard& board = w.m_pSearchData->m_Board;
    const int side = board.m_nSide;

    // 1. The situation.
    res = CSearchResult{};
    res.m_nRootSide = side;
    if (IsPondering() && m_Request.m_PredictSST.IsValid()) {
        Output("■予測読み開始  " + GetString(m_Request.m_PredictSST) + "\r\n");
    }
    Output(Format("+++ %.2f秒経過\r\n", ctl.Elapsed()));
    Output("----------------------------\r\n");
    if (s.m_ExcludedSST.IsValid()) {
        Output("■■■ 過去に持駒が減っている同局面あり。その時に指した指し手は選択しない。:" +
               GetString(s.m_ExcludedSST) + "\r\n");
    }
    ChooseForms();
    LogHeader();

    // 3. The book.
    if (ConsultBook(res)) {
        LogSummary(res, false);
        return SearchOutcome::kMove;
    }
    // The root search starts its result afresh; the analysis keeps the book's candidates.
    const std::string bookNote = res.m_BookNote;

    // 4. Mate first.
    bool mateRan = false;
    const bool fixed = s.m_FixedSST.IsValid();
    // Problems always run the mate solver first. Games run it only past progress 159, when not in
    // check and above level 11.
    if (s.m_eRequest == RequestKind::kProblem ||
        (s.m_eRequest == RequestKind::kGame && board.m_nProgress > 159 && !board.InCheck() &&
         s.m_nLevel > 11)) {
        Output("＋＋　詰め探索開始　＋＋\r\n");
        mateRan = true;
        // A problem gets the proof-number solver; a game keeps the quick mate search.
        const CTsumeRootResult mate = s.m_eRequest == RequestKind::kProblem ? DfpnRoot(w) : TsumeRoot(w);
        // A stopped mate search ends the whole think without a result.
        if (mate.m_eOutcome == SearchOutcome::kStopped) return SearchOutcome::kStopped;
        res.m_IterationSummary = mate.m_IterationSummary;
        res.m_nIteration = mate.m_nIterations;
        res.m_bTimeOut = mate.m_bTimeOut;
        // With a fixed move, a mate counts only if it starts with that move; otherwise the normal
        // search evaluates the fixed move.
        const bool solved = mate.m_bMate && (!fixed || mate.m_BestSST.SameMove(s.m_FixedSST));
        // A problem always returns the mate result, mate or not; a game returns it only when
        // solved.
        if (solved || s.m_eRequest == RequestKind::kProblem) {
            res.m_bMateFound = mate.m_bMate;
            res.m_eOutcome =
                mate.m_eOutcome == SearchOutcome::kNoMove ? SearchOutcome::kNoMove : SearchOutcome::kMove;
            // When the side to move has no move, the result is a pass by that side.
            res.m_BestSST = mate.m_eOutcome == SearchOutcome::kNoMove ? CSST::Pass(side) : mate.m_BestSST;
            // A proven mate gets the root-mate score, kMateScore - 1 for Black and its negation
            // for White; otherwise the solver's own score is used.
            res.m_nScore = mate.m_bMate ? (side == 0 ? kMateScore - 1 : 1 - kMateScore) : mate.m_nScore;
            res.m_BestLine = mate.m_BestLine;
            res.m_nProgress = 100;
            res.m_dTimeLimit = ctl.m_dTimeLimit.load();
            res.m_nMaxIteration = ctl.m_nMaxIteration.load();
            LogSummary(res, true);
            return res.m_eOutcome;
        }
        if (mate.m_bMate) Output("■ 詰みあり(棋譜解析手を探索) : " + GetString(mate.m_BestSST) + "\r\n");
    }

    // 5. The normal search.
    if (mateRan) {
        // The mate tables keep their cells but lose their depths before the normal search starts
        // using them.
        s.m_Tables.m_CacheTsumeOute.SetZeroDepth();
        s.m_Tables.m_CacheTsumeUke.SetZeroDepth();
        // The mate search's own time-out does not end the normal search; an answer-now request does.
        ctl.m_bTimeOut.store(0);
        if (ctl.m_bMoveNow.load() != 0) ctl.m_bTimeOut.store(1);
    }
    Output("＋＋　通常探索開始　＋＋\r\n");
    // Saved before RootSearch writes into res, then placed in front of the normal search's
    // summary, so the log shows the mate iterations first.
    const std::string mateSummary = res.m_IterationSummary;
    const SearchOutcome outcome = RootSearch(w, res);
    if (outcome == SearchOutcome::kStopped) return SearchOutcome::kStopped;
    if (!mateSummary.empty()) res.m_IterationSummary = mateSummary + res.m_IterationSummary;
    res.m_BookNote = bookNote;
    LogSummary(res, false);
    return outcome;
}

// Fills res.m_Summary with the score and the best line, then logs the tables, nodes and depth
// figures. For a mate-solving result it stops after two lines; for a normal search it goes on to
// mate calls, moves per node, castles and iterations.
void CSearchThread::LogSummary(CSearchResult& res, bool mateSolving) {
    const CSearch& s = *m_pSearch;
    const CSearchControl& ctl = *m_pControl;
    const CBoard& board = m_pWorkers->Block(0).m_Board;
    const CSearchStats& st = m_pWorkers->Block(0).m_Stats;
    res.m_Summary = Format("#形勢[%d] ", res.m_nScore) + LineText(res.m_BestLine);

    const double seconds = ctl.Elapsed();
    const CTableStats t = m_pSearch->m_Tables.Stats();
    std::string text = Format("#第%d手 ", s.m_Record.Size() + 1);
    text += board.m_nSide == 0 ? "先手 " : "後手 ";
    text += Format("Lv:%d ", s.m_nLevel);
    if (s.m_bRandom) text += "ランダム ";
    text += StageText(board.m_eStage);
    text += Format(
        "進行度:%d 評価値:%d 時間:%0.2f/%0.2f 反復:%d 置換表:(先手:%d%% 後手:%d%% 詰攻:%d%% 詰受:%d%% "
        "類似詰:%d%% "
        "千日手:%d%%) Hit:%d SSTHash:%d%% Err:%d 衝突:(先手:%d 後手:%d) 評価値置換表:%.1f%% ",
        board.m_nProgress, res.m_nScore, seconds, res.m_dTimeLimit, res.m_nIteration, t.m_nFillNormal[0],
        t.m_nFillNormal[1], t.m_nFillTsumeOute, t.m_nFillTsumeUke, t.m_nFillSimilar, t.m_nFillSennichite,
        static_cast<int>(st.m_nHashHits), t.m_nFillSST, t.m_nSSTErrors, static_cast<int>(t.m_nCollisions[0]),
        static_cast<int>(t.m_nCollisions[1]), t.m_fFillEval);
    // The winner tag is added only for a proven mate from the mate-solving root, and it names the
    // side to move.
    if (mateSolving && res.m_bMateFound) text += board.m_nSide == 0 ? " [先手勝]" : " [後手勝]";
    if (res.m_bTimeOut) text += "[TIMEOUT]";
    Output(text + "\r\n", colour::kDarkGreen);
    const uint64_t all = st.m_nNodes + st.m_nTsumeNodes;
    const uint64_t nps = seconds > 0 ? static_cast<uint64_t>(static_cast<double>(all) / seconds) : 0;
    // The average and maximum depth come from the mate-search counters when a mate solve produced
    // the result, and from the normal counters otherwise.
    const uint64_t leaves = mateSolving ? st.m_nTsumeLeaves : st.m_nLeaves;
    const uint64_t plySum = mateSolving ? st.m_nTsumeLeafPlySum : st.m_nLeafPlySum;
    Output(Format("末端:%5llu ノード:%5llu 詰め末端:%5llu 詰めノード:%5llu NPS:%llu 平均探索深さ:%.1f "
                  "最大探索深さ:%d\r\n",
                  static_cast<unsigned long long>(st.m_nLeaves), static_cast<unsigned long long>(st.m_nNodes),
                  static_cast<unsigned long long>(st.m_nTsumeLeaves),
                  static_cast<unsigned long long>(st.m_nTsumeNodes), static_cast<unsigned long long>(nps),
                  leaves > 0 ? static_cast<double>(plySum) / static_cast<double>(leaves) : 0.0,
                  mateSolving ? st.m_nTsumeMaxLeafPly : st.m_nMaxLeafPly),
           colour::kDarkGreen);
    if (mateSolving) return;
    const auto avg = [](uint64_t moves, uint64_t nodes) {
        return nodes > 0 ? static_cast<double>(moves) / static_cast<double>(nodes) : 0.0;
    };
    Output(Format("詰将棋呼出回数:%llu 詰めた回数:%llu 詰め将棋処理時間:%.2f 類似詰め回数:%llu "
                  "類似詰め検証成功回数:%llu "
                  "MT分割:%llu SearchData使用数:%d/%d\r\n",
                  static_cast<unsigned long long>(st.m_nTsumeCalls),
                  static_cast<unsigned long long>(st.m_nTsumeSuccess), st.m_dTsumeSeconds,
                  static_cast<unsigned long long>(st.m_nSimilar),
                  static_cast<unsigned long long>(st.m_nSimilarOk),
                  static_cast<unsigned long long>(st.m_nSplits), m_pWorkers->PeakBlocksInUse(),
                  CSearchWorkers::kBlocks),
           colour::kDarkGreen);
    // Moves per node are averaged over nodes with and without a table hit; avg returns 0 when a
    // node count is 0.
    const uint64_t nodes = st.m_nHashNodes + st.m_nNoHashNodes;
    const uint64_t moves = st.m_nHashMoves + st.m_nNoHashMoves;
    Output(Format("局面あたり読んだ手数の平均:%.1f(%llu/%llu)    ※内訳： ハッシュあり:%.1f(%llu/%llu) "
                  "ハッシュなし:%.1f(%llu/%llu)\r\n",
                  avg(moves, nodes), static_cast<unsigned long long>(moves),
                  static_cast<unsigned long long>(nodes), avg(st.m_nHashMoves, st.m_nHashNodes),
                  static_cast<unsigned long long>(st.m_nHashMoves),
                  static_cast<unsigned long long>(st.m_nHashNodes), avg(st.m_nNoHashMoves, st.m_nNoHashNodes),
                  static_cast<unsigned long long>(st.m_nNoHashMoves),
                  static_cast<unsigned long long>(st.m_nNoHashNodes)),
           colour::kDarkGreen);
    std::string castles;
    for (int side = 0; side < 2; ++side) {
        const char* who = side == 0 ? "先手囲い:" : "後手囲い:";
        const CForm* form = s.m_pForm[side];
        castles += form != nullptr
                       ? Format("%s[%s](%d)", who, form->m_strName.c_str(), CastleScore(*form, board, side))
                       : std::string(who) + "--";
        // Puts a separator after Black's castle only, so the line reads Black's entry / White's
        // entry.
        if (side == 0) castles += " / ";
    }
    Output(castles + "\r\n", colour::kDarkGreen);
    if (!res.m_IterationSummary.empty()) Output(res.m_IterationSummary + "\r\n", colour::kDarkGreen);
}

}  // namespace marovan
