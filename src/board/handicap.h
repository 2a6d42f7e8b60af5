#pragma once
// Start positions: the even game and the handicaps (手合).
#include "board/board.h"

namespace marovan {

inline constexpr int kHandicapNum = 12;  // 0 平手 .. 10 十枚落ち, 11 九枚落ち (named, not set up)
extern const char* const kHandicapName[kHandicapNum];

// The stored start diagram of handicap 1..11 (nullptr otherwise); 11 is only recognised, never set up.
const char* GetHandicapDiagram(int handicap);

// Sets up handicap 0..10 (side 1, 上手, moves first in 1..10). Larger numbers are refused.
int SetHandicap(CBoard& board, int handicap);

}  // namespace marovan
