#pragma once
// The search-tree window's path: the move texts from the root to a chosen item, which the board
// window replays.
#include <string>
#include <vector>

namespace marovan {

inline constexpr int kTreePathTexts = 64;

// `itemToRoot` holds the item texts from the chosen item up to the root; `path` gets them root
// first, each cut at its first blank. False (path untouched) for an item more than 64 moves deep: a
// cut path would show a position other than the one chosen.
bool CollectTreePath(const std::vector<std::string>& itemToRoot, std::vector<std::string>& path);

}  // namespace marovan
