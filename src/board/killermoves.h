#pragma once
// CSSTKillerMoves: the killer list of one ply, most recent first, shared by the threads of a split.
#include <atomic>
#include <cstdint>

#include "board/sst.h"

namespace marovan {

class CSSTKillerMoves {
public:
    static constexpr int kCapacity = 8;

    CSSTKillerMoves() = default;
    // A copy takes the other list under its lock (a frame may start from its parent's list).
    CSSTKillerMoves(const CSSTKillerMoves& o);
    CSSTKillerMoves& operator=(const CSSTKillerMoves& o);

    // Puts a move at the front: an equal move already listed moves there, a new one pushes the
    // others back and the eighth drops off. Invalid records and passes are ignored.
    void AddUniq(const CSST& move);
    // Copies the list into `out` under the lock (with CSSTBase::Set's checks).
    void CopyTo(CSSTBase& out) const;
    void Clear();
    int Size() const;

private:
    CSSTList8 m_List;
    mutable std::atomic<uint8_t> m_nLock{0};
};

}  // namespace marovan
