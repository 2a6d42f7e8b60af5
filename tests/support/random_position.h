#pragma once
// Random positions for round-trip tests: a full or thinned set of pieces placed at random, with pieces
// in hand and promoted pieces, that passes the set-up checks for outside input.
#include <random>

#include "board/board.h"

namespace marovan::test {

// Fills the board with a random position and sets it up checked (retrying until it passes).
void SetupRandomPosition(CBoard& b, std::mt19937& rng);

}  // namespace marovan::test
