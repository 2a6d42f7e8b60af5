// The board-level generators of the search: moves under the promotion policy, drops under the drop
// rules, and the special sets the phases ask for.
#include "board/form.h"
#include "board/movegen.h"
#include "board/movegen_util.h"

namespace marovan {

namespace {

// The attack count of `side` on `sq`, capped at kKikiListSize: m_pKikiKomaList is read only up to
// that cap, so callers looping over it never index past the stored ids, and attackers beyond the
// cap are not visited.
int AttackerCount(const CBoard& b, int side, int sq) {
    return b.m_pKiki[side][sq] < CBoard::kKikiListSize ? b.m_pKiki[side][sq] : CBoard::kKikiListSize;
}

// A board move of the piece on `from` with the promotion choices of the policy; with inCheck each
// must pass the in-check filter.
void AddPolicyMoves(const CBoard& b, int from, int to, CSSTBase& out, bool inCheck) {
    const CKoma& k = b.m_Koma[b.m_Board[from]];
    // The callback runs once per promotion choice the policy allows, so one from-to pair can yield
    // both a promoted and an unpromoted move, each tested by the filter on its own.
    ForEachPolicyPromotion(k.m_nOwner, k.m_nKind, k.m_bNari, from, to, [&](bool promote) {
        const CSST m = MakeBoardMove(b, from, to, promote);
        if (!inCheck || PassesInCheckFilter(b, m)) out.Add(m);
        return false;
    });
}

// Drops of one kind on one empty square, if the rules let it stand there.
void AddDrop(CBoard& b, int kind, int sq, CSSTBase& out, bool inCheck) {
    // The checks run cheapest first: the drop rules, then the in-check filter, and last
    // IsUchifuzume, which for a pawn makes the drop on the board, looks for evasions and undoes
    // it; that is why the board is taken non-const.
    if (!DropAllowed(b, b.m_nSide, kind, sq)) return;
    const CSST m = MakeDropMove(b, kind, sq);
    if (inCheck && !PassesInCheckFilter(b, m)) return;
    if (kind == kPawn && IsUchifuzume(b, m)) return;
    out.Add(m);
}

// Steps the king to each of the eight neighbours, skipping the border, own pieces and every square
// the opponent attacks, so no king move added walks into an attack the maps record.
void AddKingMoves(const CBoard& b, int id, CSSTBase& out, bool inCheck) {
    const int me = b.m_Koma[id].m_nOwner, opp = me ^ 1;
    const int from = b.m_Koma[id].m_nPos;
    for (int d = 0; d < 8; ++d) {
        const int to = from + DirOffset(d, me);
        const uint8_t c = b.m_Board[to];
        if (c == kOffBoard || b.m_pKiki[opp][to] != 0) continue;
        if (c != kEmpty && CodeOwner(b.m_BoardInfo[to]) == me) continue;
        const CSST m = MakeBoardMove(b, from, to, false);
        if (!inCheck || PassesInCheckFilter(b, m)) out.Add(m);
    }
}

// Calls f(to) for every square the piece on the board could move to (empty or enemy).
template <typename F>
void ForEachDestination(const CBoard& b, int id, F&& f) {
    // Each direction of the piece's move class is walked from its square; a kDirList row ends at a
    // negative entry. Example: on a line with three empty squares and then an enemy piece, a
    // slider calls f four times; with a friendly piece in that fourth square, three times.
    const CKoma& k = b.m_Koma[id];
    const int me = k.m_nOwner;
    const int cls = MoveClass(k.m_bNari, k.m_nKind);
    for (const int8_t* dp = kDirList[cls]; *dp >= 0; ++dp) {
        const int off = DirOffset(*dp, me);
        // A power of 2 means the piece slides along that direction; any other power allows one
        // step, so the walk ends after the first square.
        const bool slide = kMovePower[cls][*dp] == 2;
        for (int to = k.m_nPos + off;; to += off) {
            const uint8_t c = b.m_Board[to];
            if (c == kOffBoard) break;
            if (c != kEmpty) {
                if (CodeOwner(b.m_BoardInfo[to]) != me) f(to);
                break;
            }
            f(to);
            if (!slide) break;
        }
    }
}

}  // namespace

// Moves of the side to move onto sq, found from sq's attack list instead of walking each piece:
// only attackers whose entry IsDirectEntry accepts make a move. Nothing is added when sq is off
// the board or holds an own piece, and legality is left to the caller.
void GenMovesTo(const CBoard& b, int sq, CSSTBase& out, bool withKing) {
    const int me = b.m_nSide, opp = me ^ 1;
    const uint8_t c = b.m_Board[sq];
    if (c == kOffBoard || (c != kEmpty && CodeOwner(b.m_BoardInfo[sq]) == me)) return;
    const int n = AttackerCount(b, me, sq);
    for (int i = 0; i < n; ++i) {
        const int id = b.m_pKikiKomaList[me][sq][i];
        if (!IsDirectEntry(b.m_pKomaKiki[id][sq])) continue;
        const CKoma& k = b.m_Koma[id];
        if (k.m_nKind == kKing) {
            // The king is added only with withKing, only onto a square the opponent does not
            // attack, and never promoting.
            if (withKing && b.m_pKiki[opp][sq] == 0) out.Add(MakeBoardMove(b, k.m_nPos, sq, false));
            continue;
        }
        AddPolicyMoves(b, k.m_nPos, sq, out, false);
    }
}

// One drop per kind held, tried in kRook..kPawn order; an occupied square yields nothing. AddDrop
// still applies the drop rules and the pawn-drop mate test, but not the in-check filter.
void GenDropsOn(CBoard& b, int sq, CSSTBase& out) {
    if (b.m_Board[sq] != kEmpty) return;
    for (int kind = kRook; kind <= kPawn; ++kind) {
        if (b.m_nMochigomaNum[b.m_nSide][kind] > 0) AddDrop(b, kind, sq, out, false);
    }
}

// Moves of one piece of the side to move; a piece of the other side adds nothing. A piece in hand
// is tried as a drop on every empty square, the king goes through AddKingMoves, and any other
// board piece through ForEachDestination under the promotion policy.
void GenPieceMoves(CBoard& b, int id, CSSTBase& out, bool inCheck) {
    const CKoma& k = b.m_Koma[id];
    if (k.m_nOwner != b.m_nSide) return;
    if (!k.OnBoard()) {
        // kBoardSquares.sq maps the 81 playing squares to the board's own indexes, which include
        // the off-board border.
        for (int i = 0; i < 81; ++i) {
            const int sq = kBoardSquares.sq[i];
            if (b.m_Board[sq] == kEmpty) AddDrop(b, k.m_nKind, sq, out, inCheck);
        }
        return;
    }
    if (k.m_nKind == kKing) {
        AddKingMoves(b, id, out, inCheck);
        return;
    }
    const int from = k.m_nPos;
    ForEachDestination(b, id, [&](int to) { AddPolicyMoves(b, from, to, out, inCheck); });
}

// Board pieces only: no drops and no in-check filter.
void GenAllBoardMoves(CBoard& b, CSSTBase& out) {
    for (int id = 0; id < b.m_nKomaNum; ++id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_nOwner == b.m_nSide && k.OnBoard()) GenPieceMoves(b, id, out, false);
    }
}

void GenAllMoves(CBoard& b, CSSTBase& out, bool inCheck) {
    for (int id = 0; id < b.m_nKomaNum; ++id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_nOwner == b.m_nSide && k.OnBoard()) GenPieceMoves(b, id, out, inCheck);
    }
    // One hand piece stands for its whole kind, since drops take the piece LastHandPiece returns;
    // a negative id means none of that kind is in hand. Looping over every hand piece would add
    // each drop once per copy, e.g. three times with three of a kind in hand.
    for (int kind = kRook; kind <= kPawn; ++kind) {
        const int id = b.LastHandPiece(kind, b.m_nSide);
        if (id >= 0) GenPieceMoves(b, id, out, inCheck);
    }
}

void GenAllDrops(CBoard& b, CSSTBase& out, bool selective, bool inCheck) {
    const int me = b.m_nSide, opp = me ^ 1;
    const int* hand = b.m_nMochigomaNum[me];
    // The OR of the seven counts is zero only when every count is zero, so an empty hand returns
    // at once.
    if (!(hand[kRook] | hand[kBishop] | hand[kGold] | hand[kSilver] | hand[kKnight] | hand[kLance] |
          hand[kPawn])) {
        return;
    }
    for (int kind = kRook; kind <= kPawn; ++kind) {
        if (hand[kind] == 0) continue;
        for (int i = 0; i < 81; ++i) {
            const int sq = kBoardSquares.sq[i];
            if (b.m_Board[sq] != kEmpty) continue;
            // With selective, a square the opponent attacks and the side to move does not is
            // skipped: 1 attack against 0 is skipped, 1 against 1 is still tried.
            if (selective && b.m_pKiki[opp][sq] != 0 && b.m_pKiki[me][sq] == 0) continue;
            AddDrop(b, kind, sq, out, inCheck);
        }
    }
}

// Promoting moves only, for the side to move's unpromoted pieces of a kind that can promote, where
// the source or the destination lies in the side's zone. They are added with promote set,
// bypassing the promotion policy and the in-check filter.
void GenPromotions(const CBoard& b, CSSTBase& out, bool selective) {
    const int me = b.m_nSide, opp = me ^ 1;
    for (int id = 0; id < b.m_nKomaNum; ++id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_nOwner != me || !k.OnBoard() || k.m_bNari || !CanPromote(k.m_nKind)) continue;
        const int from = k.m_nPos;
        const bool fromZone = InZoneOf(me, from);
        ForEachDestination(b, id, [&](int to) {
            if (!fromZone && !InZoneOf(me, to)) return;
            // With selective, a destination the opponent attacks is kept only when the side to
            // move has at least two attacks on it: 2 against 1 is kept, 1 against 1 is skipped.
            if (selective && b.m_pKiki[opp][to] != 0 && b.m_pKiki[me][to] < 2) return;
            out.Add(MakeBoardMove(b, from, to, true));
        });
    }
}

// Drops from which the dropped piece would attack target, found by walking back from target along
// each direction of the unpromoted kind. A negative or off-board target yields nothing; with safe,
// squares the opponent attacks are left out.
void GenAttackingDrops(CBoard& b, int target, CSSTBase& out, bool safe) {
    const int me = b.m_nSide, opp = me ^ 1;
    if (target < 0 || b.m_Board[target] == kOffBoard) return;
    for (int kind = kRook; kind <= kPawn; ++kind) {
        if (b.m_nMochigomaNum[me][kind] == 0) continue;
        const int cls = MoveClass(0, kind);
        for (const int8_t* dp = kDirList[cls]; *dp >= 0; ++dp) {
            // A piece on p attacks target along off when target = p + k * off: walk back from target.
            const int off = DirOffset(*dp, me);
            const bool slide = kMovePower[cls][*dp] == 2;
            // The walk ends at the first square that is not empty, the border included, so a
            // dropped slider is never placed behind a piece on the line.
            for (int p = target - off; b.m_Board[p] == kEmpty; p -= off) {
                if (!safe || b.m_pKiki[opp][p] == 0) AddDrop(b, kind, p, out, false);
                if (!slide) break;
            }
        }
    }
}

// KingSquare gives a negative square when the opponent has no king, and then no drops are made.
void GenCheckDrops(CBoard& b, CSSTBase& out, bool safe) {
    const int oking = KingSquare(b, b.m_nSide ^ 1);
    if (oking >= 0) GenAttackingDrops(b, oking, out, safe);
}

// Candidates for checks, not checks: squares around the opponent king are marked, then every move
// onto a marked square the side to move attacks is generated by GenMovesTo, king moves included.
// GenAllTsumeOute keeps the ones IsOute confirms.
void GenCheckCandidates(const CBoard& b, CSSTBase& out, bool majority) {
    const int me = b.m_nSide, opp = me ^ 1;
    const int oking = KingSquare(b, opp);
    if (oking < 0) return;
    // Indexed by the board's own square index, border cells included.
    bool mark[256] = {};
    // Lines (the neighbours are their first squares), up to and including a first enemy piece.
    for (int d = 0; d < 8; ++d) {
        const int off = kDirOffset[d];
        for (int t = oking + off; b.m_Board[t] != kOffBoard; t += off) {
            if (b.m_Board[t] != kEmpty) {
                // An opponent piece ending a line is marked as a capture square; an own piece ends
                // the line unmarked.
                if (CodeOwner(b.m_BoardInfo[t]) == opp) mark[t] = true;
                break;
            }
            mark[t] = true;
        }
    }
    for (int d = 8; d <= 9; ++d) {
        // The squares one step of the side to move's directions 8 and 9 back from the king, when
        // on the board.
        const int t = oking - DirOffset(d, me);
        if (b.m_Board[t] != kOffBoard) mark[t] = true;
    }
    for (int i = 0; i < 81; ++i) {
        const int sq = kBoardSquares.sq[i];
        if (!mark[sq] || b.m_pKiki[me][sq] == 0) continue;
        // With majority, a square needs more attacks of the side to move than of the opponent: 3
        // against 2 is kept, 2 against 2 is skipped.
        if (majority && b.m_pKiki[me][sq] <= b.m_pKiki[opp][sq]) continue;
        GenMovesTo(b, sq, out, true);
    }
}

// On each of the eight lines from the opponent king, looks for an own piece t with another own
// piece s behind it that slides toward the king; every move of t is then generated, since moving t
// may open the line. Moves that keep t on the line are left for IsOute to reject.
void GenDiscoveredCheckCandidates(CBoard& b, CSSTBase& out) {
    const int me = b.m_nSide;
    const int oking = KingSquare(b, me ^ 1);
    if (oking < 0) return;
    for (int d = 0; d < 8; ++d) {
        const int off = kDirOffset[d];
        int t = oking + off;
        while (b.m_Board[t] == kEmpty) t += off;
        if (b.m_Board[t] == kOffBoard || CodeOwner(b.m_BoardInfo[t]) != me) continue;
        int s = t + off;
        while (b.m_Board[s] == kEmpty) s += off;
        if (b.m_Board[s] == kOffBoard || CodeOwner(b.m_BoardInfo[s]) != me) continue;
        // The piece behind must slide toward the king: direction -off for its owner.
        const int cls = MoveClass(CodeNari(b.m_BoardInfo[s]), CodeKind(b.m_BoardInfo[s]));
        bool slides = false;
        for (int dd = 0; dd < 8; ++dd) {
            if (DirOffset(dd, me) == -off && kMovePower[cls][dd] == 2) slides = true;
        }
        // m_Board holds the id of the piece on a square, which GenPieceMoves takes as its id.
        if (slides) GenPieceMoves(b, b.m_Board[t], out, false);
    }
}

// For each king, gold or unpromoted silver of the side to move within its own four ranks, adds at
// most one step: the neighbour, not attacked and not holding an own piece, whose form-table weight
// beats the current square's. Without a table nothing is added.
void GenPositionTableMoves(const CBoard& b, const CForm* form, CSSTBase& out) {
    if (form == nullptr) return;
    const int me = b.m_nSide, opp = me ^ 1;
    for (int id = 0; id < b.m_nKomaNum; ++id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_nOwner != me || !k.OnBoard()) continue;
        if (!(k.m_nKind == kKing || k.m_nKind == kGold || (k.m_nKind == kSilver && !k.m_bNari))) continue;
        const int from = k.m_nPos;
        if (FarRowOf(me, from) < 5) continue;  // only in the side's own four ranks
        const int16_t* w = form->m_nWeight[me][k.m_nKind];
        // Starting from the current square's weight means only a strict gain counts, and on equal
        // weights the first direction found stays; if no neighbour beats it, bestTo stays -1 and
        // the piece adds nothing.
        int best = w[from];
        int bestTo = -1;
        const int cls = MoveClass(k.m_bNari, k.m_nKind);
        for (const int8_t* dp = kDirList[cls]; *dp >= 0; ++dp) {
            const int to = from + DirOffset(*dp, me);
            const uint8_t c = b.m_Board[to];
            if (c == kOffBoard || b.m_pKiki[opp][to] != 0) continue;
            if (c != kEmpty && CodeOwner(b.m_BoardInfo[to]) == me) continue;
            if (w[to] > best) {
                best = w[to];
                bestTo = to;
            }
        }
        if (bestTo >= 0) AddPolicyMoves(b, from, bestTo, out, false);
    }
}

void GenerateSearchMoves(CBoard& b, CSSTBase& out) {
    // In check the evasions are the whole answer; GenEvasions filters its own results.
    if (b.InCheck()) {
        GenEvasions(b, out, false);
        return;
    }
    // Entries already in out before start are left as they were; only the moves appended below are
    // checked.
    const int start = out.m_nSize;
    GenAllMoves(b, out, false);
    // Only moves from squares an enemy slider crosses can be illegal here.
    CSSTBase added(out.Data() + start, out.Capacity() - start);
    added.m_nSize = out.m_nSize - start;
    // The view shares out's storage from start, so MarkLegal and RemoveByScore rewrite out in
    // place; out.m_nSize must then be set from the view's size, or the removed entries would still
    // be counted.
    b.MarkLegal(added, true);
    added.RemoveByScore(0);
    out.m_nSize = start + added.m_nSize;
}

}  // namespace marovan
