/*
 * Builds the colour-swapped mirror of a position, plus keys that match a move with its mirror,
 * since piece ids may differ after set-up.
 */
#include "support/flipped_position.h"

#include <gtest/gtest.h>

namespace marovan::test {

std::unique_ptr<CBoard> Flipped(const CBoard& b) {
    auto f = std::make_unique<CBoard>();
    f->m_nKomaNum = b.m_nKomaNum;
    for (int id = 0; id < b.m_nKomaNum; ++id) {
        CKoma k = b.m_Koma[id];
        k.m_nOwner ^= 1;
        // Pieces in hand keep kInHand; FlippedSquare maps, for example, square 20 to 200.
        if (k.OnBoard()) k.m_nPos = static_cast<uint8_t>(FlippedSquare(k.m_nPos));
        f->m_Koma[id] = k;
    }
    f->m_nSide = b.m_nSide ^ 1;
    EXPECT_EQ(f->Setup(), 1);
    f->m_nProgress = b.m_nProgress;
    return f;
}

MoveKey KeyOf(const CSST& m) {
    // Board moves get -1 as their kind, so only drops are told apart by piece.
    return {m.m_nSrcPos, m.m_nAfterPos, m.m_bAfterNari, m.IsDrop() ? m.m_nSrcKind : -1};
}

MoveKey FlippedKey(const CSST& m) {
    return {m.IsDrop() ? kInHand : FlippedSquare(m.m_nSrcPos), FlippedSquare(m.m_nAfterPos), m.m_bAfterNari,
            m.IsDrop() ? m.m_nSrcKind : -1};
}

}  // namespace marovan::test
