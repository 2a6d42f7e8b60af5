#pragma once
// Positions pasted as USI texts: a plain SFEN, "sfen ...", "startpos", or a whole USI `position`
// command with its moves.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"

namespace marovan {

struct CUsiPosition {
    std::unique_ptr<CBoard> m_pStart;
    // The moves, each legal in turn from the start. Kept as texts: a move record names the piece of
    // one board's piece list, and the record may set up its start board another way.
    std::vector<std::string> m_Moves;
};

// The text looks like an SFEN or a USI position line (its first line decides).
bool RecogniseUsiPosition(std::string_view text);
// Reads it; nullptr after an error line when the position or one of the moves does not read.
std::unique_ptr<CUsiPosition> ReadUsiPosition(std::string_view text);

}  // namespace marovan
