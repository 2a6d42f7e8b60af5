#include "eval/progress.h"

#include "board/board.h"

namespace marovan {

// Until the progress measure exists every position counts as the opening.
int CalcProgress(CBoard& board, bool /*log*/) {
    board.m_nProgress = 0;
    board.m_nStage = kStageJoban;
    return board.m_nStage;
}

}  // namespace marovan
