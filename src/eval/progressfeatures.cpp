/*
 * Copies the raw progress quantities of a position into the 13-value feature array, with the
 * advances in rook, bishop, gold, silver, knight, lance, pawn order and the target flag as 0 or 1.
 */
#include "eval/progressfeatures.h"

#include "board/progress.h"

namespace marovan {

CProgressFeatures ProgressFeatures(CBoard& board) {
    const CProgressRaw raw = ProgressRaw(board);
    return {raw.m_nTesuu,
            raw.m_nMaterial,
            raw.m_nHand,
            raw.m_nAdvance[kRook],
            raw.m_nAdvance[kBishop],
            raw.m_nAdvance[kGold],
            raw.m_nAdvance[kSilver],
            raw.m_nAdvance[kKnight],
            raw.m_nAdvance[kLance],
            raw.m_nAdvance[kPawn],
            raw.m_bTargetOnBoard ? 1 : 0,
            raw.m_nAttacked,
            raw.m_nContested};
}

}  // namespace marovan
