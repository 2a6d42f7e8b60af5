/*
 * Counts how often a move was recorded for each ply below kPlies, by promoted state, kind and
 * 81-square destination index. The move generators read the counts back. Update and Clear take the
 * spinlock, while Value and UpdateCount read the atomics without it. Out-of-range input is ignored
 * on writes and reads as 0.
 */
#include "board/history.h"

#include "platform/spinlock.h"

namespace marovan {

CHistoryTable::CHistoryTable() { Clear(); }

void CHistoryTable::Update(int ply, const CSST& move) {
    // Any out-of-range ply, a move that is not ordinary, a kind of kKindNum or above, or a
    // destination that is not a board square is dropped silently.
    if (ply < 0 || ply >= kPlies || !move.IsOrdinary() || move.m_nSrcKind >= kKindNum ||
        !IsBoardSquare(move.m_nAfterPos)) {
        return;
    }
    std::atomic<uint16_t>& c =
        m_Counter[ply][move.m_bSrcNari ? 1 : 0][move.m_nSrcKind][SquareIndex81(move.m_nAfterPos)];
    CSpinGuard guard(m_nLock);
    const uint16_t v = c.load(std::memory_order_relaxed);
    // The counter stops at 65535, but the ply's update count still grows.
    if (v != 65535) c.store(static_cast<uint16_t>(v + 1), std::memory_order_relaxed);
    m_UpdateCount[ply].store(m_UpdateCount[ply].load(std::memory_order_relaxed) + 1,
                             std::memory_order_relaxed);
}

int CHistoryTable::Value(int ply, int promoted, int kind, int square) const {
    if (ply < 0 || ply >= kPlies || kind < 0 || kind >= kKindNum || square < 0 || square >= kSquares)
        return 0;
    return m_Counter[ply][promoted ? 1 : 0][kind][square].load(std::memory_order_relaxed);
}

int CHistoryTable::Value(int ply, const CSST& move) const {
    if (!move.IsOrdinary() || !IsBoardSquare(move.m_nAfterPos)) return 0;
    return Value(ply, move.m_bSrcNari, move.m_nSrcKind, SquareIndex81(move.m_nAfterPos));
}

uint32_t CHistoryTable::UpdateCount(int ply) const {
    return ply < 0 || ply >= kPlies ? 0 : m_UpdateCount[ply].load(std::memory_order_relaxed);
}

void CHistoryTable::Clear() {
    // The constructor calls this too, so a new table starts at zero.
    CSpinGuard guard(m_nLock);
    for (auto& byPly : m_Counter)
        for (auto& byNari : byPly)
            for (auto& byKind : byNari)
                for (auto& c : byKind) c.store(0, std::memory_order_relaxed);
    for (auto& n : m_UpdateCount) n.store(0, std::memory_order_relaxed);
}

}  // namespace marovan
