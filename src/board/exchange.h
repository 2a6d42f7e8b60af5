#pragma once
// Static exchange evaluation (駒交換): what a sequence of captures on one square wins, counting the
// pieces a capturer uncovers when it leaves its square and promotions on the way.
// Every result is from side 0's point of view: positive is good for side 0.
#include "board/board.h"

namespace marovan {

// On-board value plus the value of the first piece of the kind in hand:
// pawn 12, tokin 32, lance 30, knight 38, silver 50, gold 62, bishop 94, horse 114, rook 102,
// dragon 122, king 140.
int ExchangeValue(int nari, int kind);
inline int ExchangeValue(const CKoma& koma) { return ExchangeValue(koma.m_bNari, koma.m_nKind); }
// Promoted minus unpromoted on-board value of a kind (0 for king and gold).
int PromotionGain(int kind);

// What a piece leaving its square hands to an opponent slider.
struct CUncoverPenalty {
    int m_nValue = 0;     // 0: nothing exposed
    int m_nConcern = -1;  // KomaID of the opponent slider that profits, -1 none
};

// Penalty for moving piece `id` from its square to `to`; `nariAfter` says it promotes on the way.
CUncoverPenalty UncoverPenalty(const CBoard& board, int id, int to, bool nariAfter);

// Whether piece `id`, as (side, kind, nari) standing on `sq`, would attack `other`. Slides pass over
// empty squares and over the piece's own old square.
bool SupportTest(const CBoard& board, int id, int side, int kind, int sq, bool nari, int other);

// One side's capturers of a square, cheapest first.
struct CExchangeAttacker {
    uint8_t m_nID = 0;
    int m_nKey = 0;  // penalty + exchange value (half for a king) + 10000 when backed
    int m_nPenalty = 0;
    int m_nConcern = -1;  // the piece the penalty concerns
};
struct CAttackerList {
    int m_nNum = 0;
    CExchangeAttacker m_List[kMaxPieces];
};

// Both sides' attacker lists of `sq` (direct and backed), leaving out piece `exclude` (-1: none),
// each sorted by ascending key.
void BuildAttackerLists(const CBoard& board, int sq, CAttackerList lists[2], int exclude = -1);

// Exchange on square `sq` with `side` capturing first; 0 when that side has no attacker there or the
// square holds no piece of the other side.
int ExchangeAt(const CBoard& board, int sq, int side);

// Exchange that a move starts: what it captures, what its departure exposes and the recaptures on its
// destination. 0 for anything but an ordinary move.
int ExchangeOfMove(const CBoard& board, const CSST& move);

// The best capture available to `side`: the exchange value (0 when none) and, through `target`, the
// KomaID it takes (-1 when none). Kept in the board's best-capture cache until the next move or undo.
int BestCapture(CBoard& board, int side, int* target = nullptr);

// Whether the side to move has a capture that wins material at once.
bool CaptureWinsMaterial(CBoard& board);

}  // namespace marovan
