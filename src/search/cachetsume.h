#pragma once
// CCacheTsume: the mate-attack and mate-defence tables, with the look-up by hand dominance.
#include "search/cachetable.h"

namespace marovan {

class CCacheTsume : public CCacheTable<CCacheTsumeCell> {
public:
    // The exact position, or else the first cell of the chain with the same board and side whose
    // proven mate still holds with the position's hand: Black attacking (attack table, Black to move;
    // defence table, White to move) accepts a Black hand at least as large with a stored 30000;
    // White attacking accepts a Black hand at most as large with a stored -30000. The chain ends at
    // the first empty cell and is never longer than one pass over the table.
    bool ProbeDominant(const CCacheKey& key, CCacheTsumeCell& out);
};

}  // namespace marovan
