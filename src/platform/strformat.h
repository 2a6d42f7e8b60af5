#pragma once
// printf-style formatting into a std::string, for the program's log and text lines.
#include <string>

namespace marovan {

[[gnu::format(printf, 1, 2)]] std::string Format(const char* fmt, ...);

}  // namespace marovan
