#pragma once
// The CSA record format, statement by statement.
#include <string>
#include <string_view>

#include "records/record.h"

namespace marovan {

// The whole record as CSA.
std::string WriteCsa(const CGameRecord& rec);
// Reads a CSA text. On success `rec` holds the record; on failure `rec` is left as it was. Problems
// are reported to the output channel.
bool ReadCsa(std::string_view text, CGameRecord& rec);
// Some line begins with "+" and the text reads.
bool RecogniseCsa(std::string_view text);

// The CSA position lines of a board: "P1".."P9", hands as "P+"/"P-" lines when not empty, and the side.
std::string CsaPositionText(const CBoard& board);

}  // namespace marovan
