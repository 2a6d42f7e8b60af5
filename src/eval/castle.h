#pragma once
// The castle terms of the evaluation: how far a side has built its strategy form's castle, and the
// attacks on the opponent's castle.
#include <cstdint>

#include "board/form.h"

namespace marovan {

class CBoard;
class CShogiParamManager;
struct CBlend;

// Castle score of `form` for `side` on the board: the weights of the side's pieces on their squares,
// x 256 / total weight, so 256 when the marked pieces all stand on their squares. 0 for a form
// without marked squares.
int CastleScore(const CForm& form, const CBoard& board, int side);

// 相手玉の囲いに対応した攻め: both sides' attacks against the other's castle, from the forms (either
// may be null), their castle scores and the blend weights; already blended. For int64_t and for
// CLinearValue (linearform.h).
template <class V = int64_t>
V CastleAttack(const CBoard& board, const CShogiParamManager& param, const CForm* form0, const CForm* form1,
               int score0, int score1, const CBlend& blend);

}  // namespace marovan
