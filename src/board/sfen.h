#pragma once
// Standard SFEN and USI move texts, for the USI front end and the command-line tools.
#include <string>
#include <string_view>

#include "board/board.h"

namespace marovan {

// The even-game start position in SFEN.
inline constexpr const char* kStartSFEN = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";

// The board, side and hand fields of an SFEN, without the move number. Hand counts of 1 are written
// only when `countOnes`.
std::string GetSFENFields(const CBoard& board, bool countOnes);
// Standard SFEN: hand counts of 1 left out, move number = moves made + 1.
std::string GetStandardSFEN(const CBoard& board);
// Reads "BOARD SIDE HANDS [MOVENUMBER]" (a leading "sfen " is allowed) or "startpos". Hand counts of 1
// may be written or left out. Returns 1 with the position set up, or 0 after one error line, leaving
// the board as it was.
int ReadSFEN(CBoard& board, std::string_view text);

// "7g7f", "8h2b+", "P*5e"; "pass" and "resign" for those records, "" for anything else.
std::string GetUsiMove(const CSST& move);
// Reads a USI move of the side to move and checks it against the complete legal moves. On success the
// move record is filled from the board; false (nothing written) when the text is not a move or the
// move is not legal here.
bool ReadUsiMove(CBoard& board, std::string_view text, CSST& move);

}  // namespace marovan
