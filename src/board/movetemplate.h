#pragma once
// Filling a move record from the board: the moving piece, destination, promotion and the capture.
#include "board/board.h"

namespace marovan {

inline CSST MakeBoardMove(const CBoard& b, int from, int to, bool promote) {
    CSST m;
    const int id = b.m_Board[from];
    const CKoma& k = b.m_Koma[id];
    m.m_nSrcIndex = static_cast<uint8_t>(id);
    m.m_nSrcKind = k.m_nKind;
    m.m_nSrcOwner = k.m_nOwner;
    m.m_nSrcPos = static_cast<uint8_t>(from);
    m.m_bSrcNari = k.m_bNari;
    m.m_nAfterPos = static_cast<uint8_t>(to);
    m.m_bAfterNari = promote ? 1 : 0;
    const int target = b.m_Board[to];
    if (target != kEmpty) {
        m.m_nGetIndex = static_cast<uint8_t>(target);
        m.m_nGetKind = b.m_Koma[target].m_nKind;
        m.m_bGetNari = b.m_Koma[target].m_bNari;
    }
    return m;
}

// A drop of the last piece of the kind in the side to move's hand.
inline CSST MakeDropMove(const CBoard& b, int kind, int to) {
    CSST m;
    m.m_nSrcIndex = static_cast<uint8_t>(b.LastHandPiece(kind, b.m_nSide));
    m.m_nSrcKind = static_cast<uint8_t>(kind);
    m.m_nSrcOwner = static_cast<uint8_t>(b.m_nSide);
    m.m_nAfterPos = static_cast<uint8_t>(to);
    return m;
}

// Rank row counted from the side's far edge: 0 is its last rank.
constexpr int FarRow(int side, int sq) { return side == 0 ? RankRow(sq) : 8 - RankRow(sq); }
constexpr bool InZone(int side, int sq) { return FarRow(side, sq) <= 2; }
// A piece of this kind could never move again from sq.
constexpr bool IsDeadEnd(int side, int kind, int sq) {
    const int row = FarRow(side, sq);
    return ((kind == kPawn || kind == kLance) && row == 0) || (kind == kKnight && row <= 1);
}

}  // namespace marovan
