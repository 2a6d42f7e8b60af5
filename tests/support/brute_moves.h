#pragma once
// A slow, obviously-correct legal move list for cross-checking the engine: every piece tried in
// every direction, each move made and the own king tested, the drop and promotion rules spelled out.
#include <vector>

#include "board/board.h"
#include "board/movetemplate.h"

namespace marovan::test {

// Builds a fully filled move record (source piece, capture) for the position.
inline CSST MakeMove(const CBoard& b, int from, int to, bool promote) {
    return MakeBoardMove(b, from, to, promote);
}
inline CSST MakeDrop(const CBoard& b, int kind, int to) { return MakeDropMove(b, kind, to); }

// Every legal move under the standard rules (with compulsory promotion and no pawn-drop mate).
std::vector<CSST> BruteLegalMoves(CBoard& b);

}  // namespace marovan::test
