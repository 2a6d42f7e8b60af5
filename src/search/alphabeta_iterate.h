#pragma once
// A plain iterative search over the root moves: each iteration gives every root move 15 points
// more and searches it with AlphaBeta, inside the level's time limit and iteration count.
#include <cstdint>
#include <vector>

#include "board/sst.h"
#include "search/search.h"

namespace marovan {

struct CIterativeResult {
    int m_nOutcome = 0;  // 0 a move was found, -1 no legal move, kScoreStopped when stopped
    CSST m_BestSST;
    int m_nScore = 0;       // Black's point of view; a mate is reported as +-29999
    int m_nIterations = 0;  // iterations completed
    bool m_bTimeOut = false;
    std::vector<CSST> m_BestLine;
};

// The root cost of a move from its ordering score: max(15, 100 - 0.58 score), compressed above 50.
int RootCost(const CSST& move);

// Points a root move gets in iteration n: 15 n, plus 5 .. 1 when few kinds are in hand (k = 0 .. 4
// (side, kind) pairs with a piece in hand); 1 below level 9.
int RootPoints(const CBoard& root, int iteration, int level);

// Searches the worker's board (the search's root position) at the search's level. The control's
// clock must have been started.
CIterativeResult IterativeSearch(CSearchWorker& worker);

// The line of table moves from the root: `first`, then the normal table's move in each position,
// up to a missing cell, a repeated position or `maxMoves`.
std::vector<CSST> GetNormalLine(CSearch& search, CBoard& board, const CSST& first, int maxMoves = 32);

}  // namespace marovan
