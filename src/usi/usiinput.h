#pragma once
// Lines from the USI front end, bounded as the file readers are: a line that never ends cannot make
// the engine hold it all.
#include <cstddef>
#include <istream>
#include <string>

namespace marovan {

// The longest command: "position sfen ... moves" with a full record of 3000 moves is under 20,000
// bytes; anything past this is no command.
inline constexpr size_t kMaxUsiLine = 65536;

enum class UsiLineRead { kLine, kTooLong, kEnd };

// The next line of `in` without its line end. A line longer than `limit` is read to its end and
// dropped (kTooLong, `line` empty); kEnd when the input is over.
UsiLineRead ReadUsiLine(std::istream& in, std::string& line, size_t limit = kMaxUsiLine);

}  // namespace marovan
