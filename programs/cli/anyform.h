#pragma once
// The strategy forms as the node analysis of the marovan-cli tools takes them: Form.dat of the data
// folder, each side's form chosen for "全戦型".
#include <filesystem>

#include "board/board.h"
#include "eval/formlist.h"

namespace marovan::cli {

// Loads the forms without their log lines; load errors still go to stderr.
void LoadFormsQuietly(const std::filesystem::path& file, CFormList& forms);

// The form the engine would choose for `side` wanting "全戦型" (from its start random state), or null.
const CForm* AnyForm(const CBoard& board, int side, const CFormList& forms);

}  // namespace marovan::cli
