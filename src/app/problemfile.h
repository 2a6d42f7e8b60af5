#pragma once
// The measurement's problem files ("Analysis00_pat.txt" and on): problems of a kind (<TYPE> NORMAL
// or TSUME, kept until changed), each with its number (<NO>), its accepted answers (<BEST>, internal
// move texts separated by ",") and its position as a board diagram between <BOARD> and </BOARD>.
// Lines beginning with "#" are comments.
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"

namespace marovan {

struct CProblem {
    bool m_bTsume = false;
    std::string m_No;                    // trailing blanks removed
    std::string m_BestText;              // the <BEST> line as written, trailing blanks removed
    std::vector<std::string> m_Answers;  // each answer with the blanks around it removed
    std::string m_Diagram;               // the lines between <BOARD> and </BOARD>
};

enum class ProblemRead { kProblem, kEnd };

class CProblemReader {
public:
    static constexpr size_t kMaxLine = 2047;  // longer lines are cut here

    explicit CProblemReader(std::string text) : m_Text(std::move(text)) {}
    // The next problem (ended by </BOARD>), or kEnd when the text holds no more.
    ProblemRead Next(CProblem& out);

private:
    bool NextLine(std::string_view& line);

    std::string m_Text;
    size_t m_nPos = 0;
    bool m_bTsume = false;
};

// Whether `move` (internal text, trailing blanks ignored) is one of the problem's answers.
bool IsAcceptedAnswer(const CProblem& problem, std::string_view move);

// One problem as the reader reads it.
std::string ProblemText(const std::string& no, const std::vector<std::string>& answers, const CBoard& board,
                        bool tsume);

}  // namespace marovan
