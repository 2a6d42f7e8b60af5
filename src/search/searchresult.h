#pragma once
// What a search leaves behind (CSearchResult), what it reports after each iteration
// (CIterationInfo) and what it shows while it runs (CSearchStatus). Scores are from Black's point
// of view; a mate is 29999 (Black mates) or -29999 (White mates) at the root, a mate found deeper
// is 30000 - plies or plies - 30000.
#include <cstdint>
#include <string>
#include <vector>

#include "board/cachecell.h"  // kMateScoreBound
#include "board/sst.h"

namespace marovan {

// Outcomes of a search. A stopped search ends with the stop value of the scores.
enum class SearchOutcome {
    kMove = 0,              // a move was found
    kNoMove = -1,           // no legal move: lost
    kAllLose = -2,          // every move loses: the result is a pass
    kStopped = -100000000,  // stopped: nothing to announce, the result is not to be used
};

struct CSearchResult {
    SearchOutcome m_eOutcome = SearchOutcome::kMove;
    CSST m_BestSST;                  // the move to play (a pass with the losing score for -1 and -2)
    int m_nScore = 0;                // Black's point of view
    int m_nRootSide = 0;             // the side to move at the root
    CSST m_ExpectSST;                // the opponent's expected reply (invalid when unknown)
    std::vector<CSST> m_BestLine;    // starts with m_BestSST
    std::string m_Summary;           // "#形勢[%d] " and the line, for the game record's comment
    std::string m_IterationSummary;  // "%d:%s[%d](%.1f) " per iteration
    std::vector<double> m_IterationSeconds;
    int m_nIteration = 0;  // last completed iteration
    int m_nMaxIteration = 0;
    double m_dTimeLimit = 0;  // seconds; 0 = none
    double m_dSeconds = 0;    // thinking time
    int m_nProgress = 0;      // percent, 100 when done
    bool m_bBookMove = false;
    bool m_bOnlyMove = false;
    bool m_bMateFound = false;   // the mate-solving root proved a mate for the side to move
    bool m_bMateThreat = false;  // the root was found under a mate threat
    bool m_bTimeOut = false;
    bool m_bHaveFixedScore = false;
    int m_nFixedScore = 0;          // the fixed move's score (analysis)
    std::vector<CSST> m_FixedLine;  // the fixed move's line (analysis)
    std::string m_BookNote;         // the book candidates of the analysed position (analysis)
    uint64_t m_nNodes = 0;          // normal and mate-search nodes of all threads
    uint64_t m_nNps = 0;
};

struct CIterationInfo {
    int m_nIteration = 0;
    int m_nMaxIteration = 0;
    bool m_bMateSolving = false;  // from the mate-solving root (score 30000/-30000 or 0)
    int m_nRootSide = 0;
    int m_nScore = 0;       // Black's point of view
    double m_dSeconds = 0;  // since the search started
    uint64_t m_nNodes = 0;
    uint64_t m_nNps = 0;
    bool m_bTimeOut = false;   // the iteration was cut short
    std::vector<CSST> m_Line;  // the best line, root move first
};

struct CSearchStatus {
    bool m_bThinking = false;
    bool m_bPondering = false;
    bool m_bTsumeMode = false;  // the mate-solving root runs
    bool m_bFixedMove = false;
    int m_nProgress = 0;  // -1 when a root search begins, then percent of the iteration
    int m_nIteration = 0;
    int m_nMaxIteration = 0;
    CSST m_BestSST;         // best root move so far; m_nResultScore holds its score
    int m_nBestScore = 0;   // Black's point of view
    CSST m_CurrentSST;      // the root move being searched
    uint64_t m_nNodes = 0;  // of all threads, counted in batches while the search runs
    double m_dSeconds = 0;
    double m_dTimeLimit = 0;     // seconds; 0 = none
    double m_dPonderCredit = 0;  // seconds of pondering not counted against the limit
    // A long mate solve's progress: nodes, proof numbers, the line.
    std::string m_LiveText;
};

}  // namespace marovan
