/*
 * Lists every legal move the slow way, to cross-check the engine's generator. Generate walks each
 * piece of the side to move along every direction its class allows, then tries every drop of each
 * hand kind. LeavesKingSafe makes and undoes each candidate to test the mover's king.
 * IsPawnDropMate recurses into Generate through HasAnyLegalMove to reject pawn-drop mates.
 */
#include "support/brute_moves.h"

namespace marovan::test {

namespace {

// Makes the move and tells whether the mover's king is safe afterwards.
bool LeavesKingSafe(CBoard& b, const CSST& m) {
    // Undoing before returning leaves the board as the caller's loops found it. A nonzero result
    // from Move counts as safe without asking Oute.
    const CUndoInfo u = b.SaveUndo();
    const int mover = m.m_nSrcOwner;
    const bool kingTaken = b.Move(m) != 0;
    const bool safe = kingTaken || b.Oute(mover ^ 1) == 0;
    b.Undo(u, m);
    return safe;
}

// Declared ahead because IsPawnDropMate and Generate call each other.
bool HasAnyLegalMove(CBoard& b);

bool IsPawnDropMate(CBoard& b, const CSST& m) {
    if (m.m_nSrcKind != kPawn || !m.IsDrop()) return false;
    const CUndoInfo u = b.SaveUndo();
    b.Move(m);
    // The recursion stops one level down, since HasAnyLegalMove generates without this test.
    const bool mate = b.InCheck() && !HasAnyLegalMove(b);
    b.Undo(u, m);
    return mate;
}

void Generate(CBoard& b, std::vector<CSST>& out, bool checkPawnDropMate) {
    const int side = b.m_nSide;
    for (int id = 0; id < b.m_nKomaNum; ++id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_nOwner != side || !k.OnBoard()) continue;
        const int cls = MoveClass(k.m_bNari, k.m_nKind);
        for (int d = 0; d < kDirectionNum; ++d) {
            const int power = kMovePower[cls][d];
            if (power == 0) continue;
            const int off = DirOffset(d, side);
            for (int to = k.m_nPos + off; b.m_Board[to] != kOffBoard; to += off) {
                if (b.m_Board[to] != kEmpty && CodeOwner(b.m_BoardInfo[to]) == side) break;
                // Promotion is open when either the start or the destination has FarRow at most 2.
                // A dead-end destination forces promotion, so the unpromoted move is skipped
                // there.
                const bool inZone = FarRow(side, to) <= 2 || FarRow(side, k.m_nPos) <= 2;
                const bool canPromote = !k.m_bNari && CanPromote(k.m_nKind) && inZone;
                const bool mustPromote = !k.m_bNari && IsDeadEnd(side, k.m_nKind, to);
                for (int promote = 0; promote < 2; ++promote) {
                    if (promote && !canPromote) continue;
                    if (!promote && mustPromote) continue;
                    const CSST m = MakeMove(b, k.m_nPos, to, promote);
                    if (LeavesKingSafe(b, m)) out.push_back(m);
                }
                // Power 1 is a single step; a capture also ends the ray.
                if (power == 1 || b.m_Board[to] != kEmpty) break;
            }
        }
    }
    for (int kind = kRook; kind <= kPawn; ++kind) {
        if (b.m_nMochigomaNum[side][kind] == 0) continue;
        for (int y = 1; y <= 9; ++y) {
            for (int x = 9; x >= 1; --x) {
                const int to = SquareIndex(x, y);
                if (b.m_Board[to] != kEmpty || IsDeadEnd(side, kind, to)) continue;
                // A second unpromoted pawn on a file is barred.
                if (kind == kPawn && b.m_nFuFile[side][FileColumn(to)]) continue;
                const CSST m = MakeDrop(b, kind, to);
                if (!LeavesKingSafe(b, m)) continue;
                if (checkPawnDropMate && IsPawnDropMate(b, m)) continue;
                out.push_back(m);
            }
        }
    }
}

bool HasAnyLegalMove(CBoard& b) {
    std::vector<CSST> moves;
    Generate(b, moves, false);  // a pawn drop never answers a check by mating, so the rule is moot here
    return !moves.empty();
}

}  // namespace

std::vector<CSST> BruteLegalMoves(CBoard& b) {
    std::vector<CSST> out;
    Generate(b, out, true);
    return out;
}

}  // namespace marovan::test
