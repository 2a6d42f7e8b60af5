#pragma once
// Progress (進行度) and the stage code of a position, kept on the board.
namespace marovan {

class CBoard;

enum Stage { kStageJoban = 0, kStageShuuban = 1, kStageChuuban = 2 };

// Computes progress and stage, stores both on the board and returns the stage code.
int CalcProgress(CBoard& board, bool log = false);

}  // namespace marovan
