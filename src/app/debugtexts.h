#pragma once
// The texts of the デバッグ menu's dumps and the position changes it offers. Each function works on a
// copy of the shown position and returns its text; the menu writes it to the output window.
#include <string>

#include "board/board.h"

namespace marovan {

class CShogiParamManager;
class CFormList;
class IOpeningTable;

// What the engine evaluates with: the parameters, the strategy forms (chosen for 全戦型 as a search
// chooses them) and the opening table. A missing part is left out.
struct CEngineEvalParts {
    const CShogiParamManager* params = nullptr;
    const CFormList* forms = nullptr;
    const IOpeningTable* opening = nullptr;
};

// 盤面情報表示: hash and hand word, material recount, check and quick mate, free captures.
std::string BoardInfoText(const CBoard& board);
// 盤面の価値: progress and stage, and the evaluation with every term (strategy 全戦型 for both), as
// the engine evaluates.
std::string BoardValueText(const CBoard& board, const CEngineEvalParts& parts);
// 先手利き表示 / 後手利き表示: the side's attack map and every piece of the side with its attacks.
std::string KikiText(const CBoard& board, int side);
// 指し手候補表示: the generated moves with their first-ply evaluation, move score, board evaluation
// and depth cost; `byMoveScore` sorts them by the move score.
std::string CandidateMovesText(const CBoard& board, const CEngineEvalParts& parts, bool byMoveScore);
// 深さによる指し手候補表示: the moves the staged generator hands out at depths of 1 to 5 plies.
std::string MovesByDepthText(const CBoard& board);
// 指し手表示(フェーズ毎): the moves of each generation phase.
std::string MovesByPhaseText(const CBoard& board);

// The position changes; false when the result is no position (nothing changes then).
// 局面の回転: the board turned by 180 degrees, every piece and the move given to the other side.
bool RotatePosition(CBoard& board);
// 局面の左右反転.
bool MirrorPosition(CBoard& board);
// 手番変更: refused when the side that would not be to move stands in check.
bool ChangeSideToMove(CBoard& board);

// The 盤面情報 line of a position: "ハッシュ Hash:%llX  Pack:%u".
std::string HashLine(const CBoard& board);

}  // namespace marovan
