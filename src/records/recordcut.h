#pragma once
// A game's winner as its record tells it, and records cut short with that result kept: the opening
// table's records keep only their openings, but weight them by how the game ended.
#include "records/record.h"

namespace marovan {

// The winner (RecordWinner) the record names, else the one its closing record implies: a side that
// resigned, was mated, ran out of time or fouled lost; a foul win or an entering-king win won.
int GameWinner(const CGameRecord& rec);

// Keeps at most `moves` moves. A longer game with a winner then ends with the loser's resignation
// after the last kept move that leaves the loser to move (`moves` or one less), with the comment
// "以下省略" there; a longer game without one ends suspended after `moves`. Times, comments and
// evaluations of the dropped moves are cleared. False when the record was short enough already.
bool CutRecord(CGameRecord& rec, int moves);

}  // namespace marovan
