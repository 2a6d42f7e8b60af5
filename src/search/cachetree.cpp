#include "search/cachetree.h"

#include <algorithm>

#include "board/legalmoves.h"
#include "board/notation.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

int ReplayTreePath(CBoard& board, const std::vector<std::string>& path, CSST& last) {
    last = CSST::Invalid();
    int n = 0;
    CSSTList600 moves;
    for (const std::string& text : path) {
        if (n >= kTreePathMax || text.empty()) break;
        moves.Clear();
        GenerateLegalMoves(board, moves);
        // Texts are padded to a fixed width; compare without the padding.
        const std::string want = TrimRight(text);
        const CSST* found = nullptr;
        for (const CSST& m : moves) {
            if (TrimRight(GetString(m)) == want) {
                found = &m;
                break;
            }
        }
        if (found == nullptr) break;
        last = *found;
        board.Move(last);
        board.CommitMoves();
        ++n;
    }
    return n;
}

CTreePoints TreePoints(const CCacheCell* cell, int level, int n) {
    CTreePoints p;
    p.m_nRest = cell != nullptr ? cell->m_nDepth : std::max(15 * level - 20 * n, 0);
    p.m_nExtend = std::max(20 * n - 15 * level, 0);
    return p;
}

CTreeItem TreeItemText(const CSST& move, const CCacheCell* childCell, bool isCellMove) {
    CTreeItem item;
    item.m_Text =
        GetString(move) + Format(" [%d, %d, %d]", move.m_nGenPhase, move.m_nScore, move.m_nDeductPoint);
    if (childCell != nullptr) {
        item.m_Text += Format("[%d, %d, %d, D:%d]", childCell->m_nScore, childCell->m_nDepth,
                              static_cast<int>(childCell->Bound()), childCell->m_nDepth);
        item.m_bHasChild = true;
    }
    if (isCellMove) item.m_Text += " ★";
    return item;
}

std::vector<CTreeItem> BuildTreeItems(CBoard& board, CCache (&normal)[2], const CSSTBase& moves,
                                      const CSST& cellMove) {
    std::vector<CTreeItem> items;
    items.reserve(moves.Size());
    for (const CSST& m : moves) {
        CCacheCell child;
        bool hasChild = false;
        if (m.IsOrdinary() || m.IsPass()) {
            const CUndoInfo undo = board.SaveUndo();
            board.Move(m);
            hasChild = normal[board.m_nSide & 1].Probe(CCacheKey::Of(board), child);
            board.Undo(undo, m);
        }
        const bool isCellMove = cellMove.IsValid() && m.SameMove(cellMove);
        items.push_back(TreeItemText(m, hasChild ? &child : nullptr, isCellMove));
    }
    return items;
}

}  // namespace marovan
