#pragma once
// The program's single diagnostic channel. Every subsystem, on any thread, writes its lines here;
// the desktop window, the log file and the command-line programs' standard error are sinks behind it.
#include <cstdint>
#include <string_view>

namespace marovan {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    constexpr bool operator==(const Rgb&) const = default;
};

namespace colour {
inline constexpr Rgb kBlack{0, 0, 0};        // ordinary lines
inline constexpr Rgb kDarkRed{128, 0, 0};    // errors and protocol violations
inline constexpr Rgb kNavy{0, 0, 128};       // search start and finish traces
inline constexpr Rgb kTeal{0, 128, 128};     // lifecycle markers, received network lines
inline constexpr Rgb kDarkGreen{0, 100, 0};  // prediction hits, summaries
inline constexpr Rgb kPurple{128, 0, 128};   // sent network lines, own chat lines
inline constexpr Rgb kOlive{80, 80, 0};      // external-library replies, chat time stamps
}  // namespace colour

// Writes one text (UTF-8, carrying its own "\r\n" line ends) to the output channel.
void Output(std::string_view text, Rgb colour = colour::kBlack, int level = 0);
// An error line: dark red, level 0.
inline void OutputError(std::string_view text) { Output(text, colour::kDarkRed, 0); }
// An error framed by two lines of stars, so that it stands out in a long log.
void OutputStarredError(std::string_view text);

}  // namespace marovan
