#pragma once
// Bytes from a serial line assembled into lines: "\r" is skipped, "\n" ends a line. A line that grows
// past kMaxLine bytes is dropped: it is reported once, when it passes the bound, and the rest of it up
// to its "\n" is skipped, so a peer that sends no line end cannot make us hold an ever-growing line.
#include <cstddef>
#include <string>

namespace marovan {

class CSerialLineAssembler {
public:
    static constexpr size_t kMaxLine = 1024;
    enum class Result { kNone, kLine, kDropped };

    // Takes one byte. kLine: Line() holds a complete line. kDropped: the line being read passed
    // kMaxLine and is dropped.
    Result Add(char c);
    const std::string& Line() const { return m_Line; }
    void Reset();

private:
    std::string m_Line;
    std::string m_Pending;
    bool m_bSkipping = false;  // inside a dropped line, up to its "\n"
};

}  // namespace marovan
