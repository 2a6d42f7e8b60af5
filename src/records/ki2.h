#pragma once
// The KI2 record format: moves as printed records write them (▲７六歩 △同　銀左), no times.
#include <string>
#include <string_view>

#include "records/record.h"

namespace marovan {

// The whole record as KI2, with or without its comments.
std::string WriteKi2(const CGameRecord& rec, bool withComments);
// Reads a KI2 text. On success `rec` holds the main line with all times 0; on failure `rec` is left
// as it was. Problems are reported to the output channel.
bool ReadKi2(std::string_view text, CGameRecord& rec);
// Some line begins with "▲", "△" or "▽" and the text reads.
bool RecogniseKi2(std::string_view text);

// Reads one KI2 move ("▲７六歩", "△同　銀左", "▲２二角成") of the side to move from `pos`, which is
// advanced past it. A game-end word ("投了") gives that record. False when the text is not a move of
// this position.
bool ReadKi2Move(std::string_view text, size_t& pos, CBoard& board, const CSST* previous, CSST& move);

}  // namespace marovan
