// Castle scores of the strategy forms, and the castle attack term (not scored yet: 0).
#include "eval/castle.h"

#include "board/board.h"
#include "eval/blend.h"

namespace marovan {

int CastleScore(const CForm& form, const CBoard& board, int side) {
    // A form without marked squares has no complete state to measure against.
    if (form.m_nTotalWeight <= 0) return 0;
    int64_t sum = 0;
    for (int id = 0; id < board.m_nKomaNum; ++id) {
        const CKoma& k = board.m_Koma[id];
        if (k.m_nOwner == side && k.OnBoard()) sum += form.m_nWeight[side][k.m_nKind][k.m_nPos];
    }
    return static_cast<int>(sum * 256 / form.m_nTotalWeight);
}

int64_t CastleAttack(const CBoard&, const CShogiParamManager&, const CForm*, const CForm*, int, int,
                     const CBlend&) {
    return 0;
}

}  // namespace marovan
