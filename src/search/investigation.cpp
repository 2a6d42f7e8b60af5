/*
 * Writes the investigated alpha-beta node to the output window: a header with its depth, the move
 * that led there and the board diagram, and, at the node's end, its best move, score and best
 * line.
 */
#include "search/investigation.h"

#include "board/notation.h"
#include "board/positiontext.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "search/rootsearch.h"

namespace marovan {

void LogInvestigatedNode(const CBoard& board, const CSST* lastMove, int ply) {
    std::string text = "\r\n★ 調査盤面(AlphaBeta) -------------------------------------------- \r\n";
    text += Format("深さ：%d", ply);
    // The move field stays empty when no move led to the node.
    text += " 直前手:" + (lastMove != nullptr ? GetString(*lastMove) : std::string()) + "\r\n";
    text += GetBoardDiagram(board, false);
    Output(text);
}

void LogInvestigatedResult(CSearch& search, const CBoard& board, const CSST& best, int score) {
    std::string text = "\r\n最善手：" + GetString(best) + Format(" Score:%d ", score) + "最善手順：";
    // The best line is read back only for an ordinary best move.
    if (best.IsOrdinary()) text += LineText(GetBestLine(search, board, best, kLineNormal));
    text += "\r\n-----------------------------\r\n";
    Output(text);
}

}  // namespace marovan
