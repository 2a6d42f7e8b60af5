#pragma once
// Compact test positions: tokens like "+OU59 -OU51 +HI28 +TO55 -FU00" (CSA piece names; square 00 =
// in hand; "+" side 0, "-" side 1), then set-up.
#include <string>

#include "board/board.h"

namespace marovan::test {

// Fills the piece list from the tokens and the side to move; returns the set-up result.
int SetupFromTokens(CBoard& b, const std::string& tokens, int side = 0, bool checked = false);

// Board square of file x, rank y.
inline int Sq(int x, int y) { return SquareIndex(x, y); }

}  // namespace marovan::test
