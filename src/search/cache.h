#pragma once
// CCache: the two normal tables (one slot a position), the similar-mate table and the repetition
// table (linear probing), all of CCacheCell.
#include "search/cachetable.h"

namespace marovan {

class CCache : public CCacheTable<CCacheCell> {
public:
    // Repetition table: counts one more occurrence of the position (1 the first time) in the
    // score field and keeps whether the side to move was in check there. Before a search starts.
    void EnterRepetition(const CCacheKey& key, bool inCheck);
};

}  // namespace marovan
