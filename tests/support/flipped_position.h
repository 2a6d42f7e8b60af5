#pragma once
// The colour-swapped mirror of a position: every piece turned by 180 degrees and given to the other
// side, the other side to move. Whatever the engine computes for one side must come out alike.
#include <memory>
#include <tuple>

#include "board/board.h"

namespace marovan::test {

// The mirrored position, set up, with the same progress.
std::unique_ptr<CBoard> Flipped(const CBoard& b);

// The square a square becomes in the mirror.
inline int FlippedSquare(int sq) { return 220 - sq; }

// What identifies a move across the two positions (KomaIDs may differ after set-up).
using MoveKey = std::tuple<int, int, int, int>;
MoveKey KeyOf(const CSST& m);
// The key of the mirrored move.
MoveKey FlippedKey(const CSST& m);

}  // namespace marovan::test
