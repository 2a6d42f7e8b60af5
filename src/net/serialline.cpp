/*
 * Bytes are fed one at a time into m_Pending, which is swapped into m_Line at each newline; once
 * m_Pending reaches kMaxLine, the assembler skips bytes until the next newline.
 */
#include "net/serialline.h"

namespace marovan {

CSerialLineAssembler::Result CSerialLineAssembler::Add(char c) {
    if (c == '\r') return Result::kNone;
    if (c == '\n') {
        const bool skipped = m_bSkipping;
        m_bSkipping = false;
        if (skipped) return Result::kNone;
        // Swapping and then clearing leaves the previous line's storage in m_Pending to be reused.
        m_Line.swap(m_Pending);
        m_Pending.clear();
        return Result::kLine;
    }
    if (m_bSkipping) return Result::kNone;
    if (m_Pending.size() < kMaxLine) {
        m_Pending.push_back(c);
        return Result::kNone;
    }
    m_bSkipping = true;
    m_Pending.clear();
    return Result::kDropped;
}

void CSerialLineAssembler::Reset() {
    m_Line.clear();
    m_Pending.clear();
    m_bSkipping = false;
}

}  // namespace marovan
