#pragma once
// The search-tree window's "ハッシュから更新" mode: the texts of the tree items built from what the
// normal tables know about a position and its moves.
#include <string>
#include <vector>

#include "board/board.h"
#include "search/cache.h"

namespace marovan {

class CSearch;

inline constexpr int kTreePathMax = 128;

// Replays a path of internal move texts (root first; the first empty text ends it) on the board.
// Returns the number of moves made; `last` is the last of them (the invalid record for none). A text
// that matches no legal move ends the replay there.
int ReplayTreePath(CBoard& board, const std::vector<std::string>& path, CSST& last);

// Points for generating the moves of a position n moves below the root: R is the cell's depth when a
// usable cell exists, else max(15 * level - 20 * n, 0); E = max(20 * n - 15 * level, 0).
struct CTreePoints {
    int m_nRest = 0;
    int m_nExtend = 0;
};
CTreePoints TreePoints(const CCacheCell* cell, int level, int n);

struct CTreeItem {
    std::string m_Text;
    bool m_bHasChild = false;  // the position after the move has a cell: give the item a "D" child
};
// One child item: the move text, " [phase, score, deduct]", the cell of the position after the move
// when there is one ("[score, depth, bound, D:depth]"), " ★" for the current position's cell move.
CTreeItem TreeItemText(const CSST& move, const CCacheCell* childCell, bool isCellMove);
// The items of every move of `moves` in the board's position: each move is made to look up the
// normal table of the position after it, and taken back.
std::vector<CTreeItem> BuildTreeItems(CBoard& board, CCache (&normal)[2], const CSSTBase& moves,
                                      const CSST& cellMove);

// The tree window's refresh: the search's root with the path replayed, its moves as the normal
// search's generator hands them out (the points from the position's cell, or from the level and the
// path's length), each with what the tables know. Empty without a root.
std::vector<CTreeItem> TreeFromTables(CSearch& search, const std::vector<std::string>& path);

}  // namespace marovan
