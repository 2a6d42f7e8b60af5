#pragma once
// The time limit and the number of iterations of a normal search: the level's row, and for the
// clock levels (31, 32, 36, 37) the adjustments for the game's progress and both sides' clocks.
namespace marovan {

struct CSearchLimits {
    double m_dTimeLimit = 0;  // seconds; 0 = none
    int m_nMaxIteration = 0;
};

// `progress` is the root position's progress value; `consumed` and `opponentConsumed` the seconds
// each side has used; `secondsPerMove` is level 34's configured time. Logs the adjustments made and
// "制限時間:%.2f秒\r\n".
CSearchLimits GetSearchLimits(int level, int progress, double consumed, double opponentConsumed,
                              double secondsPerMove);

}  // namespace marovan
