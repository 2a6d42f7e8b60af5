/*
 * Rebuilds the search-tree window's child items from the normal tables. TreeFromTables copies the
 * search's root board and replays the path on the copy with ReplayTreePath. The position's cell,
 * if any, and the path length then set the generator's points. BuildTreeItems makes each generated
 * move, probes the table of the side then to move, undoes the move, and lets TreeItemText format
 * the line.
 */
#include "search/cachetree.h"

#include <algorithm>
#include <memory>

#include "board/legalmoves.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "platform/strformat.h"
#include "search/search.h"

namespace marovan {

namespace {

// Removes trailing spaces only, so a text of nothing but spaces becomes empty.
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
        // Stops after kTreePathMax moves or at the first empty text, so texts after an empty one
        // are never replayed.
        if (n >= kTreePathMax || text.empty()) break;
        moves.Clear();
        // Moves are regenerated at each step because every applied move changes the position.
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
        // An unmatched text ends the replay, but the moves already made stay on the board and n
        // counts only them.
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
    // Example with level 4 and no cell: at n 2, rest = max(60-40, 0) = 20 and extend = 0; at n 4,
    // rest = 0 and extend = max(80-60, 0) = 20.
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
        // Only ordinary moves and passes are made for a probe, so any other record gets no child
        // cell.
        if (m.IsOrdinary() || m.IsPass()) {
            const CUndoInfo undo = board.SaveUndo();
            board.Move(m);
            // After the move m_nSide is the opponent, so this probes the table of the side now to
            // move.
            CCache& table = normal[board.m_nSide & 1];
            hasChild = table.IsReady() && table.Probe(CCacheKey::Of(board), child);
            // Taking the move back means every move is probed from the same position.
            board.Undo(undo, m);
        }
        const bool isCellMove = cellMove.IsValid() && m.SameMove(cellMove);
        items.push_back(TreeItemText(m, hasChild ? &child : nullptr, isCellMove));
    }
    return items;
}

std::vector<CTreeItem> TreeFromTables(CSearch& search, const std::vector<std::string>& path) {
    if (!search.m_pRootBoard) return {};
    auto board = std::make_unique<CBoard>(*search.m_pRootBoard);
    CSST last;
    const int n = ReplayTreePath(*board, path, last);
    const int side = board->m_nSide & 1;

    CCache& normal = search.m_Tables.m_CacheNormal[side];
    CCacheCell cell;
    CSST cellMove = CSST::Invalid();
    bool haveCell = normal.IsReady() && normal.Probe(CCacheKey::Of(*board), cell);
    // A cell whose move cannot be turned into a move on this board counts as no cell, so the
    // points fall back to level and path length.
    if (haveCell && !cell.ToMove(*board, cellMove)) haveCell = false;
    const CTreePoints points = TreePoints(haveCell ? &cell : nullptr, search.m_nLevel, n);

    CSSTGenParam gp;
    gp.m_bInCheck = board->InCheck();
    gp.m_nPly = n;
    gp.m_nRestPoint = points.m_nRest;
    gp.m_nExtPoint = points.m_nExtend;
    gp.m_nExtUnit = 50;
    gp.m_pLastSST = last.IsValid() ? &last : nullptr;
    gp.m_pCacheCell = haveCell ? &cell : nullptr;
    gp.m_pForm[0] = search.m_pForm[0];
    gp.m_pForm[1] = search.m_pForm[1];
    gp.m_eMode = GenMode::kNormal;
    gp.m_nLevel = search.m_nLevel;
    auto moves = std::make_unique<CSSTList600>();
    {
        CSSTGen gen(*board, gp);
        // The scope destroys the generator before BuildTreeItems makes moves on the same board.
        for (CSST m = gen.Next(board.get()); m.IsValid(); m = gen.Next(board.get())) moves->Add(m);
    }
    return BuildTreeItems(*board, search.m_Tables.m_CacheNormal, *moves, cellMove);
}

}  // namespace marovan
