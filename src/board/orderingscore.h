#pragma once
// The move ordering score (指し手の評価): a sum of small named terms of shogi knowledge written into
// m_nScore. It decides the order of a phase, which moves the cut threshold removes and, through the
// deduct-point rule, what a move costs in depth.
#include <string>

#include "board/board.h"

namespace marovan {

struct CForm;
struct CNodeAnalysis;
class CHistoryTable;

// What the score of one move may draw on; every pointer may be null.
struct COrderingInput {
    const CSST* m_pLastSST = nullptr;    // the move that led to this node
    const CSST* m_pThreatSST = nullptr;  // the opponent's threat move found by a pass
    const CForm* m_pForm = nullptr;      // the mover's strategy form
    // Its threat flags count as given; the rest only once its computed flag is set.
    const CNodeAnalysis* m_pAnalysis = nullptr;
    std::string* m_pText = nullptr;  // breakdown of the terms, for the candidate list
    const CHistoryTable* m_pHistory = nullptr;
    int m_nHistoryCount = 1;  // updates of the history at this ply, at least 1
    int m_nPly = 0;
};

// The score stays clear of the records' marks (32767 no score, -30001 a dropped duplicate).
inline constexpr int kOrderingScoreLimit = 30000;

// Writes the ordering score of `move` (a pass or another special record gets 0 and no breakdown).
// With a text, appends the breakdown of the terms. Reads the board only.
void SetOrderingScore(CSST& move, CBoard& board, const COrderingInput& input);

}  // namespace marovan
