/*
 * Reads one line character by character from the stream buffer and stores at most `limit` bytes of
 * it; a longer line is still read to its newline and then reported as too long.
 */
#include "usi/usiinput.h"

namespace marovan {

UsiLineRead ReadUsiLine(std::istream& in, std::string& line, size_t limit) {
    line.clear();
    bool tooLong = false;
    std::streambuf* buffer = in.rdbuf();
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            if (tooLong) return UsiLineRead::kTooLong;
            return line.empty() ? UsiLineRead::kEnd : UsiLineRead::kLine;
        }
        if (c == '\n') return tooLong ? UsiLineRead::kTooLong : UsiLineRead::kLine;
        if (tooLong) continue;
        if (line.size() >= limit) {
            tooLong = true;
            line.clear();
            // The partial line's storage is freed at once, since the rest of this line is only
            // skipped.
            line.shrink_to_fit();
            continue;
        }
        line += static_cast<char>(c);
    }
}

}  // namespace marovan
