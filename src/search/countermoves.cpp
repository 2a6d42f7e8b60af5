/*
 * Keeps one packed reply per key move and replying side in a flat array of atomics, where zero
 * marks an empty entry. Index maps a key move to its slot, Update writes under the spin lock, and
 * Lookup reads without locking.
 */
#include "search/countermoves.h"

#include "platform/spinlock.h"

namespace marovan {

namespace {
constexpr int kFromDrop = 81;
int Square81(int sq) { return FileColumn(sq) + 9 * RankRow(sq); }
}  // namespace

CCounterMoves::CCounterMoves() : m_Entry(new std::atomic<uint32_t>[kEntries]) { Clear(); }

int CCounterMoves::Index(const CSST& key, int side) {
    if (!key.IsOrdinary() || key.m_nSrcKind >= kKindNum || !IsBoardSquare(key.m_nAfterPos)) return -1;
    int from = kFromDrop;
    if (!key.IsDrop()) {
        if (!IsBoardSquare(key.m_nSrcPos)) return -1;
        from = Square81(key.m_nSrcPos);
    }
    // Example: kind 2, side 1, unpromoted, a drop (source 81) to square 0 gives 13448 + 107584 +
    // 6642 + 0 = 127674.
    return key.m_nSrcKind * 6724 + (side & 1) * 107584 + (key.m_bSrcNari ? 53792 : 0) + from * 82 +
           Square81(key.m_nAfterPos);
}

void CCounterMoves::Update(const CSST& key, const CSST& reply, int ply) {
    if (!reply.IsOrdinary()) return;
    // The reply's owner chooses which side half of the array is used.
    const int index = Index(key, reply.m_nSrcOwner);
    if (index < 0) return;
    const uint32_t packed = CCacheSSTCell::Pack(reply, ply).Packed();
    CSpinGuard guard(m_nLock);
    const uint32_t stored = m_Entry[index].load(std::memory_order_relaxed);
    // Entries from nearer the root win.
    if (stored == 0 || ply < CCacheSSTCell::FromPacked(stored).Depth()) {
        m_Entry[index].store(packed, std::memory_order_relaxed);
    }
}

uint32_t CCounterMoves::Lookup(const CSST& key, int side) const {
    const int index = Index(key, side);
    return index < 0 ? 0 : m_Entry[index].load(std::memory_order_relaxed);
}

void CCounterMoves::Clear() {
    CSpinGuard guard(m_nLock);
    for (int i = 0; i < kEntries; ++i) m_Entry[i].store(0, std::memory_order_relaxed);
}

}  // namespace marovan
