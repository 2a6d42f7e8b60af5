#include "search/cachetable.h"

#include <memory>

#include "platform/output.h"
#include "platform/spinlock.h"
#include "platform/strformat.h"

namespace marovan {

template <class Cell>
uint32_t CCacheTable<Cell>::CellCountFor(size_t bytes) {
    // The odd count spreads hash values over the slots with a plain modulo.
    constexpr size_t kMaxEven = 0xFFFFFFFCu;
    size_t q = bytes / sizeof(Cell);
    if (q > kMaxEven) q = kMaxEven;
    return static_cast<uint32_t>(q % 2 == 1 ? q + 2 : q + 1);
}

template <class Cell>
bool CCacheTable<Cell>::Init(size_t bytes, int probeMode, ITableAllocator* allocator) {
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
    m_pCells = std::uninitialized_value_construct_n(static_cast<Cell*>(p), cells) - cells;
    m_nCells = cells;
    m_nProbeMode = probeMode;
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
    for (uint32_t i = 0; i < m_nCells; ++i) m_pCells[i].m_nDepth = 0;
}

template <class Cell>
uint32_t CCacheTable<Cell>::SlotOf(const CCacheKey& key) const {
    if (m_nCells == 0) return 0;
    const uint64_t h = m_nProbeMode == kProbeSingle ? (key.m_nMochigomaPack ^ key.m_nHash) : key.m_nHash;
    return static_cast<uint32_t>(h % m_nCells);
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
    uint32_t slot = SlotOf(key);
    if (m_nProbeMode == kProbeSingle) {
        Cell& c = m_pCells[slot];
        CSpinGuard guard(c.m_nLock);
        if (!c.IsValid()) return false;
        if (c.m_nHash != key.m_nHash) {
            CountCollision();
            return false;
        }
        if (c.m_nMochigomaPack != key.m_nMochigomaPack || c.m_nSide != key.m_nSide) return false;
        out = c;
        return true;
    }
    // Linear probing: one pass at most, so that a table without an empty cell cannot hold us.
    for (uint32_t n = 0; n < m_nCells; ++n) {
        Cell& c = m_pCells[slot];
        {
            CSpinGuard guard(c.m_nLock);
            if (!c.IsValid()) return false;
            if (c.Matches(key)) {
                out = c;
                return true;
            }
            if (c.m_nHash != key.m_nHash) CountCollision();
        }
        if (++slot == m_nCells) slot = 0;
    }
    return false;
}

template <class Cell>
bool CCacheTable<Cell>::Store(const Cell& cell) {
    if (m_pCells == nullptr || !cell.IsValid()) return false;
    uint32_t slot = SlotOf(cell.Key());
    if (m_nProbeMode == kProbeSingle) {
        Cell& c = m_pCells[slot];
        CSpinGuard guard(c.m_nLock);
        if (!c.IsValid()) {
            c = cell;
            m_nUsed.Add();
            return true;
        }
        if (cell.m_nDepth < c.m_nDepth) return false;
        c = cell;
        return true;
    }
    const CCacheKey key = cell.Key();
    for (uint32_t n = 0; n < m_nCells; ++n) {
        Cell& c = m_pCells[slot];
        {
            CSpinGuard guard(c.m_nLock);
            if (!c.IsValid()) {
                // Past 90 % no new position comes in, so that a probe always meets an empty cell soon.
                if (IsFull()) return false;
                c = cell;
                m_nUsed.Add();
                return true;
            }
            if (c.Matches(key)) {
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

template class CCacheTable<CCacheCell>;
template class CCacheTable<CCacheTsumeCell>;

}  // namespace marovan
