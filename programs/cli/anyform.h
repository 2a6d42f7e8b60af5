#pragma once
// The strategy form the marovan-cli tools give a side for their node analysis: the engine's choice for
// "全戦型" among the loaded forms.
#include "board/board.h"
#include "eval/formlist.h"

namespace marovan::cli {

// The form the engine would choose for `side` wanting "全戦型" (from its start random state), or null.
const CForm* AnyForm(const CBoard& board, int side, const CFormList& forms);

}  // namespace marovan::cli
