#pragma once
// New attacks (利2) of a move: what the moved piece attacks from its destination that it did not
// attack before, and the lines its departure opens for the mover's sliders. One term of the move
// ordering score, which hands it its factors.
#include <string>

#include "board/board.h"

namespace marovan {

struct CNodeAnalysis;

// x: the mover's exchange factor of the ordering score; M, K: its material and progress factors.
// `last`, `analysis` and `text` may be null; the analysis counts only once its computed flag is set.
// With a text, appends the parts in parentheses.
int NewAttacks(const CSST& move, const CBoard& board, int x, const CSST* last, double M,
               const CNodeAnalysis* analysis, int K, std::string* text);

}  // namespace marovan
