#pragma once
// The デバッグ menu's commands that change the shown position, and the search-tree window's path.
// A changed position starts a new record, as a pasted diagram does, so that the moves played on and
// the saved record replay from the position shown.
#include <string>
#include <vector>

namespace marovan {

class CMarovanView;
class IGameEngine;

enum class PositionChange { Rotate, Mirror, SideToMove };

// 局面の回転, 局面の左右反転, 手番変更: false (nothing changes, a line in the output window) when
// the result is no position.
bool ChangePosition(CMarovanView& view, PositionChange change);

// The tree window's "show this path" (the root first, up to the first empty text): the game stops,
// the path's moves are made from the shown position, "HASH:%llX PACK:%x" goes to the output window
// and the resulting position starts a record. Returns the number of moves made.
int ShowTreePath(CMarovanView& view, const std::vector<std::string>& path);

// 探索盤面の設定 (dialog "盤面設定", edit "探索深度"): the game stops, and the engine remembers the
// shown position and the iteration at which its search is to log that position's nodes in detail.
// False, with an error line, for a depth outside 1..kMaxInvestigatedDepth.
inline constexpr int kMaxInvestigatedDepth = 30;
// The refusal of a depth outside that range.
std::string SearchDepthRangeText();
bool SetSearchBoard(CMarovanView& view, IGameEngine& engine, int depth);

}  // namespace marovan
