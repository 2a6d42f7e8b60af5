#pragma once
// Rules that decide a game beyond single moves: repetition (千日手) with the perpetual-check rule,
// and the entering-king declaration (入玉宣言).
#include "board/board.h"

namespace marovan {

// Repetition classes, also kept in a move's m_nSennnichite. -1 and -2: seen once or twice before.
inline constexpr int kSennnichiteNew = 0;
inline constexpr int kSennnichiteDraw = 1;      // fourth occurrence
inline constexpr int kSennnichiteOuteLoss = 2;  // third occurrence by continuous checks: the checker loses

// The repetition class of the board's position given the earlier positions of the game in order
// (records[0] the start, records[count - 1] the position before the last move). With log, a repeated
// position is reported in the output window.
int CheckSennnichite(const CBoard& board, const CPositionRecord* records, int count, bool log);
// The class of the position after `move`; records 0..count-1 end with the current position. The
// board is left as it was.
int CheckSennnichiteAfter(CBoard& board, const CSST& move, const CPositionRecord* records, int count);

// 1 when the side to move may declare an entering-king win now, else 0.
int CheckNyuugyoku(const CBoard& board);

}  // namespace marovan
