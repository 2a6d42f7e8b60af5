// Castle scores of the strategy forms, and the attacks against the opponent's castle.
#include "eval/castle.h"

#include <algorithm>

#include "board/board.h"
#include "eval/blend.h"
#include "eval/linearform.h"
#include "eval/param.h"

namespace marovan {

// Sums the form's weight for each on-board piece of `side`, looked up by kind and square with
// promotion ignored. The sum is scaled to 256, so pieces worth half the total weight score 128.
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

namespace {

enum CastleGroup { kYagura = 0, kMino = 1, kAnaguma = 2, kFunagakoi = 3 };

// The square of file x, rank y as side `a` sees it (point mirror for 後手).
int Seen(int a, int x, int y) { return a == 0 ? SquareIndex(x, y) : SquareIndex(10 - x, 10 - y); }

// Own-view rank row of a square for side `a` (0 = the far rank).
int SeenRow(int a, int square) { return a == 0 ? RankRow(square) : 8 - RankRow(square); }

// Matches only owner and base kind, so a promoted piece of that kind also counts.
bool Holds(const CBoard& b, int square, int owner, int kind) {
    const uint8_t code = b.m_BoardInfo[square];
    return b.m_Board[square] != kEmpty && CodeOwner(code) == owner && CodeKind(code) == kind;
}

// A's rooks (promoted or not) on own-view rows up to `lastRow`.
int RooksOnFarRows(const CBoard& b, int a, int lastRow) {
    int n = 0;
    for (int id = 0; id < b.m_nKomaNum; ++id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_nKind == kRook && k.m_nOwner == a && k.OnBoard() && SeenRow(a, k.m_nPos) <= lastRow) ++n;
    }
    return n;
}

}  // namespace

// For each side a, adds the attack terms against the opponent's castle form, positive for side 0
// and negative for side 1. The total is divided by 128 to undo the blend weights. A side is
// skipped when the opponent has no form or its king is absent or in hand.
template <class V>
V CastleAttack(const CBoard& b, const CShogiParamManager& param, const CForm* form0, const CForm* form1,
               int score0, int score1, const CBlend& blend) {
    using namespace param;
    using R = CParamRead<V>;
    const CForm* forms[2] = {form0, form1};
    const int scores[2] = {score0, score1};
    const auto& phases = param.Phases();
    V sum = 0;
    for (int a = 0; a < 2; ++a) {
        const int e = a ^ 1;
        const CForm* enemy = forms[e];
        const CKoma* king = b.King(e);
        if (enemy == nullptr || king == nullptr || !king->OnBoard()) continue;
        // Negative cells can push a score below 0; the tables have rows 0..7 only.
        const int m = std::clamp(scores[e] / 32, 0, 7);
        // Each pattern is worth `count` times its base value plus its value for this castle-score
        // row.
        auto pattern = [&](int k, int count) -> V {
            return count * (R::Phase(blend, phases, kKakoiAttack, k) +
                            R::Phase(blend, phases, kKakoiAttackScore, m, k));
        };
        V own = 0;
        // A form of any other group adds nothing.
        switch (enemy->m_nGroupID) {
            case kMino:
                own += pattern(0, RooksOnFarRows(b, a, 0));
                // Counts 1 when that square lacks an enemy gold.
                own += pattern(1, Holds(b, Seen(a, 6, 1), e, kGold) ? 0 : 1);
                own += pattern(2, Holds(b, Seen(a, 8, 5), a, kPawn) ? 1 : 0);
                break;
            case kYagura: {
                own += pattern(3, RooksOnFarRows(b, a, 1));
                own += pattern(4, Holds(b, Seen(a, 3, 2), e, kGold) ? 0 : 1);
                own += pattern(5, Holds(b, Seen(a, 6, 1), a, kBishop) ? 1 : 0);
                const int s41 = Seen(a, 4, 1);
                // A bishop of side a on that square counts only when it is promoted.
                own += pattern(6, Holds(b, s41, a, kBishop) && CodeNari(b.m_BoardInfo[s41]) ? 1 : 0);
                // The number of attacks by side a on that square, capped at 6, becomes table index
                // 0..5, so 8 attackers use index 5.
                const int n = b.m_pKiki[a][Seen(a, 3, 1)];
                if (n > 0) {
                    const int i = std::min(n, 6) - 1;
                    own +=
                        R::Phase(blend, phases, kYagura31, i) + R::Phase(blend, phases, kYagura31Score, m, i);
                }
                break;
            }
            case kAnaguma:
                own += pattern(7, RooksOnFarRows(b, a, 0));
                break;
            case kFunagakoi:
                own += pattern(8, RooksOnFarRows(b, a, 0));
                break;
            default:
                break;
        }
        if (a == 0) {
            sum += own;
        } else {
            sum -= own;
        }
    }
    return sum / 128;
}

// The file provides exactly two instantiations: int64_t and CLinearValue.
template int64_t CastleAttack<int64_t>(const CBoard&, const CShogiParamManager&, const CForm*, const CForm*,
                                       int, int, const CBlend&);
template CLinearValue CastleAttack<CLinearValue>(const CBoard&, const CShogiParamManager&, const CForm*,
                                                 const CForm*, int, int, const CBlend&);

}  // namespace marovan
