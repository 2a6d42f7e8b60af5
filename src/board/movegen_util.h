#pragma once
// Small inline helpers shared by the generators: square tables, pins, promotion choices.
#include <cstdint>

#include "board/board.h"
#include "board/movetemplate.h"

namespace marovan {

// Rank row seen from each side (0 = the side's last rank); 15 off the board.
struct CFarRowTable {
    uint8_t row[2][256];
    constexpr CFarRowTable() : row{} {
        for (int sq = 0; sq < 256; ++sq) {
            const bool on = IsBoardSquare(sq);
            row[0][sq] = on ? static_cast<uint8_t>(RankRow(sq)) : 15;
            row[1][sq] = on ? static_cast<uint8_t>(8 - RankRow(sq)) : 15;
        }
    }
};
inline constexpr CFarRowTable kFarRow;

inline int FarRowOf(int side, int sq) { return kFarRow.row[side][sq]; }
inline bool InZoneOf(int side, int sq) { return kFarRow.row[side][sq] <= 2; }

// The 81 board squares in index order.
struct CBoardSquares {
    uint8_t sq[81];
    constexpr CBoardSquares() : sq{} {
        int n = 0;
        for (int y = 1; y <= 9; ++y) {
            for (int x = 9; x >= 1; --x) sq[n++] = static_cast<uint8_t>(SquareIndex(x, y));
        }
    }
};
inline constexpr CBoardSquares kBoardSquares;

// An attack-map entry that is a real move: a step (1) or a direct slide (2 + d); not a backed one.
inline bool IsDirectEntry(uint8_t e) { return e != 0 && e < 128; }
inline bool IsSlideEntry(uint8_t e) { return e >= 2 && e < 128; }

// Offset from sq toward the side's king when the piece on sq is pinned against it, else 0. Only a
// square crossed by an enemy direct slide can be pinned, which keeps the common case to one load.
inline int PinOffset(const CBoard& b, int side, int kingSq, int sq) {
    const int opp = side ^ 1;
    if (kingSq < 0 || b.m_pTobiKiki[opp][sq] == 0) return 0;
    const int n = b.m_pKiki[opp][sq] < CBoard::kKikiListSize ? b.m_pKiki[opp][sq] : CBoard::kKikiListSize;
    const uint8_t* list = b.m_pKikiKomaList[opp][sq];
    for (int i = 0; i < n; ++i) {
        const uint8_t e = b.m_pKomaKiki[list[i]][sq];
        if (!IsSlideEntry(e)) continue;
        const int off = DirOffset(e - 2, opp);
        int t = sq + off;
        while (b.m_Board[t] == kEmpty) t += off;
        if (t == kingSq) return off;
    }
    return 0;
}

// Square of a side's king on the board, or -1.
inline int KingSquare(const CBoard& b, int side) {
    const int id = b.m_nKingID[side];
    if (id < 0) return -1;
    const int pos = b.m_Koma[id].m_nPos;
    return pos == kInHand ? -1 : pos;
}

// Promotion choices of a board move under the standard rules: calls f(promote) for each legal one,
// the non-promoting move first. Returns true when f asked to stop.
template <typename F>
inline bool ForEachLegalPromotion(int side, int kind, int nari, int from, int to, F&& f) {
    if (nari || !CanPromote(kind) || (!InZoneOf(side, from) && !InZoneOf(side, to))) return f(false);
    const int row = FarRowOf(side, to);
    const bool dead = ((kind == kPawn || kind == kLance) && row == 0) || (kind == kKnight && row <= 1);
    if (!dead && f(false)) return true;
    return f(true);
}

// The same under the search's promotion policy: rook, bishop and pawn only promote; knight and
// lance only promote on the last two ranks; silver, knight and lance elsewhere may do either.
template <typename F>
inline bool ForEachPolicyPromotion(int side, int kind, int nari, int from, int to, F&& f) {
    if (nari || !CanPromote(kind) || (!InZoneOf(side, from) && !InZoneOf(side, to))) return f(false);
    switch (kind) {
        case kRook:
        case kBishop:
        case kPawn:
            return f(true);
        case kKnight:
        case kLance:
            if (FarRowOf(side, to) <= 1) return f(true);
            break;
        default:
            break;
    }
    if (f(false)) return true;
    return f(true);
}

// A drop of this kind may stand on sq (dead ends and the pawn file; not the pawn-drop mate).
inline bool DropAllowed(const CBoard& b, int side, int kind, int sq) {
    const int row = FarRowOf(side, sq);
    switch (kind) {
        case kPawn:
            return row != 0 && !b.m_nFuFile[side][FileColumn(sq)];
        case kLance:
            return row != 0;
        case kKnight:
            return row > 1;
        default:
            return true;
    }
}

// How free a side's king would be on sq: its neighbours, `leaving` (the square it moves from, or -1)
// counted as empty. The mate-search and the normal ordering both weigh king moves with it.
inline int KingFreedom(const CBoard& b, int side, int sq, int leaving) {
    const int opp = side ^ 1;
    int v = 0;
    for (int d = 0; d < 8; ++d) {
        const int t = sq + kDirOffset[d];
        const uint8_t c = b.m_Board[t];
        if (c == kOffBoard) {
            v -= 2;
            continue;
        }
        const int safe = b.m_pKiki[opp][t] == 0 ? 4 : -4;
        if (c == kEmpty || t == leaving) {
            v += safe;
        } else {
            v += (CodeOwner(b.m_BoardInfo[t]) == side ? 4 : -4) + safe;
        }
    }
    return v;
}

}  // namespace marovan
