/*
 * Keeps the mate solver's table as a power-of-two count of four-entry clusters, picked by the
 * key's low bits. Probe scans one cluster and combines its proofs, disproofs and open numbers
 * under hand dominance. Store overwrites the matching entry, or an open one that a new proof
 * covers, or else an empty or least-worked slot. Key 0 marks an empty slot, so a real key of 0 is
 * kept as 1 by both Probe and Store. HandOf brings the second side's hand into the first side's
 * packing, so hands compare by HandDominates.
 */
#include "search/dfpntable.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace marovan {

namespace {

// A real key of 0 would read as an empty entry.
uint64_t StoredKey(uint64_t key) { return key == 0 ? 1 : key; }

}  // namespace

MochigomaPack HandOf(const CBoard& board, int side) {
    // Side 0's pack already has this layout. Side 1's is rebuilt one kind at a time from its
    // counts.
    if (side == 0) return board.m_nMochigomaPack;
    MochigomaPack hand = 0;
    for (int kind = kRook; kind <= kPawn; ++kind)
        hand = PackWithCount(hand, kind, board.m_nMochigomaNum[1][kind]);
    return hand;
}

void CDfpnTable::CFree::operator()(CDfpnEntry* p) const { std::free(p); }

bool CDfpnTable::Init(size_t megabytes) {
    // For example, 32 MB is 33554432 bytes and a cluster is 4 × 40 = 160 bytes. Clusters double
    // while twice as many still fit: 65536 × 320 ≤ 33554432 gives 131072, and 131072 × 320 does
    // not. The table therefore takes 20 MB.
    const size_t bytes = std::max<size_t>(megabytes, 1) << 20;
    size_t clusters = 1;
    while (clusters * 2 * kClusterSize * sizeof(CDfpnEntry) <= bytes) clusters *= 2;
    // At the same size, the memory is kept and only emptied.
    if (clusters == m_nClusters && m_pEntries) {
        Clear();
        return true;
    }
    m_pEntries.reset();
    m_nClusters = 0;
    // calloc: an empty entry is all zero bits, and the system hands out zeroed pages on first touch.
    auto* p = static_cast<CDfpnEntry*>(std::calloc(clusters * kClusterSize, sizeof(CDfpnEntry)));
    // On failure, the old table is already released and the cluster count is 0.
    if (p == nullptr) return false;
    m_pEntries.reset(p);
    m_nClusters = clusters;
    // The mask works because the cluster count is a power of two.
    m_nMask = clusters - 1;
    return true;
}

void CDfpnTable::AdviseLargePages() const {
    const auto start = reinterpret_cast<uintptr_t>(m_pEntries.get());
    // The start is rounded up and the end rounded down to 2 MiB boundaries, so only whole aligned
    // regions are advised. A table smaller than one region gets no advice.
    const uintptr_t first = (start + 0x1FFFFF) & ~uintptr_t{0x1FFFFF};
    const uintptr_t end = (start + Entries() * sizeof(CDfpnEntry)) & ~uintptr_t{0x1FFFFF};
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void CDfpnTable::Clear() {
    if (!m_pEntries) return;
    // The explicit zeros match calloc's state. A default-built entry would have pn and dn set to
    // 1.
    std::fill(m_pEntries.get(), m_pEntries.get() + Entries(), CDfpnEntry{0, 0, 0, 0, 0, 0, 0});
}

int CDfpnTable::FillPermille() const {
    if (!m_pEntries) return 0;
    // Only the first 4000 entries (1000 clusters) are counted, so the figure is a sample.
    const size_t n = std::min<size_t>(Entries(), 4000);
    size_t used = 0;
    for (size_t i = 0; i < n; ++i) used += m_pEntries.get()[i].m_nKey != 0 ? 1 : 0;
    return static_cast<int>(used * 1000 / n);
}

CDfpnProbe CDfpnTable::Probe(uint64_t key, MochigomaPack hand) const {
    CDfpnProbe r;
    key = StoredKey(key);
    const CDfpnEntry* c = Cluster(key);
    for (int i = 0; i < kClusterSize; ++i) {
        const CDfpnEntry& e = c[i];
        if (e.m_nKey != key) continue;
        // A proof answers for any probed hand holding at least its proof pieces, and returns its
        // length and pieces.
        if (e.m_nPn == 0) {
            if (HandDominates(hand, e.m_nHand)) return {0, kDfpnInfinite, e.m_nDist, e.m_nHand, 0, true};
            continue;
        }
        if (e.m_nDn == 0) {
            // A repetition refutation answers only for its exact hand. Other disproofs answer for
            // any hand their disproof pieces cover.
            if (e.m_nLoopKey != 0 ? e.m_nHand == hand : HandDominates(e.m_nHand, hand))
                return {kDfpnInfinite, 0, 0, e.m_nHand, e.m_nLoopKey, true};
            continue;
        }
        // Only an exact-hand open entry sets m_bFound. Several of them keep the largest pn and dn.
        if (e.m_nHand == hand) {
            r.m_nPn = std::max(r.m_nPn, e.m_nPn);
            r.m_nDn = std::max(r.m_nDn, e.m_nDn);
            r.m_bFound = true;
        } else if (HandDominates(hand, e.m_nHand)) {
            // More in hand mates at least as easily: it is at least as hard to refute.
            r.m_nDn = std::max(r.m_nDn, e.m_nDn);
        } else if (HandDominates(e.m_nHand, hand)) {
            // Less in hand is at least as hard to prove, so that entry's pn is a lower bound.
            r.m_nPn = std::max(r.m_nPn, e.m_nPn);
        }
    }
    // With no usable entry, pn and dn stay 1 and m_bFound is false.
    return r;
}

void CDfpnTable::Store(uint64_t key, MochigomaPack hand, uint32_t pn, uint32_t dn, uint32_t dist,
                       uint32_t work, uint64_t loopKey) {
    key = StoredKey(key);
    CDfpnEntry* c = Cluster(key);
    CDfpnEntry* victim = nullptr;
    for (int i = 0; i < kClusterSize; ++i) {
        CDfpnEntry& e = c[i];
        // The same key and hand are overwritten in place.
        if (e.m_nKey == key && e.m_nHand == hand) {
            victim = &e;
            break;
        }
        if (e.m_nKey == key && pn == 0 && e.m_nPn != 0 && e.m_nDn != 0 && HandDominates(e.m_nHand, hand)) {
            // The new proof answers for this open entry as well.
            victim = &e;
            break;
        }
        // An empty slot beats any occupied one, and the first empty slot found is kept.
        if (e.m_nKey == 0) {
            if (victim == nullptr || victim->m_nKey != 0) victim = &e;
            continue;
        }
        // Among occupied slots, the one with the least work is replaced.
        if (victim == nullptr || (victim->m_nKey != 0 && e.m_nWork < victim->m_nWork)) victim = &e;
    }
    // Work carries over only for the same key and hand. A replaced entry's work is dropped.
    const uint32_t earlier = victim->m_nKey == key && victim->m_nHand == hand ? victim->m_nWork : 0;
    victim->m_nKey = key;
    victim->m_nHand = hand;
    victim->m_nPn = pn;
    victim->m_nDn = dn;
    victim->m_nDist = dist;
    victim->m_nWork = std::max(work, earlier);
    victim->m_nLoopKey = loopKey;
}

}  // namespace marovan
