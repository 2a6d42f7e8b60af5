/*
 * Reads and writes the problem text format. CProblemReader walks the text line by line with its
 * own cursor and collects tags into a CProblem until a </BOARD> line ends it, while the <TYPE>
 * setting persists in the reader across problems. ProblemText writes one problem back with the
 * same tags and CRLF line ends, and IsAcceptedAnswer compares a move's text with the split
 * answers.
 */
#include "app/problemfile.h"

#include "board/positiontext.h"
#include "records/recordcommon.h"

namespace marovan {

namespace {

// Strips `tag` from the front of `line` only on a match, so the caller reads the rest as the tag's
// value.
bool TakeTag(std::string_view& line, std::string_view tag) {
    if (!line.starts_with(tag)) return false;
    line.remove_prefix(tag.size());
    return true;
}

// Splits on commas, trims each piece and drops empty ones, so "a, ,b" gives the two answers "a"
// and "b".
std::vector<std::string> SplitAnswers(std::string_view text) {
    std::vector<std::string> answers;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view answer = records::Trim(text.substr(0, comma));
        if (!answer.empty()) answers.emplace_back(answer);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return answers;
}

}  // namespace

// Returns the next line without its \n or a trailing \r, cut to kMaxLine characters; the cursor
// steps past the newline, so a text ending in \n yields no empty last line.
bool CProblemReader::NextLine(std::string_view& line) {
    if (m_nPos >= m_Text.size()) return false;
    size_t end = m_Text.find('\n', m_nPos);
    if (end == std::string::npos) end = m_Text.size();
    line = std::string_view(m_Text).substr(m_nPos, end - m_nPos);
    m_nPos = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() > kMaxLine) line = line.substr(0, kMaxLine);
    return true;
}

ProblemRead CProblemReader::Next(CProblem& out) {
    // Reset first so fields of the previous problem never carry over; the tsume kind lives in the
    // reader instead.
    out = CProblem();
    bool inBoard = false;
    std::string_view line;
    while (NextLine(line)) {
        // A "#" line is skipped even inside a board diagram.
        if (line.starts_with('#')) continue;
        if (inBoard) {
            if (line.starts_with("</BOARD>")) {
                out.m_bTsume = m_bTsume;
                return ProblemRead::kProblem;
            }
            // Diagram lines are rejoined with CRLF whatever line ends the text used.
            out.m_Diagram.append(line).append("\r\n");
        } else if (TakeTag(line, "<TYPE>")) {
            const std::string_view type = records::Trim(line);
            if (type == "TSUME") m_bTsume = true;
            if (type == "NORMAL") m_bTsume = false;
        } else if (TakeTag(line, "<NO>")) {
            out.m_No = records::TrimRight(line);
        } else if (TakeTag(line, "<BEST>")) {
            out.m_BestText = records::TrimRight(line);
            out.m_Answers = SplitAnswers(out.m_BestText);
        } else if (line.starts_with("<BOARD>")) {
            inBoard = true;
            out.m_Diagram.clear();
        } else if (line.starts_with("</BOARD>")) {
            // A problem without its diagram: the diagram reader refuses the empty text.
            out.m_bTsume = m_bTsume;
            return ProblemRead::kProblem;
        }
    }
    // Reaching the end inside an unfinished diagram also gives kEnd, dropping that problem.
    return ProblemRead::kEnd;
}

bool IsAcceptedAnswer(const CProblem& problem, std::string_view move) {
    // The move is trimmed as each answer was, then compared exactly.
    const std::string_view played = records::Trim(move);
    for (const std::string& answer : problem.m_Answers) {
        if (answer == played) return true;
    }
    return false;
}

std::string ProblemText(const std::string& no, const std::vector<std::string>& answers, const CBoard& board,
                        bool tsume) {
    std::string text = tsume ? "<TYPE>TSUME\r\n" : "<TYPE>NORMAL\r\n";
    text += "<NO>" + no + "\r\n";
    if (!answers.empty()) {
        text += "<BEST>";
        for (size_t i = 0; i < answers.size(); ++i) {
            if (i > 0) text += ", ";
            text += answers[i];
        }
        text += "\r\n";
    }
    text += "<BOARD>\r\n" + GetBoardDiagram(board, false) + "</BOARD>\r\n\r\n";
    return text;
}

}  // namespace marovan
