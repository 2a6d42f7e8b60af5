#pragma once
// The complete set of legal moves under the standard rules: every promotion choice, compulsory
// promotion, no two pawns on a file, no pawn-drop mate. Decisions about the game itself (moves from
// the user, records, the network, the end of a game) use this; the search uses CSSTGen.
//
// Legality comes from the attack maps: a king steps only where the opponent has no attack and off a
// sliding checker's line, a pinned piece only along its pin, and in check only captures of a single
// checker, interpositions and king moves are looked at. Only a pawn drop in front of the enemy king
// is ever tried on the board.
#include <cstdint>

#include "board/board.h"

namespace marovan {

// Appends every legal move of the side to move.
void GenerateLegalMoves(CBoard& board, CSSTBase& out);
// The legal moves that the search's promotion policy keeps (no non-promoting rook, bishop or pawn
// move that could promote, no lance or knight non-promotion onto the last two ranks).
void GeneratePolicyLegalMoves(CBoard& board, CSSTBase& out);
// Number of legal moves, without building them (perft's last ply).
int CountLegalMoves(CBoard& board);
int CountPolicyLegalMoves(CBoard& board);
// Whether the side to move has any legal move at all.
bool HasLegalMove(CBoard& board);
// Whether the move (source, destination, promotion, drop kind as given) is legal here. On success
// the move's derived fields (KomaID, capture) are filled in from the board.
bool IsLegalMove(CBoard& board, CSST& move);
// Whether dropping a pawn of the side to move on sq mates (the drop itself is otherwise allowed).
bool IsPawnDropMate(CBoard& board, int sq);

}  // namespace marovan
