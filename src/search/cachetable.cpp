/*
 * Implements the cell table. Init sizes the array and allocates it through an allocator; Probe and
 * Store dispatch on the probe mode to buckets or linear probing. Every cell is read and written
 * under its own spin lock. The used counter drives the fullness rule, and misses on other
 * positions are counted as collisions.
 */
#include "search/cachetable.h"

#include <climits>
#include <memory>

#include "platform/output.h"
#include "platform/spinlock.h"
#include "platform/strformat.h"

namespace marovan {

template <class Cell>
uint32_t CCacheTable<Cell>::CellCountFor(size_t bytes) {
    // The odd count spreads hash values over the slots with a plain modulo.
    constexpr size_t kMaxEven = 0xFFFFFFFCu;
    // Example: a quotient of 10 gives 11 cells, and 11 gives 13.
    size_t q = bytes / sizeof(Cell);
    // The cap keeps q + 1 and q + 2 within uint32: both end at 0xFFFFFFFD at most.
    if (q > kMaxEven) q = kMaxEven;
    return static_cast<uint32_t>(q % 2 == 1 ? q + 2 : q + 1);
}

template <class Cell>
bool CCacheTable<Cell>::Init(size_t bytes, int probeMode, ITableAllocator* allocator) {
    // Releasing first means a failed Init leaves the table empty, not holding the old array.
    Release();
    const uint32_t cells = CellCountFor(bytes);
    Output(Format("   確保予定 : ハッシュサイズ:%3dMB セル数:%u\r\n", static_cast<int>(bytes >> 20), cells));
    ITableAllocator* alloc = allocator ? allocator : &DefaultTableAllocator();
    const size_t total = static_cast<size_t>(cells) * sizeof(Cell);
    void* p = alloc->Allocate(total);
    if (p == nullptr) {
        OutputError(" CCache::Init() 領域確保エラー\r\n");
        return false;
    }
    // uninitialized_value_construct_n returns the end pointer, so subtracting the count gives the
    // start; value construction zeroes each cell.
    m_pCells = std::uninitialized_value_construct_n(static_cast<Cell*>(p), cells) - cells;
    m_nCells = cells;
    m_nProbeMode = probeMode;
    // The allocator and byte size are kept so that Release frees the memory through the same
    // allocator with the same size.
    m_pAllocator = alloc;
    m_nAllocated = total;
    m_nUsed.Reset();
    m_nCollisions.Reset();
    Output(Format("   ハッシュサイズ:%3dMB セル数:%u\r\n", static_cast<int>(total >> 20), cells));
    return true;
}

template <class Cell>
void CCacheTable<Cell>::Release() {
    if (m_pCells != nullptr) {
        // The cells are destroyed before their raw memory goes back to the allocator.
        std::destroy_n(m_pCells, m_nCells);
        m_pAllocator->Free(m_pCells, m_nAllocated);
    }
    m_pCells = nullptr;
    m_nCells = 0;
    m_nAllocated = 0;
    m_nUsed.Reset();
    m_nCollisions.Reset();
}

template <class Cell>
void CCacheTable<Cell>::Clear() {
    if (m_pCells == nullptr) {
        OutputError("CCache::Clear() 初期化を行う前にクリアしようとした\r\n");
        return;
    }
    const Cell empty;
    for (uint32_t i = 0; i < m_nCells; ++i) m_pCells[i] = empty;
    m_nUsed.Reset();
    m_nCollisions.Reset();
}

template <class Cell>
void CCacheTable<Cell>::SetZeroDepth() {
    if (m_pCells == nullptr) {
        OutputError("CCache::SetZeroDepth() 初期化を行っていない\r\n");
        return;
    }
    // The cells stay valid; only their depth is reset.
    for (uint32_t i = 0; i < m_nCells; ++i) m_pCells[i].m_nDepth = 0;
}

template <class Cell>
uint32_t CCacheTable<Cell>::SlotOf(const CCacheKey& key) const {
    // Guards against a modulo by zero when there is no array.
    if (m_nCells == 0) return 0;
    if (m_nProbeMode == kProbeBucket) {
        // Leftover cells past the last whole bucket are never used in bucket mode: 13 cells give 3
        // buckets starting at slots 0, 4 and 8, and cell 12 is never touched.
        const uint32_t buckets = m_nCells / BucketCells();
        return static_cast<uint32_t>((key.m_nMochigomaPack ^ key.m_nHash) % buckets) * BucketCells();
    }
    return static_cast<uint32_t>(key.m_nHash % m_nCells);
}

template <class Cell>
bool CCacheTable<Cell>::PeekSlot(uint32_t slot, Cell& out) {
    if (m_pCells == nullptr || slot >= m_nCells) return false;
    Cell& c = m_pCells[slot];
    CSpinGuard guard(c.m_nLock);
    out = c;
    return true;
}

template <class Cell>
bool CCacheTable<Cell>::Probe(const CCacheKey& key, Cell& out) {
    if (m_pCells == nullptr) return false;
    if (m_nProbeMode == kProbeBucket) return ProbeBucket(key, out);
    uint32_t slot = SlotOf(key);
    // Linear probing: one pass at most, so that a table without an empty cell cannot hold us.
    for (uint32_t n = 0; n < m_nCells; ++n) {
        Cell& c = m_pCells[slot];
        {
            CSpinGuard guard(c.m_nLock);
            // An empty cell ends the chain, because Store would have placed the position there or
            // earlier.
            if (!c.IsValid()) return false;
            if (c.Matches(key)) {
                out = c;
                return true;
            }
            // A cell with the same hash that does not match is not counted as a collision.
            if (c.m_nHash != key.m_nHash) CountCollision();
        }
        // Wraps to slot 0 past the end of the array.
        if (++slot == m_nCells) slot = 0;
    }
    return false;
}

template <class Cell>
bool CCacheTable<Cell>::Store(const Cell& cell) {
    // A cell that is not valid would read as empty, so it is refused.
    if (m_pCells == nullptr || !cell.IsValid()) return false;
    if (m_nProbeMode == kProbeBucket) return StoreBucket(cell);
    uint32_t slot = SlotOf(cell.Key());
    const CCacheKey key = cell.Key();
    for (uint32_t n = 0; n < m_nCells; ++n) {
        Cell& c = m_pCells[slot];
        {
            CSpinGuard guard(c.m_nLock);
            if (!c.IsValid()) {
                // Past 90 % no new position comes in, so that a probe always meets an empty cell soon.
                if (IsFull()) return false;
                c = cell;
                // Only filling an empty cell raises the used count.
                m_nUsed.Add();
                return true;
            }
            if (c.Matches(key)) {
                // Equal depth overwrites; a shallower result is dropped.
                if (cell.m_nDepth < c.m_nDepth) return false;
                c = cell;
                return true;
            }
            if (c.m_nHash != key.m_nHash) CountCollision();
        }
        if (++slot == m_nCells) slot = 0;
    }
    return false;
}

template <class Cell>
bool CCacheTable<Cell>::ProbeBucket(const CCacheKey& key, Cell& out) {
    const uint32_t first = SlotOf(key);
    bool others = false;  // the bucket holds other positions: a miss that counts as a collision
    for (uint32_t i = 0; i < BucketCells(); ++i) {
        Cell& c = m_pCells[first + i];
        CSpinGuard guard(c.m_nLock);
        // In a bucket an empty cell is skipped; it does not end the scan as it does in linear
        // probing.
        if (!c.IsValid()) continue;
        if (c.Matches(key)) {
            out = c;
            return true;
        }
        others = true;
    }
    if (others) CountCollision();
    return false;
}

template <class Cell>
bool CCacheTable<Cell>::StoreBucket(const Cell& cell) {
    const uint32_t first = SlotOf(cell.Key());
    const CCacheKey key = cell.Key();
    // The generation is read once, so every cell in this store is compared with the same value.
    const uint8_t generation = m_nGeneration;
    uint32_t victim = first;
    int leastWorth = INT_MAX;
    for (uint32_t i = 0; i < BucketCells(); ++i) {
        Cell& c = m_pCells[first + i];
        CSpinGuard guard(c.m_nLock);
        if (c.IsValid() && c.Matches(key)) {
            // A deeper bound of this search stays, unless the new result is exact.
            if (c.m_nGeneration == generation && cell.m_nDepth < c.m_nDepth &&
                cell.Bound() != CacheBound::kExact)
                return false;
            c = cell;
            c.m_nGeneration = generation;
            return true;
        }
        const int worth =
            c.IsValid() ? c.m_nDepth - 8 * static_cast<uint8_t>(generation - c.m_nGeneration) : INT_MIN;
        // A strict comparison keeps the earliest cell among equals.
        if (worth < leastWorth) {
            leastWorth = worth;
            victim = first + i;
        }
    }
    // Another thread may have written the victim meanwhile; it is replaced all the same.
    Cell& c = m_pCells[victim];
    CSpinGuard guard(c.m_nLock);
    // Only replacing an empty cell adds to the used count.
    if (!c.IsValid()) m_nUsed.Add();
    c = cell;
    c.m_nGeneration = generation;
    return true;
}

// Explicit instantiations for the two cell types declared extern in the header.
template class CCacheTable<CCacheCell>;
template class CCacheTable<CCacheTsumeCell>;

}  // namespace marovan
