#pragma once
// The one-move mate test (一手詰) the searches use to end lines early. It looks at the patterns that
// make most mates in one, cheaply, from the attack maps: contact drops of rook, bishop, gold, silver
// and lance next to the king, knight drops and knight moves when the king has no free square, the
// supported pawn push and pushes onto the square in front of a king on its first rank. It is not a
// full mate-in-one search: a mate of another shape may be missed, but an answer always mates.
#include <cstdint>

#include "board/board.h"

namespace marovan {

// How the test knows that its answer mates.
enum class Tsume1Proof : uint8_t {
    kNone,
    kPattern,  // from the attack maps alone: a contact drop that nothing can answer
    kSearch,   // the move was made and the defender had no legal reply
};

// The eight squares next to the king, numbered in the attacker's view: 0 in front of the king
// (toward the attacker), 1 front toward file 9, 2 front toward file 1, 3 beside toward file 9,
// 4 beside toward file 1, 5 behind toward file 9, 6 behind, 7 behind toward file 1. Offsets for an
// attacker of side 0; side 1 negates them.
inline constexpr int kTsume1Neighbour[8] = {+17, +16, +18, -1, +1, -18, -17, -16};
inline constexpr uint16_t kTsume1CheckBit = 1u << 8;

// The squares next to the king that a piece of the attacker of movement class (promoted * 8 + kind)
// standing on neighbour square i attacks, counting lines through the king as if it were absent, plus
// kTsume1CheckBit when it attacks the king. Empty when the piece cannot check from there.
uint16_t Tsume1CoverMask(int moveClass, int square);

// Looks for a move of side s that mates the other side's king at once. Returns 1 with the move (a
// legal move of s), or 0 with the invalid record. The board is left as it was.
int Tsume1(CBoard& board, int side, CSST& move, Tsume1Proof* proof = nullptr);

}  // namespace marovan
