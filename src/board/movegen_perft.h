#pragma once
// Perft: the number of move sequences of a given length, for checking and timing the generators.
#include <cstdint>
#include <functional>

#include "board/board.h"

namespace marovan {

enum class PerftGen {
    kLegal,   // every legal move under the standard rules
    kSearch,  // the moves the search's generator hands out (the promotion policy applied)
};

// Leaf count of a search of `depth` plies. The last ply is counted without being made.
uint64_t Perft(CBoard& board, int depth, PerftGen gen);

// The same per root move: calls `each` with the move and its count, returns the sum.
uint64_t PerftDivide(CBoard& board, int depth, PerftGen gen,
                     const std::function<void(const CSST&, uint64_t)>& each);

}  // namespace marovan
