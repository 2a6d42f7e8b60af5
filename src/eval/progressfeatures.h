#pragma once
// The 13 columns the progress learning writes for a position: the raw quantities of the progress
// sum before any weight, the enemy-camp part left out.
#include <array>
#include <cstdint>

namespace marovan {

class CBoard;

inline constexpr int kProgressFeatureCount = 13;
using CProgressFeatures = std::array<int64_t, kProgressFeatureCount>;

// Columns: move number; |material + best capture|; hand values; rook, bishop, gold, silver, knight,
// lance and pawn advances; best-capture target present; enemy attacks on pieces; contested squares.
CProgressFeatures ProgressFeatures(CBoard& board);

}  // namespace marovan
