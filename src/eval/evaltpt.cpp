/*
 * A fixed-size evaluation cache. Init takes the cell block from the given or default allocator,
 * constructs the cells and marks each one empty. Lookup and Store pick a cell by the hand pack XOR
 * the hash, modulo the cell count, and hold that cell's spin lock while they compare or write.
 * Release destroys the cells and frees the block through the allocator that gave it. Lookup and
 * Store do nothing useful before Init: with no cells, Lookup always misses and Store drops the
 * value.
 */
#include "eval/evaltpt.h"

#include <memory>

#include "platform/output.h"
#include "platform/spinlock.h"
#include "platform/strformat.h"

namespace marovan {

bool CEvalTPT::Init(ITableAllocator* allocator) {
    Release();
    ITableAllocator* alloc = allocator ? allocator : &DefaultTableAllocator();
    void* p = alloc->Allocate(sizeof(CEvalTPTCell) * kCells);
    if (p == nullptr) {
        OutputError(" CEvalTPTCell::Init() 領域確保エラー\r\n");
        return false;
    }
    // The call returns the end of the constructed range, so subtracting kCells gives back the
    // start of the block.
    m_pCells = std::uninitialized_value_construct_n(static_cast<CEvalTPTCell*>(p), kCells) - kCells;
    m_pAllocator = alloc;
    Output(Format("   ハッシュサイズ:%3dMB セル数:%u\r\n",
                  static_cast<int>((sizeof(CEvalTPTCell) * kCells) >> 20), kCells));
    Clear();
    return true;
}

void CEvalTPT::Release() {
    if (m_pCells != nullptr) {
        std::destroy_n(m_pCells, kCells);
        m_pAllocator->Free(m_pCells, sizeof(CEvalTPTCell) * kCells);
    }
    m_pCells = nullptr;
    m_nUsed.Reset();
}

void CEvalTPT::Clear() {
    if (m_pCells == nullptr) {
        OutputError("CEvalTPT::Clear() 初期化を行う前にクリアしようとした\r\n");
        return;
    }
    for (uint32_t i = 0; i < kCells; ++i) m_pCells[i].m_nSide = 255;
    m_nUsed.Reset();
}

int CEvalTPT::Lookup(const CCacheKey& key) {
    if (m_pCells == nullptr) return kMiss;
    CEvalTPTCell& c = m_pCells[(key.m_nMochigomaPack ^ key.m_nHash) % kCells];
    // One lock a cell rather than one for the table: every thread evaluates all the time.
    CSpinGuard guard(c.m_nLock);
    if (c.m_nSide != key.m_nSide || c.m_nHash != key.m_nHash || c.m_nMochigomaPack != key.m_nMochigomaPack)
        return kMiss;
    return c.m_nValue;
}

void CEvalTPT::Store(const CCacheKey& key, int value) {
    if (m_pCells == nullptr || value < -32768 || value > 32767) return;
    CEvalTPTCell& c = m_pCells[(key.m_nMochigomaPack ^ key.m_nHash) % kCells];
    CSpinGuard guard(c.m_nLock);
    // Only a first fill of an empty cell raises the count; overwriting a filled cell leaves it as
    // it is.
    if (c.m_nSide == 255) m_nUsed.Add();
    c.m_nHash = key.m_nHash;
    c.m_nMochigomaPack = key.m_nMochigomaPack;
    c.m_nValue = static_cast<int16_t>(value);
    c.m_nSide = key.m_nSide;
}

}  // namespace marovan
