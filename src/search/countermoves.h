#pragma once
// CCounterMoves: a counter-move table. Table A keeps the reply to the opponent's last move, table B
// the follow-up to the own move two plies back; entries are moves packed as CCacheSSTCell with the
// ply of the writer in the depth bits, nearer the root winning.
#include <atomic>
#include <cstdint>
#include <memory>

#include "board/cachesst.h"
#include "board/sst.h"

namespace marovan {

class CCounterMoves {
public:
    // Every index a key can have: 2 sides x 2 promoted states x 8 kinds x 82 sources (the 81 squares
    // and the drop) x 82 destinations.
    static constexpr int kEntries = 215168;

    CCounterMoves();
    CCounterMoves(const CCounterMoves&) = delete;
    CCounterMoves& operator=(const CCounterMoves&) = delete;

    // Entry of a key move for a reply by `side`: kind*6724 + side*107584 + promoted*53792 + from*82
    // + to, squares as column + 9 * row, a drop's source as 81. -1 for a key move that has no entry
    // (invalid record, pass, squares off the board).
    static int Index(const CSST& key, int side);

    // Writes the reply when the entry is empty or `ply` is smaller than the stored one. Nothing when
    // either move is missing or a pass.
    void Update(const CSST& key, const CSST& reply, int ply);
    // The packed reply for the key move (CCacheSSTCell::FromPacked), or 0 for none.
    uint32_t Lookup(const CSST& key, int side) const;
    void Clear();

private:
    // Entries are atomic so that a look-up needs no lock; the lock serialises the compare-and-write.
    std::unique_ptr<std::atomic<uint32_t>[]> m_Entry;
    std::atomic<uint8_t> m_nLock{0};
};

}  // namespace marovan
