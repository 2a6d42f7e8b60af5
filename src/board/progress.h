#pragma once
// Progress (進行度) and the stage code of a position, kept on the board.
#include <cstdint>

#include "board/types.h"

namespace marovan {

class CBoard;

// The unweighted quantities the progress sum is made of. The progress learning fits its weights
// to these, so they come from the same walk over the board as the progress itself.
struct CProgressRaw {
    int m_nTesuu = 0;                   // move number
    int64_t m_nMaterial = 0;            // |material balance + best capture of the side to move|
    int64_t m_nHand = 0;                // hand-count values over both sides, kinds rook..pawn
    int64_t m_nCamp = 0;                // pieces in the enemy camp (no learning column)
    int64_t m_nAdvance[kKindNum] = {};  // by kind: |a - 1| rook, bishop; a gold..lance; |a - 2| pawn
    bool m_bTargetOnBoard = false;      // the best capture has a target
    int64_t m_nAttacked = 0;            // enemy attacks on the squares of the pieces on the board
    int64_t m_nContested = 0;           // squares attacked by both sides
    int m_nBestCapture = 0;             // for the log line
};

// The raw quantities of the position; fills the board's best-capture cache.
CProgressRaw ProgressRaw(CBoard& board);

// Computes progress and stage, stores both on the board and returns the stage.
Stage CalcProgress(CBoard& board, bool log = false);

}  // namespace marovan
