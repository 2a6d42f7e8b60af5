/*
 * Fills a table cell from a search result. Set stamps the key, the clamped score and depth, the
 * bound type and the flags, then calls SetMove, which packs the best move into three bytes plus
 * two promotion flag bits.
 */
#include "board/cachecell.h"

#include <algorithm>

namespace marovan {

void CCacheCell::Set(uint64_t hash, MochigomaPack pack, int score, int alpha, int beta, int side, int mode,
                     int depth, int iteration, bool flag5, const CSST& move) {
    m_nHash = hash;
    m_nMochigomaPack = pack;
    // Clamped to the int16 range so that an out-of-range score saturates instead of wrapping. For
    // example, 40000 is stored as 32767.
    m_nScore = static_cast<int16_t>(std::clamp(score, -32768, 32767));
    m_nMode = static_cast<uint8_t>(mode);
    m_nSide = static_cast<uint8_t>(side);
    m_nDepth = static_cast<uint8_t>(std::clamp(depth, 0, 255));
    m_nRepLevel = static_cast<uint8_t>(std::clamp(iteration, 0, 255));
    // The bound is taken from the unclamped score. With alpha -50 and beta 50, a score of -50
    // gives kUpper, 50 gives kLower, and 10 gives kExact. The bound then goes into bits 1-2
    // through the shift by one.
    const CacheBound bound = score <= alpha  ? CacheBound::kUpper
                             : score >= beta ? CacheBound::kLower
                                             : CacheBound::kExact;
    m_nFlags = static_cast<uint8_t>(kCacheFlagValid | (static_cast<uint8_t>(bound) << 1) |
                                    (flag5 ? kCacheFlag5 : 0));
    SetMove(move);
}

void CCacheCell::SetMove(const CSST& move) {
    // Both promotion bits are cleared first, so that a move written over an earlier one cannot
    // inherit its flags; the valid, bound and flag5 bits are kept.
    m_nFlags &= static_cast<uint8_t>(~(kCacheFlagSrcNari | kCacheFlagAfterNari));
    if (move.IsOrdinary()) {
        m_nSrcKind = move.m_nSrcKind;
        m_nSrcPos = move.m_nSrcPos;
        m_nAfterPos = move.m_nAfterPos;
        if (move.m_bSrcNari) m_nFlags |= kCacheFlagSrcNari;
        if (move.m_bAfterNari) m_nFlags |= kCacheFlagAfterNari;
    } else if (move.IsPass()) {
        m_nSrcKind = 0;
        m_nSrcPos = 0;
        m_nAfterPos = kNoSquare;
    } else {
        m_nSrcKind = kCacheNoMoveKind;
        m_nSrcPos = 0;
        m_nAfterPos = 0;
    }
}

}  // namespace marovan
