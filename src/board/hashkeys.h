#pragma once
// The board hash keys: one 64-bit key per piece code (0..31) and mailbox square (0..220).
#include <cstdint>

#include "board/types.h"

namespace marovan {

extern uint64_t g_HashKeys[32][kMailboxCells];

// Fills the key table from MT19937 seeded with 4357. The opening table keeps hashes built from
// exactly these keys, so the draw order may never change. Called once before any board is used.
void InitHashKeys();

inline uint64_t HashKey(uint8_t code, int square) { return g_HashKeys[code][square]; }

}  // namespace marovan
