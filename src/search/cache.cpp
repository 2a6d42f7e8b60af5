/*
 * Counts how often a position occurs in the repetition table, by probing for its cell and storing
 * the incremented count.
 */
#include "search/cache.h"

#include <climits>

namespace marovan {

void CCache::EnterRepetition(const CCacheKey& key, bool inCheck) {
    CCacheCell cell;
    int count = 1;
    if (Probe(key, cell)) count = cell.m_nScore + 1;
    cell.Set(key.m_nHash, key.m_nMochigomaPack, count, INT_MIN, INT_MAX, key.m_nSide, kCacheSennichite, 0, 0,
             inCheck, CSST::Invalid());
    Store(cell);
}

}  // namespace marovan
