// Checks and their answers: the gives-check test, the pawn-drop mate, the in-check filter, the
// evasion generator and the test of stored moves.
#include "board/movegen.h"
#include "board/movegen_util.h"

namespace marovan {

namespace {

int ListCount(const CBoard& b, int side, int sq) {
    return b.m_pKiki[side][sq] < CBoard::kKikiListSize ? b.m_pKiki[side][sq] : CBoard::kKikiListSize;
}

// The piece (kind, promoted, side) standing on `from` attacks `target`; `vacated` counts as empty.
bool AttacksFrom(const CBoard& b, int side, int kind, int nari, int from, int target, int vacated) {
    const int cls = MoveClass(nari, kind);
    for (const int8_t* dp = kDirList[cls]; *dp >= 0; ++dp) {
        const int off = DirOffset(*dp, side);
        if (kMovePower[cls][*dp] == 1) {
            if (from + off == target) return true;
            continue;
        }
        for (int t = from + off; b.m_Board[t] != kOffBoard; t += off) {
            if (t == target) return true;
            if (b.m_Board[t] != kEmpty && t != vacated) break;
        }
    }
    return false;
}

// Some opponent slider of the king's square has the same entry on sq (a piece there blocks it).
bool BlocksSlider(const CBoard& b, int me, int ksq, int sq) {
    const int opp = me ^ 1;
    const int n = ListCount(b, opp, ksq);
    for (int i = 0; i < n; ++i) {
        const int id = b.m_pKikiKomaList[opp][ksq][i];
        const uint8_t e = b.m_pKomaKiki[id][ksq];
        if (e >= 2 && b.m_pKomaKiki[id][sq] == e) return true;
    }
    return false;
}

// The side to move, in check, has no reply among the evasions (selective: as the search's generator
// gives them). Raw storage: a test that mostly finds a reply does not initialise 600 records.
bool NoEvasions(CBoard& b, bool selective) {
    alignas(CSST) unsigned char storage[600 * sizeof(CSST)];
    CSSTBase evasions(reinterpret_cast<CSST*>(storage), 600);
    GenEvasions(b, evasions, selective);
    return evasions.m_nSize == 0;
}

}  // namespace

bool PassesInCheckFilter(const CBoard& b, const CSST& m) {
    const int me = m.m_nSrcOwner, opp = me ^ 1;
    const int ksq = KingSquare(b, me);
    if (ksq < 0) return true;
    const int to = m.m_nAfterPos;
    if (m.IsDrop()) return b.m_pKiki[me][to] > 0 && BlocksSlider(b, me, ksq, to);
    if (m.m_nSrcKind == kKing) {
        // A sliding checker's line goes on behind the king; the attack maps stop at the king.
        const int n = ListCount(b, opp, ksq);
        for (int i = 0; i < n; ++i) {
            const int id = b.m_pKikiKomaList[opp][ksq][i];
            const uint8_t e = b.m_pKomaKiki[id][ksq];
            if (IsSlideEntry(e) && ksq + DirOffset(e - 2, opp) == to) return false;
        }
        return true;
    }
    if (m.IsCapture()) return IsDirectEntry(b.m_pKomaKiki[m.m_nGetIndex][ksq]);
    return b.m_pKiki[me][to] >= 2 && BlocksSlider(b, me, ksq, to);
}

bool IsUchifuzume(CBoard& b, const CSST& m) {
    if (!m.IsDrop() || m.m_nSrcKind != kPawn) return false;
    const int me = m.m_nSrcOwner, opp = me ^ 1;
    const int oking = KingSquare(b, opp);
    const int sq = m.m_nAfterPos;
    if (oking < 0 || sq + DirOffset(1, me) != oking || b.m_pKiki[me][sq] == 0) return false;
    for (int d = 0; d < 8; ++d) {
        const int t = oking + kDirOffset[d];
        if (b.m_Board[t] == kOffBoard) continue;
        if (b.m_Board[t] != kEmpty && CodeOwner(b.m_BoardInfo[t]) == opp) continue;
        if (b.m_pKiki[me][t] == 0) return false;
    }
    const CUndoInfo u = b.SaveUndo();
    b.Move(m);
    const bool mate = b.Oute(opp) == 0 && NoEvasions(b, true);
    b.Undo(u, m);
    return mate;
}

bool NoEvasionAfter(CBoard& b, const CSST& m) {
    const CUndoInfo u = b.SaveUndo();
    if (b.Move(m) != 0) {
        b.Undo(u, m);
        return true;  // the king was taken
    }
    // Every reply counts here, unsupported interpositions too: a mate claimed must be one.
    const bool none = b.InCheck() && NoEvasions(b, false);
    b.Undo(u, m);
    return none;
}

bool IsOute(CBoard& b, const CSST& m, bool* discovered) {
    if (discovered != nullptr) *discovered = false;
    if (!m.IsOrdinary()) return false;
    const int me = m.m_nSrcOwner;
    const int oking = KingSquare(b, me ^ 1);
    if (oking < 0) return false;
    const int from = m.m_nSrcPos, to = m.m_nAfterPos;
    if (AttacksFrom(b, me, m.m_nSrcKind, m.NariAfter(), to, oking, m.IsDrop() ? -1 : from)) {
        if (m.IsDrop() && m.m_nSrcKind == kPawn && IsUchifuzume(b, m)) return false;
        return true;
    }
    if (m.IsDrop() || b.m_pTobiKiki[me][from] == 0) return false;
    // A friendly slider through the source square may now see the king.
    const int n = ListCount(b, me, from);
    for (int i = 0; i < n; ++i) {
        const int id = b.m_pKikiKomaList[me][from][i];
        const uint8_t e = b.m_pKomaKiki[id][from];
        if (!IsSlideEntry(e)) continue;
        const int off = DirOffset(e - 2, me);
        bool open = true;
        for (int t = b.m_Koma[id].m_nPos + off;; t += off) {
            if (t == oking) break;
            if (t == to || b.m_Board[t] == kOffBoard || (t != from && b.m_Board[t] != kEmpty)) {
                open = false;
                break;
            }
        }
        if (open) {
            if (discovered != nullptr) *discovered = true;
            return true;
        }
    }
    return false;
}

bool IsValidInPosition(const CBoard& b, CSST& m) {
    if (!m.IsValid()) return false;
    if (m.m_nStatus != kStatusMove) return true;
    const int me = b.m_nSide, opp = me ^ 1;
    const int to = m.m_nAfterPos;
    if (m.m_nSrcOwner != me || m.m_nSrcIndex >= b.m_nKomaNum || !IsBoardSquare(to)) return false;
    const CKoma& k = b.m_Koma[m.m_nSrcIndex];
    if (k.m_nOwner != me || k.m_nKind != m.m_nSrcKind || k.m_nPos != m.m_nSrcPos ||
        k.m_bNari != m.m_bSrcNari) {
        return false;
    }
    if (m.IsDrop()) {
        if (m.m_bAfterNari || k.m_nKind == kKing || b.m_Board[to] != kEmpty || m.IsCapture()) return false;
        if (!DropAllowed(b, me, k.m_nKind, to)) return false;
        // Drops take the most recently captured piece; the handed-out set counts on it.
        m.m_nSrcIndex = static_cast<uint8_t>(b.LastHandPiece(k.m_nKind, me));
        return true;
    }
    if (!IsDirectEntry(b.m_pKomaKiki[m.m_nSrcIndex][to])) return false;
    const uint8_t c = b.m_Board[to];
    if (c != kEmpty && CodeOwner(b.m_BoardInfo[to]) == me) return false;
    if (m.IsCapture()) {
        if (c == kEmpty) return false;
        const CKoma& got = b.m_Koma[c];
        if (got.m_nKind != m.m_nGetKind || got.m_bNari != m.m_bGetNari || got.m_nOwner != opp) return false;
    }
    if (k.m_nKind == kKing && b.m_pKiki[opp][to] != 0) return false;
    if (m.m_bAfterNari) {
        if (k.m_bNari || !CanPromote(k.m_nKind) || (!InZoneOf(me, to) && !InZoneOf(me, k.m_nPos)))
            return false;
    } else if (!k.m_bNari && IsDeadEnd(me, k.m_nKind, to)) {
        return false;
    }
    // The capture as the board has it now (KomaIDs may differ from where the move was found).
    if (c == kEmpty) {
        m.m_nGetIndex = 255;
        m.m_nGetKind = 0;
        m.m_bGetNari = 0;
    } else {
        m.m_nGetIndex = c;
        m.m_nGetKind = b.m_Koma[c].m_nKind;
        m.m_bGetNari = b.m_Koma[c].m_bNari;
    }
    return true;
}

void GenEvasions(CBoard& b, CSSTBase& out, bool selective) {
    const int me = b.m_nSide, opp = me ^ 1;
    const int ksq = KingSquare(b, me);
    if (ksq < 0) return;
    int checkers = 0, checkSq = -1, line = 0;
    const int n = ListCount(b, opp, ksq);
    for (int i = 0; i < n; ++i) {
        const int id = b.m_pKikiKomaList[opp][ksq][i];
        const uint8_t e = b.m_pKomaKiki[id][ksq];
        if (!IsDirectEntry(e)) continue;
        ++checkers;
        checkSq = b.m_Koma[id].m_nPos;
        line = e >= 2 ? DirOffset(e - 2, opp) : 0;
    }
    if (checkers == 0) return;
    const int start = out.m_nSize;
    if (checkers == 1) {
        GenMovesTo(b, checkSq, out, false);
        if (line != 0) {
            for (int t = ksq - line; t != checkSq; t -= line) {
                if (!selective || b.m_pKiki[me][t] >= 2) GenMovesTo(b, t, out, false);
            }
        }
        CSSTBase board(out.Data() + start, out.Capacity() - start);
        board.m_nSize = out.m_nSize - start;
        b.MarkLegal(board, true);
        board.RemoveByScore(0);
        out.m_nSize = start + board.m_nSize;
    }
    for (int d = 0; d < 8; ++d) {
        const int to = ksq + kDirOffset[d];
        const uint8_t c = b.m_Board[to];
        if (c == kOffBoard || b.m_pKiki[opp][to] != 0) continue;
        if (c != kEmpty && CodeOwner(b.m_BoardInfo[to]) == me) continue;
        const CSST m = MakeBoardMove(b, ksq, to, false);
        if (PassesInCheckFilter(b, m)) out.Add(m);
    }
    if (checkers == 1 && line != 0) {
        for (int t = ksq - line; t != checkSq; t -= line) {
            if (!selective || b.m_pKiki[me][t] > 0) GenDropsOn(b, t, out);
        }
    }
}

}  // namespace marovan
