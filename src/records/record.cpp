/*
 * Keeps a game record's moves, per-ply times, comments and evaluations together with the start
 * position and headers. Clear resets everything to the even-game start, while ClearMoves keeps the
 * start and headers. EndRecord finds the closing game-end record that PlayedMoveCount leaves out
 * of its count, and PositionAt replays stored records onto a copy of the start board.
 */
#include "records/record.h"

#include "board/handicap.h"

namespace marovan {

CGameRecord::CGameRecord() { Clear(); }

void CGameRecord::Clear() {
    ClearMoves();
    // Handicap index 0 sets the even-game start position, matching m_nStartIdx 0 below.
    SetHandicap(m_StartBoard, 0);
    m_nStartIdx = 0;
    m_Event.clear();
    m_StartDate.clear();
    m_EndDate.clear();
    m_SenteName.clear();
    m_GoteName.clear();
    m_nWinner = kWinnerNone;
}

void CGameRecord::ClearMoves() {
    m_Moves.Clear();
    // Only per-ply data is reset here; the start board and the header strings stay as they were.
    m_nTimes.fill(0);
    m_nEvals.fill(0);
    for (std::string& c : m_Comments) c.clear();
}

const CSST* CGameRecord::EndRecord() const {
    if (m_Moves.Size() == 0) return nullptr;
    const CSST& last = m_Moves[m_Moves.Size() - 1];
    // Only the last record can close the game, and only when it is valid and carries a status of
    // 2..12.
    return last.IsValid() && IsGameEndStatus(last.m_nStatus) ? &last : nullptr;
}

// With 77 records ending in 投了 this gives 76; with no closing record it is the full size.
int CGameRecord::PlayedMoveCount() const { return m_Moves.Size() - (EndRecord() != nullptr ? 1 : 0); }

bool CGameRecord::PositionAt(int ply, CBoard& board) const {
    board = m_StartBoard;
    // A `ply` beyond the stored records stops at the end, so the board after the last record is
    // returned with true.
    for (int i = 0; i < ply && i < m_Moves.Size(); ++i) {
        const CSST& m = m_Moves[i];
        // A false return leaves `board` holding the position reached before the bad record.
        if (!m.IsValid() || m.m_nSrcOwner != board.m_nSide) return false;
        board.Move(m);
        board.CommitMoves();
    }
    return true;
}

std::unique_ptr<CGameRecord> NewGameRecord() { return std::make_unique<CGameRecord>(); }

const char* HandicapNameOfIndex(int startIdx) {
    // -2 writes その他; -1 and 0 write 平手, as does any index outside 1..kHandicapNum-1.
    if (startIdx == kStartOtherFewer) return "その他";
    if (startIdx == kStartOtherFull || startIdx == 0) return "平手";
    if (startIdx >= 1 && startIdx < kHandicapNum) return kHandicapName[startIdx];
    return "平手";
}

}  // namespace marovan
