#pragma once
// The mate-solving root (詰め探索): iterations of the mate search over every root move with a
// growing budget, up to the level's iteration and time limits.
#include <string>
#include <vector>

#include "board/sst.h"
#include "search/search.h"

namespace marovan {

struct CTsumeRootResult {
    SearchOutcome m_eOutcome = SearchOutcome::kMove;  // kMove: searched, kNoMove: no move to search
    CSST m_BestSST;                                   // the best root move (the mating move when m_bMate)
    int m_nScore = 0;                                 // its mate-search result
    bool m_bMate = false;                             // the side to move forces mate
    bool m_bTimeOut = false;
    int m_nIterations = 0;  // iterations completed
    std::vector<CSST> m_BestLine;
    std::string m_IterationSummary;  // "%d:%s[%d](%.1f) " per iteration
};

// Runs the mate-solving root on the worker's board (which must hold the search's root position)
// with the limits of `GetMateSearchLimits` for the search's level. The control's clock must have
// been started; its time limit and iteration fields are set here.
CTsumeRootResult TsumeRoot(CSearchWorker& worker);

}  // namespace marovan
