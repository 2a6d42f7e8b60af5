#pragma once
// The mate search (詰め探索): can the side to move force mate by checks? Attacker nodes try every
// check, defender nodes every evasion; a budget of spare defence options keeps it narrow. Results
// are 30000 (Black mates), -30000 (White mates) or 0 (no mate found), never adjusted by distance.
#include <vector>

#include "board/board.h"
#include "board/sst.h"
#include "search/search.h"

namespace marovan {

class CSSTKillerMoves;

inline constexpr int kTsumeMaxPly = 63;         // a deeper node is a leaf
inline constexpr int kTsumeNoCheckDepth = 100;  // stored depth of "no check at all": good for any budget
inline constexpr int kTsumeTriedMax = 600;      // above the 593 legal moves of the richest position

// The window of a mate search for `attacker`: (0, 30000) for Black, (-30000, 0) for White.
inline int TsumeAlpha(int attacker) { return attacker == 0 ? 0 : -30000; }
inline int TsumeBeta(int attacker) { return attacker == 0 ? 30000 : 0; }
inline int TsumeMateScore(int attacker) { return attacker == 0 ? 30000 : -30000; }

// One node of the mate search. Ply 0 (and every even ply) is the attacker's; `budget` is the
// count of spare defence options. `mateMove` receives the mating move of a proven attacker node.
int AlphaBetaTsume(CSearchWorker& worker, CBoard& board, const CSST* lastSST, int alpha, int beta, int budget,
                   int ply, CSSTKillerMoves& callerKillers, CSST& mateMove, void* tree = nullptr);

// The root's mate-threat test (詰めろ): with the side to move passing, can the opponent mate within
// `budget`? Returns the mate search's result for the opponent (an abort value passes through);
// `line`, when given, receives the opponent's mating line.
int TsumeThreatCheck(CSearchWorker& worker, CBoard& board, int budget, CSSTBase* line = nullptr);

// The mate line read from the mate tables: `first` (a move of the side to move), then the defence
// and attack cells in turn, up to a missing cell, a repeated position or 600 moves. `board` is left
// as it was.
void GetTsumeLine(CSearch& search, CBoard& board, const CSST& first, CSSTBase& line);

}  // namespace marovan
