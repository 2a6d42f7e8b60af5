#pragma once
// The capture search at the horizon: where the depth points run out, the side to move may stand on
// the evaluation or play on its captures that do not lose material, so that an exchange in progress
// is judged when it is over. In check every evasion is searched. Scores are from Black's point of
// view, as in AlphaBeta.
namespace marovan {

class CBoard;
class CSearchWorker;

inline constexpr int kMaxQuiescePly = 16;  // plies of captures past the horizon at the most

// The score of the position within (alpha, beta) (fail-soft), or an abort value. `ply` is the
// node's ply from the root, `qply` its ply below the horizon.
int Quiesce(CSearchWorker& w, CBoard& board, int alpha, int beta, int ply, int qply);

}  // namespace marovan
