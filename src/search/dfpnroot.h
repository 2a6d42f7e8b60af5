#pragma once
// The mate-solving request answered by the proof-number solver: 詰め将棋回答, USI go mate and the
// research dialog's mate problems. The game search keeps the alpha-beta mate search.
#include "search/search.h"
#include "search/tsumeroot.h"

namespace marovan {

// Solves the worker's board (the search's root) within the mate-solving time limit of the
// search's level, with a table from the search's memory budget. The control's clock must have been
// started. Progress goes to the output window and the live status once a second.
CTsumeRootResult DfpnRoot(CSearchWorker& worker);

}  // namespace marovan
