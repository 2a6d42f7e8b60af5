#pragma once
// What marovan-cli mate, search and bench share: reading the position options, making the search context
// and running a search on a thread with the search's stack.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "cli/args.h"
#include "search/search.h"

namespace marovan::cli {

struct CSearchSetupArgs : CPositionArgs {
    int m_nHashMB = 64;
    std::string m_Data;
    bool m_bLog = false;
};

// Takes --sfen, --moves, --hash, --data and --log at args[i] (advancing i). False when args[i] is
// none of them; `bad` is set when it is one of them but malformed.
bool TakeSetupOption(const std::vector<std::string>& args, size_t& i, CSearchSetupArgs& out, bool& bad);

// The start position and the moves played from it; false (with a message on stderr) when refused.
bool ReadSearchPosition(const CSearchSetupArgs& args, CBoard& start, CSSTBase& moves);

// CPU seconds the process has used (all threads), for the nps figures.
double ProcessCpuSeconds();

// Runs `body` on a thread with the search's stack; the stack it used in `stackUsed`.
bool RunSearchThread(const std::function<void()>& body, size_t& stackUsed);

}  // namespace marovan::cli
