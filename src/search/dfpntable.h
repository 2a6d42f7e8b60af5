#pragma once
// The proof-number table of the mate solver: proof and disproof numbers per position, keyed by the
// board hash (side to move included) and the attacker's hand. A proven entry keeps the proof pieces
// (the least hand that still mates) and a disproven one the disproof pieces (the most hand that still
// fails), so that one entry answers for every hand it dominates.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "board/board.h"
#include "board/types.h"

namespace marovan {

inline constexpr uint32_t kDfpnInfinite = 0x7FFFFFFFu;

// Hands in the MochigomaPack layout; every field has a free top bit, so one subtraction compares
// all seven counts at once.
inline constexpr uint32_t kHandGuard = 0x80888888u;
// a holds at least as many pieces of every kind as b.
inline bool HandDominates(MochigomaPack a, MochigomaPack b) {
    return (((a | kHandGuard) - b) & kHandGuard) == kHandGuard;
}
// The hand of `side` packed like side 0's MochigomaPack.
MochigomaPack HandOf(const CBoard& board, int side);
inline MochigomaPack HandAdd(MochigomaPack hand, int kind, int n) {
    return PackWithCount(hand, kind, PackCount(hand, kind) + n);
}

struct CDfpnEntry {
    uint64_t m_nKey = 0;  // 0: empty
    MochigomaPack m_nHand = 0;
    uint32_t m_nPn = 1;
    uint32_t m_nDn = 1;
    uint32_t m_nWork = 0;  // nodes spent on it: the costly entries stay
    uint32_t m_nDist = 0;  // proven: plies to mate along the proof found
    // Refuted only because the defender can return to this position (a repetition): the
    // refutation holds where that position is on the path.
    uint64_t m_nLoopKey = 0;
};
static_assert(sizeof(CDfpnEntry) == 40);

// What a probe found: the numbers to use and, for a proven or disproven position, the pieces.
struct CDfpnProbe {
    uint32_t m_nPn = 1;
    uint32_t m_nDn = 1;
    uint32_t m_nDist = 0;
    MochigomaPack m_nPieces = 0;
    uint64_t m_nLoopKey = 0;
    bool m_bFound = false;
};

class CDfpnTable {
public:
    static constexpr int kClusterSize = 4;

    // Sizes the table to `megabytes`; false when the memory is not there. Fresh pages come zeroed
    // from the system, so a large table costs nothing until it is used.
    bool Init(size_t megabytes);
    void Clear();
    // Large pages spare a long solve the address translation of each random probe; a short one
    // would pay for clearing a large page on each first touch.
    void AdviseLargePages() const;
    size_t Entries() const { return m_nClusters * kClusterSize; }
    // Permille of the entries in use (a sample of the first clusters).
    int FillPermille() const;

    CDfpnProbe Probe(uint64_t key, MochigomaPack hand) const;
    void Prefetch(uint64_t key) const {
        const char* p = reinterpret_cast<const char*>(Cluster(key == 0 ? 1 : key));
        for (size_t line = 0; line < sizeof(CDfpnEntry) * kClusterSize; line += 64)
            __builtin_prefetch(p + line);
    }
    // Stores the numbers of (key, hand); a proof is stored under its proof pieces and a disproof
    // under its disproof pieces, which the caller passes as `hand`.
    // A refutation through a repetition names the repeated position in `loopKey` and answers
    // only for its own hand.
    void Store(uint64_t key, MochigomaPack hand, uint32_t pn, uint32_t dn, uint32_t dist, uint32_t work,
               uint64_t loopKey = 0);

private:
    struct CFree {
        void operator()(CDfpnEntry* p) const;
    };
    CDfpnEntry* Cluster(uint64_t key) const { return m_pEntries.get() + (key & m_nMask) * kClusterSize; }

    std::unique_ptr<CDfpnEntry, CFree> m_pEntries;
    size_t m_nClusters = 0;
    uint64_t m_nMask = 0;
};

}  // namespace marovan
