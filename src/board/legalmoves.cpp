#include "board/legalmoves.h"

#include "board/movetemplate.h"

namespace marovan {

namespace {

bool LeavesKingSafe(CBoard& b, const CSST& m) {
    const CUndoInfo u = b.SaveUndo();
    const int mover = m.m_nSrcOwner;
    const bool kingTaken = b.Move(m) != 0;
    const bool safe = kingTaken || b.Oute(mover ^ 1) == 0;
    b.Undo(u, m);
    return safe;
}

bool IsPawnDropMate(CBoard& b, const CSST& m) {
    if (m.m_nSrcKind != kPawn || !m.IsDrop()) return false;
    const CKoma* king = b.King(m.m_nSrcOwner ^ 1);
    if (king == nullptr || !king->OnBoard()) return false;
    if (m.m_nAfterPos + DirOffset(1, m.m_nSrcOwner) != king->m_nPos) return false;
    const CUndoInfo u = b.SaveUndo();
    b.Move(m);
    const bool mate = !HasLegalMove(b);
    b.Undo(u, m);
    return mate;
}

// Board moves (with both promotion choices where allowed) and drops, before the king-safety test.
template <typename Visit>
bool ForEachCandidate(const CBoard& b, Visit visit) {
    const int side = b.m_nSide;
    for (int id = 0; id < b.m_nKomaNum; ++id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_nOwner != side || !k.OnBoard()) continue;
        const int cls = MoveClass(k.m_bNari, k.m_nKind);
        for (const int8_t* dp = kDirList[cls]; *dp >= 0; ++dp) {
            const int power = kMovePower[cls][*dp];
            const int off = DirOffset(*dp, side);
            for (int to = k.m_nPos + off; b.m_Board[to] != kOffBoard; to += off) {
                if (b.m_Board[to] != kEmpty && CodeOwner(b.m_BoardInfo[to]) == side) break;
                const bool canPromote =
                    !k.m_bNari && CanPromote(k.m_nKind) && (InZone(side, to) || InZone(side, k.m_nPos));
                if (!(!k.m_bNari && IsDeadEnd(side, k.m_nKind, to))) {
                    if (visit(MakeBoardMove(b, k.m_nPos, to, false))) return true;
                }
                if (canPromote && visit(MakeBoardMove(b, k.m_nPos, to, true))) return true;
                if (power == 1 || b.m_Board[to] != kEmpty) break;
            }
        }
    }
    for (int kind = kRook; kind <= kPawn; ++kind) {
        if (b.m_nMochigomaNum[side][kind] == 0) continue;
        for (int to = 38; to <= 182; ++to) {
            if (b.m_Board[to] != kEmpty || IsDeadEnd(side, kind, to)) continue;
            if (kind == kPawn && b.m_nFuFile[side][FileColumn(to)]) continue;
            if (visit(MakeDropMove(b, kind, to))) return true;
        }
    }
    return false;
}

}  // namespace

void GenerateLegalMoves(CBoard& board, CSSTBase& out) {
    ForEachCandidate(board, [&](const CSST& m) {
        if (LeavesKingSafe(board, m) && !IsPawnDropMate(board, m)) out.Add(m);
        return false;
    });
}

bool HasLegalMove(CBoard& board) {
    // The pawn-drop test recurses here only for a king checked by a pawn, where no drop is legal.
    return ForEachCandidate(board, [&](const CSST& m) { return LeavesKingSafe(board, m) && !IsPawnDropMate(board, m); });
}

bool IsLegalMove(CBoard& board, CSST& move) {
    bool found = false;
    ForEachCandidate(board, [&](const CSST& m) {
        if (m.m_nSrcPos != move.m_nSrcPos || m.m_nAfterPos != move.m_nAfterPos || m.m_bAfterNari != move.m_bAfterNari) return false;
        if (m.IsDrop() && m.m_nSrcKind != move.m_nSrcKind) return false;
        if (!LeavesKingSafe(board, m) || IsPawnDropMate(board, m)) return true;
        CSST filled = m;
        filled.m_nStatus = kStatusMove;
        move = filled;
        found = true;
        return true;
    });
    return found;
}

}  // namespace marovan
