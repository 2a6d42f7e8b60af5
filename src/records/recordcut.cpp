/*
 * Finds who won a game from its record and cuts a record down to a given number of moves while
 * keeping that result. GameWinner trusts a stored winner first and otherwise reads the status of
 * the closing special record. CutRecord calls it before trimming anything. It then rebuilds the
 * move list with a new closing record, clears the per-move data past the cut, and stores the
 * winner again only when the cut ends in a resignation.
 */
#include "records/recordcut.h"

#include <memory>

namespace marovan {

int GameWinner(const CGameRecord& rec) {
    if (rec.m_nWinner != kWinnerNone) return rec.m_nWinner;
    const CSST* end = rec.EndRecord();
    if (end == nullptr) return kWinnerNone;
    const int side = end->m_nSrcOwner;
    // Side 0 maps to sente and any other side to gote.
    auto winnerOf = [](int s) { return s == 0 ? kWinnerSente : kWinnerGote; };
    switch (end->m_nStatus) {
        case kStatusResign:
        case kStatusTsumi:
        case kStatusTimeUp:
        case kStatusFoulLose:
            // The closing record's owner is the side these statuses make lose, so the other side
            // (side ^ 1) wins.
            return winnerOf(side ^ 1);
        case kStatusFoulWin:
        case kStatusNyuugyoku:
            return winnerOf(side);
        default:
            return kWinnerNone;
    }
}

bool CutRecord(CGameRecord& rec, int moves) {
    if (moves < 0 || rec.PlayedMoveCount() <= moves) return false;
    const int winner = GameWinner(rec);
    const int startSide = rec.m_StartBoard.m_nSide;
    int kept = moves;
    // This is the side to move after `kept` moves: starting side 0 with 5 moves kept gives side 1.
    int endSide = startSide ^ (kept & 1);
    SSTStatus status = kStatusSuspend;
    if (winner != kWinnerNone) {
        const int loser = winner == kWinnerSente ? 1 : 0;
        // Example: sente wins, start side 0, moves 6 gives endSide 0, which is not the loser (1),
        // so kept drops to 5 and endSide becomes 1, the loser, who resigns.
        if (endSide != loser && kept > 0) --kept;
        endSide = startSide ^ (kept & 1);
        // With no move kept and the winner to move there is no way to say it; leave it suspended.
        if (endSide == loser) status = kStatusResign;
    }
    // The kept moves are copied out first because Clear empties the very list they are read from.
    auto head = std::make_unique<CSSTList3000>();
    for (int i = 0; i < kept; ++i) head->Add(rec.m_Moves[i]);
    rec.m_Moves.Clear();
    for (int i = 0; i < kept; ++i) rec.m_Moves.Add((*head)[i]);
    rec.m_Moves.Add(CSST::Special(endSide, status));
    // Slots from kept + 1 up to the capacity are cleared, including the closing record's own slot;
    // the comment at index kept survives and may get the note below.
    for (int i = kept + 1; i <= kRecordCapacity; ++i) {
        rec.m_Comments[i].clear();
        rec.m_nTimes[i] = 0;
        rec.m_nEvals[i] = 0;
    }
    // The closing record adds no time: the side keeps its total from its last move.
    if (kept >= 1) rec.m_nTimes[kept + 1] = kept >= 2 ? rec.m_nTimes[kept - 1] : 0;
    if (status == kStatusResign) {
        std::string& comment = rec.m_Comments[kept];
        if (!comment.empty()) comment += "\r\n";
        comment += "以下省略";
    }
    // With a suspended ending the stored winner is reset, so GameWinner falls back to the closing
    // record, whose status gives no winner.
    rec.m_nWinner = status == kStatusResign ? winner : kWinnerNone;
    return true;
}

}  // namespace marovan
