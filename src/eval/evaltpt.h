#pragma once
// CEvalTPT: the evaluation cache, a fixed 16 MB table of evaluation values by position.
#include <atomic>
#include <cstdint>

#include "board/cachecell.h"
#include "platform/statcounter.h"
#include "platform/tableallocator.h"

namespace marovan {

struct CEvalTPTCell {
    uint64_t m_nHash = 0;
    uint32_t m_nMochigomaPack = 0;
    int16_t m_nValue = 0;
    uint8_t m_nSide = 255;  // 255 = empty cell
    std::atomic<uint8_t> m_nLock{0};
};
static_assert(sizeof(CEvalTPTCell) == 16);

class CEvalTPT {
public:
    // 2^20 + 1 cells of 16 bytes: the 16 MB; an odd count lets every bit of the key choose the cell.
    static constexpr uint32_t kCells = 1048577;
    // No cell holds it: stored values are 16 bits.
    static constexpr int kMiss = 2000000001;

    CEvalTPT() = default;
    ~CEvalTPT() { Release(); }
    CEvalTPT(const CEvalTPT&) = delete;
    CEvalTPT& operator=(const CEvalTPT&) = delete;

    // Allocates the cells and clears them; false, with a log line, when the memory cannot be had.
    bool Init(ITableAllocator* allocator = nullptr);
    void Release();
    bool IsReady() const { return m_pCells != nullptr; }
    // Empties every cell (when the evaluation parameters change). Not while a search runs.
    void Clear();

    // The stored value of the position, or kMiss.
    int Lookup(const CCacheKey& key);
    // Always overwrites the slot. A value outside 16 bits is not kept (it would come back wrong).
    void Store(const CCacheKey& key, int value);

    uint32_t Used() const { return static_cast<uint32_t>(m_nUsed.Load()); }
    double FillPercent() const { return m_pCells ? Used() * 100.0 / kCells : 0.0; }

private:
    CEvalTPTCell* m_pCells = nullptr;
    ITableAllocator* m_pAllocator = nullptr;
    CStatCounter m_nUsed;
};

}  // namespace marovan
