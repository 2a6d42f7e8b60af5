#pragma once
// The complete set of legal moves under the standard rules: every promotion choice, compulsory
// promotion, no two pawns on a file, no pawn-drop mate. Decisions about the game itself (moves from
// the user, records, the network, the end of a game) use this; the search uses CSSTGen.
#include "board/board.h"

namespace marovan {

// Appends every legal move of the side to move.
void GenerateLegalMoves(CBoard& board, CSSTBase& out);
// Whether the side to move has any legal move at all.
bool HasLegalMove(CBoard& board);
// Whether the move (source, destination, promotion, drop kind as given) is legal here. On success
// the move's derived fields (KomaID, capture) are filled in from the board.
bool IsLegalMove(CBoard& board, CSST& move);

}  // namespace marovan
