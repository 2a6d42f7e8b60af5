#pragma once
// The KIF record format: writer, reader, recogniser, and the reader of the web-service variant that
// shares the KIF move grammar. Texts are UTF-8 with "\r\n" line ends; files are encoded elsewhere.
#include <string>
#include <string_view>

#include "records/record.h"

namespace marovan {

// The whole record as KIF.
std::string WriteKif(const CGameRecord& rec);
// Reads a KIF text. On success `rec` holds the main line (variations are skipped); on failure `rec`
// is left as it was. Problems are reported to the output channel.
bool ReadKif(std::string_view text, CGameRecord& rec);
// A line beginning with "手数--" and a text that reads.
bool RecogniseKif(std::string_view text);

// The move of a KIF move line ("   5 ７七角成(22)   ( 0:03/)"): a game-end record, or a move legal on
// `work` (previous: the move before, for 同). The time is not read. False when it is neither.
bool ReadKifMoveText(std::string_view line, CBoard& work, const CSST* previous, CSST& move);

// The web-service variant ("▲７六歩(77)" lines and the two name lines).
bool ReadWebRecord(std::string_view text, CGameRecord& rec);
bool RecogniseWebRecord(std::string_view text);

}  // namespace marovan
