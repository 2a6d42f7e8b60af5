/*
 * Implements the search context's control flags, the live display state shared with other threads,
 * the validation and installing of a root position, the table reset before a search, and a
 * pseudo-random generator shared by every thread. The live fields sit behind a mutex and are
 * copied out whole, while the flags are atomics. SetRootPosition replays the whole game on a
 * scratch board and changes the search's root state only once every move has played. The two
 * random functions advance one atomic state with a compare-and-swap loop, so threads never take
 * the same step twice.
 */
#include "search/search.h"

#include "board/progress.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

// Only the per-search flags, the counters, the ponder credit and the clock are reset. The time
// limit, iteration limit, allowance, fixed-move, mate-mode and tree-output fields keep their
// values, so the caller sets those separately.
void CSearchControl::Reset() {
    m_bStopRequest.store(0);
    m_bAbort.store(0);
    m_bTimeOut.store(0);
    m_StartTime.store(std::chrono::steady_clock::now());
    m_dPonderCredit = 0;
    m_nRepLevel.store(0);
    m_bPastFirstIteration.store(0);
    m_nProgress.store(0);
    m_nLiveNodes.store(0);
    m_bMoveNow.store(0);
    // The lock guards only m_Live, which other threads copy through Live().
    std::lock_guard<std::mutex> lock(m_LiveMutex);
    m_Live = CLive{};
}

void CSearchControl::SetLiveBest(const CSST& best, int score) {
    std::lock_guard<std::mutex> lock(m_LiveMutex);
    m_Live.m_BestSST = best;
    m_Live.m_nBestScore = score;
}

void CSearchControl::SetLiveCurrent(const CSST& current) {
    std::lock_guard<std::mutex> lock(m_LiveMutex);
    m_Live.m_CurrentSST = current;
}

void CSearchControl::SetLiveText(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_LiveMutex);
    m_Live.m_Text = text;
}

// Returns a copy taken under the lock, so the best move, its score, the current move and the text
// come from one consistent moment.
CSearchControl::CLive CSearchControl::Live() const {
    std::lock_guard<std::mutex> lock(m_LiveMutex);
    return m_Live;
}

// The node knowledge is built only when parameters exist; both boards are heap objects that
// SetRootPosition later overwrites.
CSearch::CSearch(const CShogiParamManager* param)
    : m_pParam(param),
      m_pKnowledge(param != nullptr ? std::make_unique<CEvalNodeKnowledge>(*param) : nullptr),
      m_pRootBoard(std::make_unique<CBoard>()),
      m_pRecordStart(std::make_unique<CBoard>()) {}

// The granted size is kept so the mate solver's table can be given the same amount.
int CSearch::InitTables(int installedMB, int settingMB, ITableAllocator* allocator) {
    m_nTableBudgetMB = m_Tables.Init(installedMB, settingMB, allocator);
    return m_nTableBudgetMB;
}

// All work happens on a copy of the start, so a failing move leaves the previous root, record and
// positions untouched.
bool CSearch::SetRootPosition(const CBoard& start, const CSSTBase& moves) {
    if (moves.Size() > kMaxRecord) {
        OutputError("CSearch::SetRootPosition() 棋譜が長すぎる\r\n");
        return false;
    }
    auto board = std::make_unique<CBoard>(start);
    std::vector<CPositionRecord> positions;
    positions.reserve(moves.Size() + 1);
    for (int i = 0; i < moves.Size(); ++i) {
        // Each position is recorded before its move and the root once more after the loop, so n
        // moves give n + 1 entries; two moves give start, after move 1, and root.
        positions.push_back(board->PositionRecord());
        if (!moves[i].IsOrdinary() && !moves[i].IsPass()) {
            OutputError(Format("CSearch::SetRootPosition() %d手目が指し手ではない\r\n", i + 1));
            return false;
        }
        if (board->Move(moves[i]) != 0) {
            OutputError(Format("CSearch::SetRootPosition() %d手目で玉が取られた\r\n", i + 1));
            return false;
        }
        board->CommitMoves();
    }
    positions.push_back(board->PositionRecord());
    // Progress is a property of the root: moves made below it keep the root's value.
    CalcProgress(*board);
    *m_pRecordStart = start;
    m_Record.Set(&moves);
    m_RecordPositions = std::move(positions);
    *m_pRootBoard = *board;
    m_nRootSide = board->m_nSide;
    return true;
}

void CSearch::PrepareSearch(bool fixedMove) {
    // The clear runs first and the game record is entered after it, so the game's entries go into
    // freshly cleared tables.
    m_Tables.ClearForSearch(m_nLevel, fixedMove, Uses(kTechKeepTable), std::chrono::steady_clock::now());
    m_Tables.EnterGameRecord(*m_pRecordStart, m_Record, m_Record.Size());
    m_CounterMoves[0].Clear();
    m_CounterMoves[1].Clear();
    m_History.Clear();
}

int CSearch::NextNoise() {
    // Shared by all threads: each step is taken by exactly one of them.
    uint32_t s = m_nRandomState.load(std::memory_order_relaxed);
    uint32_t first = 0, second = 0;
    // Two linear congruential steps are computed from the same loaded state and published
    // together, so one call always consumes a consecutive pair even when threads race.
    do {
        first = s * 1103515245u + 12345u;
        second = first * 1103515245u + 12345u;
    } while (!m_nRandomState.compare_exchange_weak(s, second, std::memory_order_relaxed));
    // Bits 16..20 of the second state give the size 0..31 and bit 16 of the first state gives the
    // sign; size 7 with that bit clear returns -7.
    const int size = static_cast<int>((second >> 16) & 31);
    return ((first >> 16) & 1) != 0 ? size : -size;
}

int CSearch::NextRandom() {
    uint32_t s = m_nRandomState.load(std::memory_order_relaxed);
    uint32_t next = 0;
    do {
        next = s * 1103515245u + 12345u;
    } while (!m_nRandomState.compare_exchange_weak(s, next, std::memory_order_relaxed));
    // Bits 16..30 of the new state, so the result is always 0..32767.
    return static_cast<int>((next >> 16) & 32767);
}

}  // namespace marovan
