#pragma once
// CHistoryTable: how often a move (by ply, promoted state, kind and destination) was best, as
// saturating 16-bit counters, plus the number of updates per ply.
#include <atomic>
#include <cstdint>

#include "board/sst.h"

namespace marovan {

class CHistoryTable {
public:
    static constexpr int kPlies = 20;
    static constexpr int kSquares = 81;

    CHistoryTable();
    CHistoryTable(const CHistoryTable&) = delete;
    CHistoryTable& operator=(const CHistoryTable&) = delete;

    // Raises the move's counter (up to 65535) and the ply's update count; only below ply 20 and for
    // an ordinary move.
    void Update(int ply, const CSST& move);
    // The move's counter at the ply; 0 from ply 20 on and for anything but an ordinary move.
    int Value(int ply, const CSST& move) const;
    int Value(int ply, int promoted, int kind, int square) const;
    // Updates made at the ply since the last Clear.
    uint32_t UpdateCount(int ply) const;
    void Clear();

    // Destination index column + 9 * row of a board square.
    static int SquareIndex81(int square) { return FileColumn(square) + 9 * RankRow(square); }

private:
    // Read lock-free by the move generators; the lock keeps the saturation test and the count together.
    std::atomic<uint16_t> m_Counter[kPlies][2][8][kSquares];
    std::atomic<uint32_t> m_UpdateCount[kPlies];
    std::atomic<uint8_t> m_nLock{0};
};

}  // namespace marovan
