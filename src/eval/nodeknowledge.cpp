/*
 * Answers the move generator's node questions from the evaluation: king safety adds two own-view
 * features, and castle scores come from the castle module.
 */
#include "eval/nodeknowledge.h"

#include "eval/castle.h"
#include "eval/features.h"

namespace marovan {

int CEvalNodeKnowledge::KingSafety(const CBoard& board, int side) const {
    return KingDefenceOwnView(board, m_Param, side) + KingBoxOwnView(board, m_Param, side);
}

int CEvalNodeKnowledge::CastleScore(const CForm& form, const CBoard& board, int side) const {
    return marovan::CastleScore(form, board, side);
}

}  // namespace marovan
