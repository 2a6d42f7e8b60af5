// The horizon predicates of the node procedure: whether a side has a strong attack on the other
// king's zone, a piece to win, or a promotion the other side cannot answer.
#include <cstdlib>

#include "board/movegen_util.h"
#include "board/progress.h"
#include "search/alphabeta.h"

namespace marovan {

namespace {

// Direct attack (a step or a slide, not an x-ray) of piece `id` on `sq`.
bool Direct(const CBoard& b, int id, int sq) { return IsDirectEntry(b.m_pKomaKiki[id][sq]); }

bool OnBoard(const CBoard& b, int sq) { return sq >= 0 && sq < 256 && b.m_Board[sq] != kOffBoard; }

bool HoldsOwn(const CBoard& b, int sq, int s) {
    return b.m_Board[sq] != kEmpty && b.m_Board[sq] != kOffBoard && CodeOwner(b.m_BoardInfo[sq]) == s;
}
bool EmptyOrEnemy(const CBoard& b, int sq, int s) { return b.m_Board[sq] == kEmpty || !HoldsOwn(b, sq, s); }

// The opponent does not attack the square and it holds no piece of s.
bool Safe(const CBoard& b, int sq, int s) { return b.m_pKiki[s ^ 1][sq] == 0 && !HoldsOwn(b, sq, s); }

// Walks from `from` along direction `dir` of side s over the squares piece `id` attacks directly and
// asks `test` of each; `zoneOnly` skips squares outside s's zone.
template <typename F>
bool WalkDirect(const CBoard& b, int id, int from, int dir, int s, F&& test) {
    const int off = DirOffset(dir, s);
    for (int t = from; OnBoard(b, t) && Direct(b, id, t); t += off) {
        if (test(t)) return true;
    }
    return false;
}

// First square of s's zone on the file of sq (the zone's row nearest the middle).
int FirstZoneSquare(int s, int sq) {
    const int x = SquareX(sq);
    return s == 0 ? SquareIndex(x, 3) : SquareIndex(x, 7);
}

bool RookOrBishopPromotion(const CBoard& b, const CKoma& k, int id, int s) {
    const int sq = k.m_nPos;
    if (InZoneOf(s, sq)) {
        const int* dirs = nullptr;
        static constexpr int kRookDirs[4] = {1, 3, 4, 6};
        static constexpr int kBishopDirs[4] = {0, 2, 5, 7};
        dirs = k.m_nKind == kRook ? kRookDirs : kBishopDirs;
        for (int i = 0; i < 4; ++i) {
            if (WalkDirect(b, id, sq + DirOffset(dirs[i], s), dirs[i], s,
                           [&](int t) { return Safe(b, t, s); })) {
                return true;
            }
        }
        return false;
    }
    if (k.m_nKind == kRook) {
        // Up the file from the first zone square, as far as the rook reaches.
        return WalkDirect(b, id, FirstZoneSquare(s, sq), 1, s, [&](int t) { return Safe(b, t, s); });
    }
    for (int dir : {0, 2}) {
        if (WalkDirect(b, id, sq + DirOffset(dir, s), dir, s,
                       [&](int t) { return InZoneOf(s, t) && Safe(b, t, s); })) {
            return true;
        }
    }
    return false;
}

bool SilverPromotion(const CBoard& b, const CKoma& k, int s) {
    const int sq = k.m_nPos;
    const bool inside = InZoneOf(s, sq);
    if (!inside && FarRowOf(s, sq) != 3) return false;
    for (int dir : {0, 1, 2, 5, 7}) {
        const int t = sq + DirOffset(dir, s);
        if (!OnBoard(b, t) || !Safe(b, t, s)) continue;
        if (inside || InZoneOf(s, t)) return true;
    }
    return false;
}

bool KnightPromotion(const CBoard& b, const CKoma& k, int s) {
    const int opp = s ^ 1;
    for (int dir : {8, 9}) {
        const int t = k.m_nPos + DirOffset(dir, s);
        if (!OnBoard(b, t) || !InZoneOf(s, t) || !EmptyOrEnemy(b, t, s)) continue;
        if (b.m_pKiki[s][t] > b.m_pKiki[opp][t]) return true;
    }
    return false;
}

bool LancePromotion(const CBoard& b, const CKoma& k, int id, int s) {
    const int opp = s ^ 1;
    const int front = k.m_nPos + DirOffset(1, s);
    const int zone = FirstZoneSquare(s, k.m_nPos);
    const int start = FarRowOf(s, front) <= FarRowOf(s, zone) ? front : zone;
    return WalkDirect(b, id, start, 1, s, [&](int t) {
        return EmptyOrEnemy(b, t, s) && (b.m_pKiki[opp][t] == 0 || b.m_pKiki[s][t] > b.m_pKiki[opp][t]);
    });
}

bool PawnPromotion(const CBoard& b, const CKoma& k, int s) {
    const int t = k.m_nPos + DirOffset(1, s);
    return OnBoard(b, t) && InZoneOf(s, t) && EmptyOrEnemy(b, t, s) && b.m_pKiki[s][t] > b.m_pKiki[s ^ 1][t];
}

}  // namespace

bool KingZoneAttackTest(const CBoard& b, int s) {
    const int opp = s ^ 1;
    const int ksq = KingSquare(b, opp);
    if (ksq < 0) return false;
    const bool goldOrSilver = b.m_nMochigomaNum[s][kGold] > 0 || b.m_nMochigomaNum[s][kSilver] > 0;
    for (int d = 0; d < 8; ++d) {
        const int sq = ksq + kDirOffset[d];
        if (b.m_Board[sq] == kOffBoard) continue;
        const int mine = b.m_pKiki[s][sq], theirs = b.m_pKiki[opp][sq];
        if (mine > theirs && EmptyOrEnemy(b, sq, s)) return true;
        if (goldOrSilver && b.m_Board[sq] == kEmpty && mine > 0 && mine >= theirs) return true;
    }
    if (b.m_nMochigomaNum[s][kKnight] > 0) {
        // Squares from which a knight of s would jump onto the king.
        for (int dir : {8, 9}) {
            const int sq = ksq - DirOffset(dir, s);
            if (!OnBoard(b, sq) || b.m_Board[sq] != kEmpty || !DropAllowed(b, s, kKnight, sq)) continue;
            if (b.m_pKiki[s][sq] > 0 && b.m_pKiki[s][sq] >= b.m_pKiki[opp][sq]) return true;
        }
    }
    return false;
}

bool CanWinPiece(const CBoard& b, int s) {
    const int opp = s ^ 1;
    for (int id = 0; id < b.m_nKomaNum; ++id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_nOwner != opp || !k.OnBoard() || k.m_nKind == kKing) continue;
        const int sq = k.m_nPos;
        const int attacks = b.m_pKiki[s][sq];
        if (attacks == 0) continue;
        if (b.m_pKiki[opp][sq] == 0) return true;
        if (k.m_nKind == kPawn && !k.m_bNari) continue;
        // Attacked by a piece of a later kind (king, rook, bishop, gold, silver, knight, lance, pawn).
        const int n = attacks < CBoard::kKikiListSize ? attacks : CBoard::kKikiListSize;
        for (int i = 0; i < n; ++i) {
            const int a = b.m_pKikiKomaList[s][sq][i];
            if (Direct(b, a, sq) && b.m_Koma[a].m_nKind > k.m_nKind) return true;
        }
    }
    return false;
}

bool HasSafePromotion(const CBoard& b, int s) {
    for (int id = 0; id < b.m_nKomaNum; ++id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_nOwner != s || !k.OnBoard() || k.m_bNari) continue;
        switch (k.m_nKind) {
            case kRook:
            case kBishop:
                if (RookOrBishopPromotion(b, k, id, s)) return true;
                break;
            case kSilver:
                if (SilverPromotion(b, k, s)) return true;
                break;
            case kKnight:
                if (KnightPromotion(b, k, s)) return true;
                break;
            case kLance:
                if (LancePromotion(b, k, id, s)) return true;
                break;
            case kPawn:
                if (PawnPromotion(b, k, s)) return true;
                break;
            default:
                break;
        }
    }
    return false;
}

int ExtensionUnit(const CBoard& board, bool pv, bool firstRoot) {
    int u = board.m_eStage == Stage::kJoban ? 19 : 14;
    if (pv) {
        u += 35;
    } else if (firstRoot) {
        u += 20;
    }
    return u;
}

}  // namespace marovan
