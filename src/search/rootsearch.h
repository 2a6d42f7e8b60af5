#pragma once
// The normal root search: the level's limits, the root moves ordered, filtered and given their
// costs, iterative deepening with AlphaBeta over them, panic time when the score drops, the
// deepening control, and the result with its expected reply and best line.
#include <string>
#include <vector>

#include "board/board.h"
#include "board/sst.h"
#include "search/search.h"
#include "search/searchresult.h"

namespace marovan {

inline constexpr int kLineNormal = 1;  // the normal tables, turning into a mate line where they end
inline constexpr int kLineMate = 2;    // the mate tables, defence first

// Marks a root move lost in its ordering score: it is dropped at the start of the next iteration.
inline constexpr int16_t kRootMoveLost = -30000;

// Index of `move` in `moves` (the same move, whatever its scores), or -1.
int IndexOfMove(const CSSTBase& moves, const CSST& move);

// The moves' notation run together, as the root's log lines show a line.
std::string LineText(const std::vector<CSST>& line);

// The root cost of a move from its ordering score: a pass 40, else max(15, 100 - 0.58 score),
// compressed above 50 (50 + 5 % of the rest, at most 255).
int RootCost(const CSST& move);

// Number of (side, kind) pairs with at least one piece in hand.
int HandKinds(const CBoard& board);

// Points a root move gets in iteration n before the line bonus: 15 n, plus 5 .. 1 for k = 0 .. 4
// kinds in hand; 1 below level 9 without a fixed move.
int RootPoints(const CBoard& root, int iteration, int level, bool fixedMove = false);

// Share of the line bonus kept in an iteration for k kinds in hand: 1, 0.9, 0.8, 0.7, 0.5, 0.3,
// 0.1, then 0.
double LineBonusFactor(int handKinds);

// Deepening control: past this share of the limit (plus the pondering allowance) no new iteration
// starts.
double DeepeningFactor(int level, bool fixedMove);

// The line from `board`'s position starting with `first`, read from the tables, up to 600 moves or a
// repeated position. `board` is not changed.
std::vector<CSST> GetBestLine(CSearch& search, const CBoard& board, const CSST& first, int kind);

// Drops the root moves that repeat the game's positions: a repetition by continuous check always,
// any other repetition unless a draw is accepted; each one is logged. Kept moves carry their
// repetition result in m_nSennnichite. `showCount` adds that result to the log lines of the other
// repetitions (the normal root shows it, the mate-solving root does not).
void DropRepeatingRootMoves(const CSearch& search, CBoard& board, CSSTBase& moves, bool showCount);

// A result with outcome 0 must carry a move that can be played on `root`. When it does not, the
// fault is reported and the first legal move takes its place; without any legal move the result
// becomes a resignation (a pass with the losing score, outcome -1). Returns the outcome.
SearchOutcome EnsurePlayableBest(const CBoard& root, CSearchResult& result);

// Searches the worker's board (the search's root) as the normal root search. Returns 0 (a move),
// -1 (no legal move), -2 (every move loses) or kScoreStopped; fills `result` (not its node counts).
// The control's clock must be running.
SearchOutcome RootSearch(CSearchWorker& worker, CSearchResult& result);

}  // namespace marovan
