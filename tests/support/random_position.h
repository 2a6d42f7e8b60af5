#pragma once
// Random positions, two kinds. SetupRandomPosition: for round trips of position texts, like outside
// input (a move number, sometimes a thinned set, the checked set-up). RandomPosition: for cross-checks
// of move generation, mates and ordering against slow references, shaped by RandomPositionShape
// (hand and promotion shares, pieces gathered round a king).
#include <random>

#include "board/board.h"

namespace marovan::test {

// Fills the board with a random position and sets it up checked (retrying until it passes).
void SetupRandomPosition(CBoard& b, std::mt19937& rng);

struct RandomPositionShape {
    int side = -1;            // side to move; -1 random
    int handPercent = 25;     // share of the non-king pieces that go to a hand
    int outPercent = 0;       // share left out of the game
    int promotePercent = 30;  // share of promotable pieces on the board that are promoted
    // When >= 0: the other side's king stands within this many ranks of its own edge, and this share
    // of the pieces on the board is put within two squares of it.
    int nearKingRows = -1;
    int nearPercent = 60;
};

// Sets up a random position: both kings on the board, the other pieces of the full set on random free
// squares, in random hands or left out. Tries until the side not to move is not in check.
void RandomPosition(CBoard& b, std::mt19937& rng, const RandomPositionShape& shape = {});

}  // namespace marovan::test
