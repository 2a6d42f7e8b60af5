// CSSTGen's other steppers: check evasions in the normal search, a stored move list, and the
// attacker and defender nodes of the mate search with their own ordering scores.
#include <algorithm>
#include <cstdlib>

#include "board/cachecell.h"
#include "board/cachesst.h"
#include "board/exchange.h"
#include "board/material.h"
#include "board/movegen.h"
#include "board/movegen_util.h"
#include "platform/output.h"

namespace marovan {

namespace {

// The mover's gain from the exchange the move starts.
int MoverExchange(const CBoard& b, const CSST& m) {
    // ExchangeOfMove's result is turned to the mover's side: kept for side 0 and negated for side
    // 1, so a result of 300 scores -300 when side 1 moves.
    const int x = ExchangeOfMove(b, m);
    return m.m_nSrcOwner == 0 ? x : -x;
}

// A null or invalid reference matches nothing.
bool Same(const CSST* ref, const CSST& m) { return ref != nullptr && ref->IsValid() && ref->SameMove(m); }

// The move stored in a table cell, compared without rebuilding it (no report for a cell that does not
// fit; phase 0 already had its say).
bool IsCellMove(const CCacheCell* cell, const CSST& m) {
    // A cell without a move, or whose destination is kNoSquare, matches nothing; otherwise kind,
    // source, destination and the promotion flag after the move are compared with the cell's
    // fields.
    if (cell == nullptr || !cell->IsValid() || !cell->HasMove() || cell->m_nAfterPos == kNoSquare)
        return false;
    if (m.m_nSrcKind != cell->m_nSrcKind || m.m_nSrcPos != cell->m_nSrcPos ||
        m.m_nAfterPos != cell->m_nAfterPos) {
        return false;
    }
    if (m.m_bAfterNari != ((cell->m_nFlags & kCacheFlagAfterNari) != 0 ? 1 : 0)) return false;
    // For a drop the source-promoted flag is not compared; for a board move it must match the
    // cell's.
    return m.IsDrop() || m.m_bSrcNari == ((cell->m_nFlags & kCacheFlagSrcNari) != 0 ? 1 : 0);
}

// The king-step distance between two squares, the larger of the file and rank gaps: two files and
// one rank apart gives 2.
int Chebyshev(int a, int b) {
    return std::max(std::abs(FileColumn(a) - FileColumn(b)), std::abs(RankRow(a) - RankRow(b)));
}

}  // namespace

// --- check evasions in the normal search ----------------------------------------------------------

CSST CSSTGen::NextForEvasion(CBoard& board) {
    // Hands out the current phase's list through TakeListed and, when it runs dry, moves on: first
    // the hash move from GenCache, then the evasions. Past the last phase the phase is pinned at
    // kLastEvasionPhase + 1, so later calls keep returning an invalid move.
    for (;;) {
        CSST m;
        if (TakeListed(m, kEvasionPhaseCode + m_nPhase, "CSSTGen::NextForNormal()  想定外のERROR\r\n"))
            return m;
        if (m_nPhase >= kLastEvasionPhase) {
            m_nPhase = kLastEvasionPhase + 1;
            return CSST::Invalid();
        }
        ++m_nPhase;
        m_List.Clear();
        m_nIndex = 0;
        if (m_nPhase == static_cast<int>(EvasionPhase::kHashMove)) {
            GenCache(board, false);
        } else if (m_nPhase == static_cast<int>(EvasionPhase::kEvasions)) {
            // The evasion generator's selective pruning applies only from ply 2 on.
            GenEvasions(board, m_List, m_Param.m_nPly >= 2);
            DropHandedOut();
            // With no evasions the loop goes to the next phase, which ends the generator.
            if (m_List.m_nSize == 0) continue;
            ScoreList(board);
            // The mover counts as mated when m_nPassScore is 29900 or more against it: at or below
            // -29900 for side 0, at or above 29900 for side 1.
            const bool mated = m_nSide == 0 ? m_nPassScore <= -29900 : m_nPassScore >= 29900;
            // With m_nRestPoint above 14 or a mated mover every evasion is kept and only sorted;
            // otherwise SortAndCut trims by m_nCutScore. The perft generator sets 15 so that
            // nothing is cut.
            if (m_Param.m_nRestPoint > 14 || mated) {
                m_List.SortByScore();
            } else {
                m_List.SortAndCut(m_nCutScore, 0);
            }
            MarkAndDedupe();
            m_List.SetDeductPoints(55);
        }
    }
}

// --- a stored move list ---------------------------------------------------------------------------

bool CSSTGen::GenSSTList(CBoard& board) {
    // Fails, with m_List cleared, when there is no store, the count is not positive or the store
    // cannot supply the list, so a fallback generator starts from an empty list.
    CCacheSST* store = m_Param.m_pCacheSST;
    if (store == nullptr || m_Param.m_nListCount <= 0 ||
        !store->GetList(m_List, board, m_Param.m_nListStart, m_Param.m_nListCount)) {
        m_List.Clear();
        return false;
    }
    return true;
}

CSST CSSTGen::NextForSSTList(CBoard& board) {
    // Phase 0 offers the cache move, phase 1 the stored list; the phase is raised before use, so
    // it starts below 0, and after phase 1 it is pinned at 2 so every later call returns an
    // invalid move.
    for (;;) {
        CSST m;
        if (TakeListed(m, (kStoredListPhaseCode + m_nPhase) & 0xFF,
                       "CSSTGen::NextForNormal()  想定外のERROR\r\n"))
            return m;
        if (m_nPhase >= 1) {
            m_nPhase = 2;
            return CSST::Invalid();
        }
        ++m_nPhase;
        m_List.Clear();
        m_nIndex = 0;
        if (m_nPhase == 0) {
            GenCache(board, false);
            continue;
        }
        // The fallback follows the check state: evasions, selective from ply 2, when in check,
        // otherwise all moves.
        if (!GenSSTList(board)) {
            OutputError("CSSTGen::GenSSTList() で指し手生成エラー ********************** \r\n");
            // Without its list the node still needs its moves, or it would look like a mate.
            if (m_Param.m_bInCheck) {
                GenEvasions(board, m_List, m_Param.m_nPly >= 2);
            } else {
                GenAllMoves(board, m_List, false);
            }
        }
        int n = 0;
        // Compacts the list in place, dropping pawn drops that would be a pawn-drop mate;
        // IsUchifuzume returns false at once for any other move, and for a pawn drop may make and
        // undo it on the board.
        for (int i = 0; i < m_List.m_nSize; ++i) {
            if (!IsUchifuzume(board, m_List[i])) m_List[n++] = m_List[i];
        }
        m_List.m_nSize = n;
        FinishPhase(board, 0, false);
    }
}

// --- mate search: the attacker ----------------------------------------------------------------------

void CSSTGen::GenAllTsumeOute(CBoard& board, CSSTBase& out) {
    // Appends candidates from three generators after out's earlier entries; one move can come from
    // more than one of them, so CSSTUniq lets only its first copy through, and IsOute keeps only
    // real checks, pawn-drop mates excluded. Survivors are compacted in place from start.
    const int start = out.m_nSize;
    GenCheckDrops(board, out, false);
    GenDiscoveredCheckCandidates(board, out);
    GenCheckCandidates(board, out, false);
    CSSTUniq seen;
    int n = start;
    for (int i = start; i < out.m_nSize; ++i) {
        const CSST& m = out[i];
        if (!seen.Set(m)) continue;
        if (IsOute(board, m)) out[n++] = m;
    }
    out.m_nSize = n;
}

void CSSTGen::ScoreCheckMoves(CBoard& board) {
    // Per-kind bonuses for the moving piece, picked by whether it is promoted after the move.
    static constexpr int kPlain[kKindNum] = {0, 2, 2, 3, 3, 3, 3, 6};
    static constexpr int kNari[kKindNum] = {0, 3, 3, 3, 4, 5, 6, 7};
    const int opp = m_nSide ^ 1;
    const int oking = KingSquare(board, opp);
    for (CSST& m : m_List) {
        int s = Same(m_Param.m_pRefSST, m) ? 100 : 0;
        const int x = MoverExchange(board, m);
        s += x;
        // A promotion adds the value it gains only when the exchange does not lose, that is x is 0
        // or more.
        if (m.m_bAfterNari && x >= 0) s += kBoardValue[1][m.m_nSrcKind] - kBoardValue[0][m.m_nSrcKind];
        if (m.IsCapture()) s += 4;
        s += m.NariAfter() ? kNari[m.m_nSrcKind] : kPlain[m.m_nSrcKind];
        if (oking >= 0) {
            // Direction 1 is the step a side's pawn takes, as IsUchifuzume uses it; landing one
            // defender step of it from the king earns 7, the defender's directions 0 and 2 earn 5.
            // Example: a non-capturing drop, exchange 0, kPlain entry 3, on that first square
            // scores 0 + 3 + 7 + 7 = 17.
            if (m.m_nAfterPos == oking + DirOffset(1, opp)) s += 7;
            if (m.m_nAfterPos == oking + DirOffset(0, opp) || m.m_nAfterPos == oking + DirOffset(2, opp))
                s += 5;
        }
        if (m.IsDrop()) s += 7;
        m.m_nScore = static_cast<int16_t>(s);
    }
}

// One real phase: the stored list when a store and a list start are given and GetList succeeds,
// otherwise generated checks, after an error report if the stored list failed. A generated list is
// always scored and sorted; a stored one only when the cell is valid with Flag5 clear, else its
// stored order stands.
CSST CSSTGen::NextForTsumeOute(CBoard& board) {
    for (;;) {
        CSST m;
        if (TakeListed(m, m_nPhase, "CSSTGen::NextForTsumeOute()  想定外のERROR\r\n")) return m;
        if (m_nPhase >= 2) {
            // Pinned at 3 so later calls keep returning an invalid move.
            m_nPhase = 3;
            return CSST::Invalid();
        }
        m_nPhase = 2;
        m_List.Clear();
        m_nIndex = 0;
        bool generated = true;
        if (m_Param.m_pCacheSST != nullptr && m_Param.m_nListStart != kNoListStart) {
            if (GenSSTList(board)) {
                generated = false;
            } else {
                OutputError("CSSTGen::GenAllTsumeOute() で指し手生成エラー ********************** \r\n");
            }
        }
        if (generated) GenAllTsumeOute(board, m_List);
        const CCacheCell* cell = m_Param.m_pCacheCell;
        if (generated || (cell != nullptr && cell->IsValid() && !cell->Flag5())) {
            ScoreCheckMoves(board);
            m_List.SortByScore();
        }
        MarkAndDedupe();
    }
}

// --- mate search: the defender ----------------------------------------------------------------------

void CSSTGen::ScoreEvasions(CBoard& board) {
    // Per-kind penalties for drops, added in full to a drop's score.
    static constexpr int kDropKind[kKindNum] = {0, -12, -12, -16, -12, -6, -4, 0};
    const int me = m_nSide;
    const int ksq = KingSquare(board, me);
    const CSST* last = m_Param.m_pLastSST;
    // The larger capture bonus, for taking the piece that just moved, needs the last move to be
    // ordinary.
    const bool lastReal = last != nullptr && last->IsOrdinary();
    for (CSST& m : m_List) {
        const bool cellMove = IsCellMove(m_Param.m_pCacheCell, m);
        const int x = MoverExchange(board, m);
        int s;
        if (m.IsDrop()) {
            s = cellMove ? 108 : 8;
            if (Same(m_Param.m_pRefSST, m)) s += 100;
            s += 2 * x + kDropKind[m.m_nSrcKind];
            // Drops nearer the king score more: distance 1 adds 16, distance 5 adds 0, distance 6
            // subtracts 4. Example: a supported drop beside the king, not the cell move, exchange
            // 0, kind penalty -12: 8 - 12 + 16 + 10 = 22.
            if (ksq >= 0) s += (5 - Chebyshev(m.m_nAfterPos, ksq)) * 4;
            if (board.m_pKiki[me][m.m_nAfterPos] > 0) s += 10;
        } else {
            s = x;
            if (m.m_nSrcKind == kKing) {
                // A king step in its direction 6 costs 11, any other gains 5, and the change in
                // KingFreedom from the old square to the new one is added.
                s += m.m_nAfterPos == m.m_nSrcPos + DirOffset(6, me) ? -11 : 5;
                s += KingFreedom(board, me, m.m_nAfterPos, m.m_nSrcPos) -
                     KingFreedom(board, me, m.m_nSrcPos, -1);
            } else if (board.m_pKiki[me][m.m_nAfterPos] >= 2) {
                s += 4;
            }
            if (cellMove) s += 100;
            if (Same(m_Param.m_pRefSST, m)) s += 100;
            if (m.IsCapture()) {
                // A capture earns 16, or 28 when it takes the piece the last move moved.
                s += lastReal && m.m_nGetIndex == last->m_nSrcIndex ? 28 : 16;
            }
        }
        m.m_nScore = static_cast<int16_t>(s);
    }
}

// Phase 0 offers the cache move, phase 1 the evasions; the phase starts below 0 and is pinned at 2
// after phase 1. In phase 1 the list is the one made at construction when m_bGenerated is set,
// else the stored one; a failed store falls back to GenEvasions, selective only from ply 6.
CSST CSSTGen::NextForTsumeUke(CBoard& board) {
    for (;;) {
        CSST m;
        if (TakeListed(m, m_nPhase, "CSSTGen::NextForTsumeUke()  想定外のERROR\r\n")) return m;
        if (m_nPhase >= 1) {
            m_nPhase = 2;
            return CSST::Invalid();
        }
        ++m_nPhase;
        if (m_nPhase == 0) {
            m_List.Clear();
            m_nIndex = 0;
            GenCache(board, true);
            continue;
        }
        // Phase 1: the evasions made at construction, or the stored list.
        if (!m_bGenerated) {
            m_List.Clear();
            if (!GenSSTList(board)) {
                OutputError(
                    "CSSTGen::GenSSTListForTsumeUke() で指し手生成エラー ********************** \r\n");
                GenEvasions(board, m_List, m_Param.m_nPly >= 6);
                m_bGenerated = true;
            }
        }
        m_nIndex = 0;
        DropHandedOut();
        const CCacheCell* cell = m_Param.m_pCacheCell;
        // Only a freshly generated list, or a stored one with a valid cell whose Flag5 is clear,
        // is rescored and sorted; otherwise the stored order stands.
        if (m_bGenerated || (cell != nullptr && cell->IsValid() && !cell->Flag5())) {
            ScoreEvasions(board);
            m_List.SortByScore();
        }
        MarkAndDedupe();
    }
}

}  // namespace marovan
