/*
 * Splits a UTF-8 record text into lines for the record readers. Next scans from a given position
 * and is shared by ReadLine and PeekLine. ReadLine advances the reader and remembers where the
 * returned line starts; PeekLine scans a copy of the position. After a too-long line, ReadLine
 * stays false for the rest of the text. LineNumber recounts line ends up to the remembered start
 * on each call.
 */
#include "records/recordline.h"

#include "platform/output.h"
#include "platform/text.h"

namespace marovan {

bool CRecordLineReader::Next(size_t& pos, std::string_view& line, bool& tooLong) const {
    tooLong = false;
    while (true) {
        // Blank lines vanish.
        while (pos < m_text.size() && (m_text[pos] == '\r' || m_text[pos] == '\n')) ++pos;
        if (pos >= m_text.size()) return false;
        size_t end = m_text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = m_text.size();
        const std::string_view raw = m_text.substr(pos, end - pos);
        // pos is left on the line end, which the next call skips along with any blank lines.
        pos = end;
        // UTF-8 is never shorter than its CP932 width, so only long lines need measuring.
        if (raw.size() > static_cast<size_t>(kMaxLineWidth) && cp932Width(raw) > kMaxLineWidth) {
            tooLong = true;
            return false;
        }
        // raw is never empty here, because line-end bytes were skipped and end lies past pos, so
        // raw[0] is in range.
        if (m_bSkipHash && raw[0] == '#') continue;
        line = raw;
        return true;
    }
}

bool CRecordLineReader::ReadLine(std::string_view& line) {
    if (m_bTooLong) return false;
    bool tooLong = false;
    const bool ok = Next(m_nPos, line, tooLong);
    // The line is a view into m_text, so the pointer difference is its offset.
    if (ok) m_nLineStart = static_cast<size_t>(line.data() - m_text.data());
    if (tooLong) {
        m_bTooLong = true;
        OutputError("長すぎる行が存在する\r\n");
    }
    return ok;
}

bool CRecordLineReader::PeekLine(std::string_view& line) const {
    size_t pos = m_nPos;
    bool tooLong = false;
    return Next(pos, line, tooLong);
}

int CRecordLineReader::LineNumber() const {
    int n = 1;
    for (size_t i = 0; i < m_nLineStart; ++i) {
        if (m_text[i] == '\n' || (m_text[i] == '\r' && (i + 1 >= m_text.size() || m_text[i + 1] != '\n')))
            ++n;
    }
    return n;
}

}  // namespace marovan
