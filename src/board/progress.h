#pragma once
// Progress (進行度) and the stage code of a position, kept on the board.
#include "board/types.h"

namespace marovan {

class CBoard;

// Computes progress and stage, stores both on the board and returns the stage.
Stage CalcProgress(CBoard& board, bool log = false);

}  // namespace marovan
