#pragma once
// A position packed into 82 bytes: the side to move, the piece count, and for each of the 40 piece
// slots its piece byte (bits 0-2 kind, bit 3 promoted, bit 4 owner) and its square (255 in hand).
// The learning tools keep thousands of positions this way and rebuild boards from them.
#include <array>
#include <cstdint>

#include "board/types.h"

namespace marovan {

class CBoard;

inline constexpr int kCompactPositionBytes = 2 + 2 * kMaxPieces;
using CCompactPosition = std::array<uint8_t, kCompactPositionBytes>;

CCompactPosition PackPosition(const CBoard& board);

// Sets the move number, the side to move and the piece list, then sets the board up, which
// recomputes everything else, progress and stage included. Bytes from outside go through the
// checked set-up: false (with the set-up's error line) for a position that is not one.
bool UnpackPosition(const CCompactPosition& packed, int moveNumber, CBoard& board, bool fromOutside = false);

}  // namespace marovan
