#pragma once
// The move-list store CCacheSST and its four-byte packed move CCacheSSTCell (also the entry format
// of the counter-move tables).
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "board/board.h"
#include "board/cachecell.h"
#include "board/sst.h"
#include "platform/tableallocator.h"

namespace marovan {

// One packed move: kind (255 for an empty record), source (255 a drop), destination (254 a pass),
// and bit 0 m_bAfterNari, bit 1 m_bSrcNari, bits 2-7 a depth 0..63.
struct CCacheSSTCell {
    uint8_t m_nSrcKind = 255;
    uint8_t m_nSrcPos = 0;
    uint8_t m_nAfterPos = 0;
    uint8_t m_nFlags = 0;

    static constexpr int kMaxDepth = 63;  // the depth has the upper six bits of the flags byte

    // Packs a move; a missing move and a depth above 63 are logged (stored as empty and as 63).
    void Init(const CSST* move, int depth);
    // The same without log lines, for the memories (depth clamped to 0..63).
    static CCacheSSTCell Pack(const CSST& move, int depth);

    bool IsEmptyRecord() const { return m_nSrcKind == 255; }
    bool IsPass() const { return m_nAfterPos == kNoSquare; }
    bool AfterNari() const { return (m_nFlags & 1) != 0; }
    bool SrcNari() const { return (m_nFlags & 2) != 0; }
    int Depth() const { return m_nFlags >> 2; }

    uint32_t Packed() const { return std::bit_cast<uint32_t>(*this); }
    static CCacheSSTCell FromPacked(uint32_t v) { return std::bit_cast<CCacheSSTCell>(v); }

    // The move rebuilt for the side to move of the board, with full checking: a drop needs an empty
    // square, no second pawn on the file and the piece in hand; a board move needs the stored piece
    // of the side to move on the source, reaching the destination directly, not taking its own piece,
    // a king not stepping into an attack, and a possible promotion. A pawn, lance or knight move that
    // would leave the piece without a further move is made a promotion. With `report` the failures
    // that point to a hash collision are written to the log; the others fail silently.
    bool Unpack(const CBoard& board, CSST& out, bool report) const;
};
static_assert(sizeof(CCacheSSTCell) == 4);

class CCacheSST {
public:
    static constexpr int kMaxList = 120;

    CCacheSST() = default;
    ~CCacheSST() { Release(); }
    CCacheSST(const CCacheSST&) = delete;
    CCacheSST& operator=(const CCacheSST&) = delete;

    // Cells = bytes / 4. False, with a log line, when the memory cannot be had.
    bool Init(size_t bytes, ITableAllocator* allocator = nullptr);
    void Release();
    bool IsReady() const { return m_pCells != nullptr; }
    // Hands out the store from the start again and zeroes the error count (at the start of a search).
    void Reset();

    // Packs a list behind the ones handed out so far. False (start kNoListStart, count 0) for a list
    // of more than 120 moves or one that does not fit.
    bool Append(const CSSTBase& list, uint32_t& start, int& count);
    // Repacks a reordered list in place when it has exactly `count` moves; otherwise nothing.
    void Rewrite(const CSSTBase& list, uint32_t start, int count);
    // Appends the stored moves unpacked against the board. A range past the cells handed out, or a
    // cell that does not fit the board, fails: the list is emptied and the failure is logged.
    bool GetList(CSSTBase& list, const CBoard& board, uint32_t start, int count);

    uint32_t Capacity() const { return m_nCapacity; }
    uint32_t Last() const;
    int Errors() const { return m_nErrors.load(std::memory_order_relaxed); }
    int FillPercent() const {
        return m_nCapacity == 0 ? 0 : static_cast<int>(static_cast<uint64_t>(Last()) * 100 / m_nCapacity);
    }

private:
    CCacheSSTCell* m_pCells = nullptr;
    uint32_t m_nCapacity = 0;
    uint32_t m_nLast = 0;  // cells handed out; under m_nLock
    std::atomic<int> m_nErrors{0};
    mutable std::atomic<uint8_t> m_nLock{0};
    ITableAllocator* m_pAllocator = nullptr;
    size_t m_nAllocated = 0;
};

}  // namespace marovan
