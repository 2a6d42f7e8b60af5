// The handed-out set of a generator.
#include <cstring>

#include "board/movegen.h"
#include "board/notation.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// A destination off the board would alias another move's bit: it counts as an overflow too.
int UniqBit(const CSST& m) {
    // An off-board destination returns kBits, so every caller's bit >= kBits test catches it as an
    // overflow.
    if (!IsBoardSquare(m.m_nAfterPos)) return CSSTUniq::kBits;
    // Each piece index owns 162 bits: 81 squares times two promotion states. For example, index 3
    // moving to rank row 2, file column 4 with promotion gives 3*162 + (2*9+4)*2 + 1 = 531.
    return m.m_nSrcIndex * 162 + (RankRow(m.m_nAfterPos) * 9 + FileColumn(m.m_nAfterPos)) * 2 +
           m.m_bAfterNari;
}

// Dumps every field of the move for the overflow report in isSet.
std::string MemberLine(const CSST& m) {
    return Format(
        "m_nSrcIndex:%d m_nSrcKind:%d m_nSrcOwner:%d m_nSrcPos:%d m_bSrcNari:%d m_nAfterPos:%d "
        "m_bAfterNari:%d "
        "m_nGetIndex:%d m_nGetKind:%d m_bGetNari:%d m_nStatus:%d\r\n",
        m.m_nSrcIndex, m.m_nSrcKind, m.m_nSrcOwner, m.m_nSrcPos, m.m_bSrcNari, m.m_nAfterPos, m.m_bAfterNari,
        m.m_nGetIndex, m.m_nGetKind, m.m_bGetNari, m.m_nStatus);
}

}  // namespace

// Empties the set: every board-move bit and the separate pass flag.
void CSSTUniq::Clear() {
    std::memset(m_Bits, 0, sizeof m_Bits);
    m_bPass = false;
}

// Returns true only the first time a move is recorded. A pass lives in its own flag because it has
// no destination square.
bool CSSTUniq::Set(const CSST& move) {
    if (move.IsPass()) {
        const bool added = !m_bPass;
        m_bPass = true;
        return added;
    }
    const int bit = UniqBit(move);
    if (bit >= kBits) {
        OutputError("CSSTUniq::Set() オーバーフロー!!\r\n");
        return false;
    }
    // bit >> 6 picks the 64-bit word and bit & 63 the position inside it; bit 531 is word 8,
    // position 19.
    const uint64_t mask = uint64_t{1} << (bit & 63);
    const bool added = (m_Bits[bit >> 6] & mask) == 0;
    m_Bits[bit >> 6] |= mask;
    return added;
}

bool CSSTUniq::isSet(const CSST& move) const {
    if (move.IsPass()) return m_bPass;
    const int bit = UniqBit(move);
    if (bit >= kBits) {
        // Unlike Set, the report here also carries the raw fields and the move's notation.
        OutputError("CSSTUniq::isSet() オーバーフロー!!\r\n" + MemberLine(move) + GetString(move) + "\r\n");
        return false;
    }
    return (m_Bits[bit >> 6] >> (bit & 63)) & 1;
}

}  // namespace marovan
