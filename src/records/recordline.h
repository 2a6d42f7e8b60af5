#pragma once
// The line reader shared by the record readers: one line at a time, blank lines and "#" lines
// skipped, lines longer than a record line refused.
#include <cstddef>
#include <string_view>

namespace marovan {

class CRecordLineReader {
public:
    // Longest line accepted, in CP932 bytes.
    static constexpr int kMaxLineWidth = 9999;

    explicit CRecordLineReader(std::string_view text, bool skipHashLines = true)
        : m_text(text), m_bSkipHash(skipHashLines) {}

    // The next line without its line end. False at the end of the text, and when the line is too
    // long: then "長すぎる行が存在する\r\n" has been written and TooLong() is true.
    bool ReadLine(std::string_view& line);
    // The line ReadLine would return next, without moving on (no error line is written).
    bool PeekLine(std::string_view& line) const;

    bool TooLong() const { return m_bTooLong; }
    // 1-based line number (in the text) of the line last returned.
    int LineNumber() const;

private:
    // The next line from `pos` on; false at the end or at a line that is too long.
    bool Next(size_t& pos, std::string_view& line, bool& tooLong) const;

    std::string_view m_text;
    size_t m_nPos = 0;
    size_t m_nLineStart = 0;
    bool m_bSkipHash;
    bool m_bTooLong = false;
};

}  // namespace marovan
