#pragma once
// Option reading and position set-up shared by the marovan-cli subcommands.
#include <string>
#include <vector>

#include "board/board.h"

namespace marovan::cli {

// The arguments after args[i] up to the next "--" option (advancing i past them).
std::vector<std::string> TakeWords(const std::vector<std::string>& args, size_t& i);

// A decimal integer in low..high; false (out unchanged) for anything else.
bool ReadInt(const std::string& text, int low, int high, int& out);

// `name` followed by a value at args[i]: the value in `value`, i advanced past it. False (nothing
// taken) for any other argument or when the value is missing.
bool TakeValue(const std::vector<std::string>& args, size_t& i, const char* name, std::string& value);

// The position options: --sfen SFEN (at most once; an unquoted SFEN arrives as several arguments)
// and --moves M1 M2 ... (USI moves, may be given again to add more).
struct CPositionArgs {
    std::string m_Sfen;
    bool m_bHaveSfen = false;
    std::vector<std::string> m_Moves;
};

// Takes --sfen or --moves at args[i] (advancing i). False when args[i] is neither; `bad` is set when
// it is --sfen given twice or without a value.
bool TakePositionOption(const std::vector<std::string>& args, size_t& i, CPositionArgs& out, bool& bad);

// The SFEN's position, or the even-game start without one. False after the reader's one error line.
bool SetUpStart(const CPositionArgs& args, CBoard& board);

// Plays USI moves in turn, committing each. False at the first that is not legal, with a message on
// stderr; `played`, when given, receives the moves made.
bool PlayUsiMoves(CBoard& board, const std::vector<std::string>& texts, std::vector<CSST>* played = nullptr);

// The start position and then the moves: SetUpStart and PlayUsiMoves.
bool SetUpPosition(const CPositionArgs& args, CBoard& board, std::vector<CSST>* played = nullptr);

// The program's "\r\n" texts as terminal lines.
std::string WithoutCarriageReturns(const std::string& text);

}  // namespace marovan::cli
