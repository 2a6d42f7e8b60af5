#pragma once
// The cell array shared by CCache and CCacheTsume: sizing, clearing, probing and replacement.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "board/cachecell.h"
#include "platform/statcounter.h"
#include "platform/tableallocator.h"

namespace marovan {

// Probe modes: 1 a bucket of kBucketCells cells chosen by (pack ^ hash); 2, 3 and 6 linear probing
// from hash % cells.
enum CacheProbeMode : int {
    kProbeBucket = 1,
    kProbeTsumeOute = 2,
    kProbeTsumeUke = 3,
    kProbeSennichite = 6,
};

// New positions are no longer added to a linear-probing table at this fill, so chains stay short.
inline constexpr int kCacheFullPercent = 90;
inline constexpr uint32_t kBucketCells = 4;

template <class Cell>
class CCacheTable {
public:
    CCacheTable() = default;
    ~CCacheTable() { Release(); }
    CCacheTable(const CCacheTable&) = delete;
    CCacheTable& operator=(const CCacheTable&) = delete;

    // Cells = bytes / cell size + 1 (+ 2 when that quotient is odd), always odd. Frees any previous
    // array, logs the plan and the result, allocates and zeroes. False, with a log line, when the
    // memory cannot be had; the table is then unusable until the next successful Init.
    bool Init(size_t bytes, int probeMode, ITableAllocator* allocator = nullptr);
    void Release();
    bool IsReady() const { return m_pCells != nullptr; }

    // Not while a search runs: these walk the array without the cell locks.
    void Clear();
    void SetZeroDepth();  // keeps the cells' moves for ordering, disables their cut-offs
    // A new search begins: what earlier searches wrote stays and serves by its depth and bound, and
    // is the first to go when a bucket is full.
    void NewGeneration() { ++m_nGeneration; }
    uint8_t Generation() const { return m_nGeneration; }

    // Copies the cell of the position into `out` under its lock. False when the position is absent.
    // A linear-probing scan stops at an empty cell and never looks at more than every cell once.
    bool Probe(const CCacheKey& key, Cell& out);
    // Writes a cell (its key is in the cell) by the table's replacement rule; true when written.
    // Bucket: the position's own cell is overwritten unless it holds a deeper bound of this same
    // search; a new position takes an empty cell, else the one of least worth (depth less eight
    // points a generation of age). The cell gets the table's generation. Linear probing: the
    // position's own cell is overwritten when the new depth is at least the stored one; a new
    // position takes the first empty cell only while the table is below 90 % full.
    bool Store(const Cell& cell);

    uint32_t Cells() const { return m_nCells; }
    uint32_t Used() const { return static_cast<uint32_t>(m_nUsed.Load()); }
    uint64_t Collisions() const { return m_nCollisions.Load(); }
    int ProbeMode() const { return m_nProbeMode; }
    size_t Bytes() const { return static_cast<size_t>(m_nCells) * sizeof(Cell); }
    int FillPercent() const {
        return m_nCells == 0 ? 0 : static_cast<int>(static_cast<uint64_t>(Used()) * 100 / m_nCells);
    }
    bool IsFull() const { return FillPercent() >= kCacheFullPercent; }
    // First slot looked at for a position (the first cell of its bucket).
    uint32_t SlotOf(const CCacheKey& key) const;
    // Copy of one slot, for statistics and tests; false without an array or out of range.
    bool PeekSlot(uint32_t slot, Cell& out);

    static uint32_t CellCountFor(size_t bytes);

protected:
    void CountCollision() { m_nCollisions.Add(); }
    uint32_t BucketCells() const { return m_nCells < kBucketCells ? m_nCells : kBucketCells; }
    bool ProbeBucket(const CCacheKey& key, Cell& out);
    bool StoreBucket(const Cell& cell);

    Cell* m_pCells = nullptr;
    uint32_t m_nCells = 0;
    int m_nProbeMode = kProbeBucket;
    uint8_t m_nGeneration = 0;
    ITableAllocator* m_pAllocator = nullptr;
    size_t m_nAllocated = 0;
    // Written by every search thread. The used count also decides the 90 % rule, so it is exact.
    CStatCounter m_nUsed;
    CStatCounter m_nCollisions;
};

extern template class CCacheTable<CCacheCell>;
extern template class CCacheTable<CCacheTsumeCell>;

}  // namespace marovan
