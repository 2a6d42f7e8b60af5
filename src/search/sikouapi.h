#pragma once
// The four entry points of the external thinking library (sikou.so), declared once: the adapter
// resolves them by these names and types, and a library built with this header is checked against
// them by the compiler.
//
// Squares are file + 9 * (rank - 1) (1 = 1一, 81 = 9九). kifu holds two bytes a move: the destination,
// plus 100 when the move promotes, then the source, or 108 - kind for a drop (101 pawn .. 107 rook).
// timer_sec[0] and [1] are Black's and White's seconds. The stop flag is 1 when we ask the library to
// stop; the library reads it while it thinks.
#include <cstdint>

extern "C" {

// Initialises a game from the even-game start position.
void sikou_ini(int32_t* stop);
// Initialises a game from another start position, given as a board diagram (CP932, CR LF); optional.
void sikou_ini_xt0(int32_t* stop, const char* position);
// The library's move for the position after `tesu` moves of `kifu`. Returns 0 to resign, -4 for a
// draw, -5 to declare a win; any other value is a move whose evaluation is the value - 32601.
int32_t sikou(int32_t tesu, const uint8_t* kifu, const int32_t* timer_sec, int32_t* i_moto, int32_t* i_saki,
              int32_t* i_naru);
// The game is over.
void sikou_end();
}

namespace marovan {

using SikouIniFn = decltype(&sikou_ini);
using SikouIniXt0Fn = decltype(&sikou_ini_xt0);
using SikouFn = decltype(&sikou);
using SikouEndFn = decltype(&sikou_end);

// Return codes of sikou() that are no move, and the evaluation offset of a move.
inline constexpr int32_t kSikouResign = 0;
inline constexpr int32_t kSikouDraw = -4;
inline constexpr int32_t kSikouDeclare = -5;
inline constexpr int32_t kSikouEvalOffset = 32601;

}  // namespace marovan
