#pragma once
// The texts that show the engine's answer to a single question (次の一手回答, 詰め将棋回答, the test
// searches) and its progress while it thinks: a person reads them in the status bar and the comment
// box, not only in the output window.
#include <string>

#include "board/board.h"
#include "search/searchlimits.h"
#include "search/searchresult.h"

namespace marovan {

struct CAnswerText {
    std::string m_Short;  // one line for the status bar
    std::string m_Full;   // the same with the reading line, for the comment box
};

// The answer of a finished search on `root` (the position asked about).
CAnswerText AnswerText(const CSearchResult& result, SearchOutcome outcome, const CBoard& root,
                       RequestKind kind);
// The live status of a running search: depth, best move so far, score, nodes.
std::string ThinkingText(const CSearchStatus& status);
// The word for a score seen from the side that moved: 互角, 優勢, 勝勢, 勝ち and their opposites.
const char* AssessmentWord(int value);

}  // namespace marovan
