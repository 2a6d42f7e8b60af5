/*
 * Builds a board view state without a document. It parses the SFEN, or the standard start when the
 * SFEN is empty, plays each USI move on a local board, writes one move-list row per move, and
 * fills six panel lines with zero times. When it returns false, the state and the rows may already
 * be partly filled.
 */
#include "marovan/startposition.h"

#include "board/board.h"
#include "board/notation.h"
#include "board/sfen.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan::desktop {

bool BuildViewState(const std::string& sfen, const std::vector<std::string>& moves, bool flip,
                    CBoardViewState& state, std::vector<std::string>& rows) {
    CBoard board;
    if (!ReadSFEN(board, sfen.empty() ? kStartSFEN : sfen)) return false;
    rows = {"  0 開始局面"};
    for (const std::string& text : moves) {
        CSST move;
        if (!ReadUsiMove(board, text, move)) {
            OutputError("指し手が無効 ： " + text + "\r\n");
            return false;
        }
        // The row count before the push is the move's number: the first move gets "  1 " after the
        // "  0" start row.
        rows.push_back(Format("%3d ", static_cast<int>(rows.size())) + (move.m_nSrcOwner == 0 ? "▲" : "△") +
                       GetKIFString(move) + "   0 00:00");
        board.Move(move);
        board.CommitMoves();
        // After the loop this holds the last move's destination; with no moves it keeps its
        // previous value.
        state.m_nLastMoveSquare = move.m_nAfterPos;
    }
    state.SetPosition(board);
    state.m_bFlipped = flip;
    const int ply = static_cast<int>(moves.size());
    const char* const kTimes = "    0:00 (00:00)";
    state.m_strPanel[0] = "先手：";
    state.m_strPanel[1] = kTimes;
    state.m_strPanel[2] = "後手：";
    state.m_strPanel[3] = kTimes;
    // For example, after 3 moves the panel reads 第4手, followed by the side to move and a check
    // mark when the king is in check.
    state.m_strPanel[4] = Format("第%d手", ply + 1) + (board.m_nSide == 0 ? " 先手番" : " 後手番") +
                          (board.InCheck() ? " [王手]" : "");
    state.m_strPanel[5] = "<対局終了>";
    return true;
}

}  // namespace marovan::desktop
