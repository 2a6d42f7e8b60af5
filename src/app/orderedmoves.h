#pragma once
// The root's moves in the order the search's generator hands them out, for the tools that measure
// how well that order predicts the moves of game records.
#include "board/board.h"
#include "board/sst.h"
#include "eval/formlist.h"

namespace marovan {

class INodeKnowledge;

// The form the engine would choose for `side` wanting "全戦型" (from its start random state), or null.
const CForm* AnyForm(const CBoard& board, int side, const CFormList& forms);

// Scores `moves` of the side to move as the search's generator does (the node analysis made with
// the other side's form, the ordering score with the mover's; forms are chosen only once a move has
// been made) and sorts them, best first. `last` is the move that led here, or null.
void ScoreAndSortMoves(CBoard& board, const CSST* last, const CFormList& forms,
                       const INodeKnowledge& knowledge, CSSTBase& moves);

}  // namespace marovan
