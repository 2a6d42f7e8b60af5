#pragma once
// Piece values of the running material balance (駒得), shared with the evaluation.
#include "board/types.h"

namespace marovan {

// On-board value by [promoted][kind].
inline constexpr int kBoardValue[2][kKindNum] = {
    {70, 46, 42, 28, 22, 16, 12, 4},
    {70, 66, 62, 28, 27, 26, 25, 24},
};

// Value of a hand by [kind][count]; counts a kind can never reach are 0.
inline constexpr int kHandValue[kKindNum][19] = {
    {0},
    {0, 56, 100},
    {0, 52, 94},
    {0, 34, 66, 96, 124},
    {0, 28, 54, 75, 97},
    {0, 22, 42, 59, 75},
    {0, 18, 34, 47, 59},
    {0, 8, 14, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48},
};

// Set-up counts a king as 44 for both sides; only differences matter.
inline constexpr int kKingSetupValue = 44;

}  // namespace marovan
