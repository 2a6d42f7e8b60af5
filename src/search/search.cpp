#include "search/search.h"

#include "eval/progress.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

void CSearchControl::Reset() {
    m_bStopRequest.store(0);
    m_bAbort.store(0);
    m_bTimeOut.store(0);
    m_StartTime = std::chrono::steady_clock::now();
    m_dPonderCredit = 0;
    m_nRepLevel.store(0);
    m_bPastFirstIteration.store(0);
    m_nProgress.store(0);
}

CSearch::CSearch(const CShogiParamManager* param)
    : m_pParam(param), m_pRootBoard(std::make_unique<CBoard>()), m_pRecordStart(std::make_unique<CBoard>()) {}

int CSearch::InitTables(int installedMB, int settingMB, ITableAllocator* allocator) {
    return m_Tables.Init(installedMB, settingMB, allocator);
}

bool CSearch::SetRootPosition(const CBoard& start, const CSSTBase& moves) {
    if (moves.Size() > kMaxRecord) {
        OutputError("CSearch::SetRootPosition() 棋譜が長すぎる\r\n");
        return false;
    }
    auto board = std::make_unique<CBoard>(start);
    std::vector<CPositionRecord> positions;
    positions.reserve(moves.Size() + 1);
    for (int i = 0; i < moves.Size(); ++i) {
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
    m_Tables.ClearForSearch(m_nLevel, fixedMove, std::chrono::steady_clock::now());
    m_Tables.EnterGameRecord(*m_pRecordStart, m_Record, m_Record.Size());
    m_CounterMoves[0].Clear();
    m_CounterMoves[1].Clear();
    m_History.Clear();
}

int CSearch::NextNoise() {
    // Shared by all threads: a lost update between two threads only repeats a value.
    uint32_t s = m_nRandomState.load(std::memory_order_relaxed);
    const uint32_t first = s * 1103515245u + 12345u;
    const uint32_t second = first * 1103515245u + 12345u;
    m_nRandomState.store(second, std::memory_order_relaxed);
    const int size = static_cast<int>((second >> 16) & 31);
    return ((first >> 16) & 1) != 0 ? size : -size;
}

}  // namespace marovan
