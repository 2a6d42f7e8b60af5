// The measurement's problem files (Analysis00_pat.txt ...).
#include <memory>
#include <string>

#include "app/problemfile.h"
#include "board/positiontext.h"
#include "fuzz/fuzztargets.h"
#include "platform/text.h"

namespace marovan::fuzz {

// Each problem the reader yields is checked until the first result other than kProblem. The number
// must be one line. A problem whose diagram reads as a board is written with ProblemText and read
// again, and it must come back as one problem with the same number, answers and kind. A problem
// whose diagram does not read is skipped.
void FuzzProblems(std::string_view bytes) {
    std::string text;
    if (!DecodeText(bytes, text, "Analysis00_pat.txt")) return;
    CProblemReader reader(text);
    CProblem problem;
    auto board = std::make_unique<CBoard>();
    auto again = std::make_unique<CBoard>();
    while (reader.Next(problem) == ProblemRead::kProblem) {
        Require(problem.m_No.find('\n') == std::string::npos, "a number is one line");
        if (!BoardInit(*board, problem.m_Diagram)) continue;
        // What the writer makes of a problem reads back as the same problem.
        CProblemReader written(ProblemText(problem.m_No, problem.m_Answers, *board, problem.m_bTsume));
        CProblem back;
        Require(written.Next(back) == ProblemRead::kProblem, "a written problem reads back");
        Require(back.m_No == problem.m_No && back.m_Answers == problem.m_Answers &&
                    back.m_bTsume == problem.m_bTsume,
                "number, answers and kind read back");
        // The two positions compare by hash, pieces in hand and side to move.
        Require(BoardInit(*again, back.m_Diagram) && again->m_nHash == board->m_nHash &&
                    again->m_nMochigomaPack == board->m_nMochigomaPack && again->m_nSide == board->m_nSide,
                "the position reads back");
    }
}

}  // namespace marovan::fuzz
