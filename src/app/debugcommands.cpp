/*
 * Debug menu commands: each stops the game and works on a heap copy of the shown board. Position
 * changes and tree paths restart the record from the resulting diagram; the search-board setter
 * hands the shown position and depth to the engine.
 */
#include "app/debugcommands.h"

#include <memory>

#include "app/debugtexts.h"
#include "app/gameengine.h"
#include "app/marovanview.h"
#include "board/positiontext.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "search/cachetree.h"

namespace marovan {

bool ChangePosition(CMarovanView& view, PositionChange change) {
    view.Navigate(kNavStop, true);
    auto board = std::make_unique<CBoard>(view.Board());
    bool changed = false;
    switch (change) {
        case PositionChange::Rotate:
            changed = RotatePosition(*board);
            break;
        case PositionChange::Mirror:
            changed = MirrorPosition(*board);
            break;
        case PositionChange::SideToMove:
            changed = ChangeSideToMove(*board);
            break;
    }
    // Fails both when the change itself fails and when the record refuses the diagram; the shown
    // board stays as it was.
    if (!changed || !view.StartRecordFrom(GetBoardDiagram(*board, false))) {
        OutputError("局面を変更できません\r\n");
        return false;
    }
    return true;
}

int ShowTreePath(CMarovanView& view, const std::vector<std::string>& path) {
    view.Navigate(kNavStop, true);
    auto board = std::make_unique<CBoard>(view.Board());
    CSST last;
    const int made = ReplayTreePath(*board, path, last);
    Output(Format("HASH:%llX PACK:%x\r\n", static_cast<unsigned long long>(board->m_nHash),
                  static_cast<unsigned>(board->m_nMochigomaPack)));
    // With no moves made the record is left alone. A refused diagram returns 0 even though moves
    // were replayed on the copy.
    if (made > 0 && !view.StartRecordFrom(GetBoardDiagram(*board, false))) return 0;
    return made;
}

std::string SearchDepthRangeText() {
    return Format("探索深度は1～%dで指定してください", kMaxInvestigatedDepth);
}

bool SetSearchBoard(CMarovanView& view, IGameEngine& engine, int depth) {
    // The range is checked before stopping, so a bad depth leaves a running game untouched.
    if (depth < 1 || depth > kMaxInvestigatedDepth) {
        OutputError(SearchDepthRangeText() + "\r\n");
        return false;
    }
    view.Navigate(kNavStop, true);
    engine.SetInvestigation(view.Board(), depth);
    return true;
}

}  // namespace marovan
