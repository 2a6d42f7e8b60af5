#pragma once
// CSearch: the search context, made once at start-up — the tables and memories every search thread
// shares, the evaluation parameters, the parameters of the running search and the copy of its root.
// CSearchControl: the flags and clock of one running search that every node polls.
// CSearchWorker: what a searching thread carries into the node procedures.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/cachecell.h"
#include "board/history.h"
#include "board/sst.h"
#include "eval/evaluate.h"
#include "eval/nodeknowledge.h"
#include "search/book.h"
#include "search/countermoves.h"
#include "search/investigation.h"
#include "search/searchdata.h"
#include "search/searchlimits.h"
#include "search/searchresult.h"
#include "search/searchtables.h"
#include "search/searchtechniques.h"

namespace marovan {

class CShogiParamManager;
class IBookProbe;
struct CForm;

// Stack of every thread that searches. A normal node's frames take about 16 KB (the generator's
// 600-move list), a mate-search node's 28 KB (the tried list besides). The deepest chain — 63 plies
// with internal deepening re-entering at the same ply, say 120 frames, then a mate search of 65
// plies and an evaluation — stays under 4 MB; the most measured (a mate search reaching ply 63)
// was 1.8 MB. The rest is margin: untouched stack costs only address space.
inline constexpr size_t kSearchStackBytes = size_t{64} << 20;

// Values that travel up the search unchanged: every level returns at once when it sees one.
inline constexpr int kScoreStopped = static_cast<int>(SearchOutcome::kStopped);
inline constexpr int kScoreTimeOut = -100000001;
// A helper's share of a split node whose split point was cut off above it: the share is dropped.
inline constexpr int kScoreSplitStop = -100000002;
inline bool IsAbortScore(int score) {
    return score == kScoreStopped || score == kScoreTimeOut || score == kScoreSplitStop;
}

// The search-tree window's side of the search. Nodes are the window's own handles; the search only
// hands them back. Only called while tree output is on, never in quiet searches.
class ISearchTree {
public:
    virtual ~ISearchTree() = default;
    virtual void* AddChild(void* parent, const std::string& text) = 0;
    virtual void Append(void* node, const std::string& text) = 0;
};

// The flags and clock of one running search. The thinking thread, the workers and the UI thread
// all read them, so every field that changes while a search runs is atomic; the start time changes
// only while no search runs.
struct CSearchControl {
    std::atomic<int> m_bStopRequest{0};
    std::atomic<int> m_bAbort{0};
    std::atomic<int> m_bTimeOut{0};
    std::atomic<int> m_bMoveNow{0};  // answer now: the time-out also ends a first iteration
    std::atomic<std::chrono::steady_clock::time_point> m_StartTime{std::chrono::steady_clock::now()};
    std::atomic<double> m_dPonderCredit{0};     // seconds not counted against the limit
    std::atomic<double> m_dPonderAllowance{0};  // 120 s while pondering, else 0
    std::atomic<double> m_dTimeLimit{0};        // seconds; 0 = none
    std::atomic<int> m_nMaxIteration{0};
    std::atomic<int> m_nRepLevel{0};            // current iteration, written into table cells
    std::atomic<int> m_bPastFirstIteration{0};  // the time limit counts from the second iteration on
    std::atomic<bool> m_bFixedMove{false};      // a root move was fixed in advance (analysis)
    std::atomic<bool> m_bTsumeMode{false};      // the mate-solving root runs
    std::atomic<int> m_bTreeOutput{0};
    std::atomic<int> m_nProgress{0};  // percent of the current iteration's root moves
    // Nodes of all threads, published in batches while the search runs (the exact count is merged
    // into the thinking thread's counters when the search ends).
    std::atomic<uint64_t> m_nLiveNodes{0};

    // Clears the flags and restarts the clock.
    void Reset();
    double Elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                             m_StartTime.load(std::memory_order_relaxed))
            .count();
    }
    // The time limit while it may end the search: set, past the first iteration and with no root
    // move fixed in advance; else 0.
    double ActiveTimeLimit() const {
        const double limit = m_dTimeLimit.load(std::memory_order_relaxed);
        if (limit <= 0 || m_bPastFirstIteration.load(std::memory_order_relaxed) == 0 ||
            m_bFixedMove.load(std::memory_order_relaxed)) {
            return 0;
        }
        return limit;
    }
    // Seconds counted against the limit: pondering credit taken off.
    double CountedSeconds() const { return Elapsed() - m_dPonderCredit.load(std::memory_order_relaxed); }
    bool Stopping() const {
        return m_bTimeOut.load(std::memory_order_relaxed) != 0 ||
               m_bStopRequest.load(std::memory_order_relaxed) != 0;
    }

    // --- what the root shows while it runs (read from other threads through Live) ---
    struct CLive {
        CSST m_BestSST;  // m_nResultScore holds its score
        int m_nBestScore = 0;
        CSST m_CurrentSST;
        std::string m_Text;  // a long mate solve's progress line
    };
    void SetLiveBest(const CSST& best, int score);
    void SetLiveCurrent(const CSST& current);
    void SetLiveText(const std::string& text);
    CLive Live() const;

    // Called after every completed iteration of a root (may be empty).
    std::function<void(const CIterationInfo&)> m_IterationCallback;
    void ReportIteration(const CIterationInfo& info) const {
        if (m_IterationCallback) m_IterationCallback(info);
    }

private:
    mutable std::mutex m_LiveMutex;
    CLive m_Live;
};

class CSearch {
public:
    static constexpr int kMaxRecord = 3000;

    // The tables are sized with InitTables; the parameters may be null (the evaluation then sees zeros).
    explicit CSearch(const CShogiParamManager* param);
    CSearch(const CSearch&) = delete;
    CSearch& operator=(const CSearch&) = delete;

    // Sizes the tables from the installed memory and the HASH_SIZE setting (MB, 0 = automatic).
    int InitTables(int installedMB, int settingMB, ITableAllocator* allocator = nullptr);

    // The root: the game's start position and the moves played from it. False, with an error line,
    // when a move cannot be played (the root is then left as it was).
    bool SetRootPosition(const CBoard& start, const CSSTBase& moves);
    // Tables and memories for a new search: clears what a search start clears, enters the game into
    // the repetition table, clears both counter-move tables and the history.
    void PrepareSearch(bool fixedMove);

    CEvalContext EvalContext() {
        return {m_pParam,
                m_Tables.m_EvalTPT.IsReady() ? &m_Tables.m_EvalTPT : nullptr,
                m_nLevel,
                m_pOpening,
                {m_nCastleFactor[0], m_nCastleFactor[1]}};
    }
    int Evaluate(CBoard& board) {
        return marovan::Evaluate(EvalContext(), board, m_pForm[0], m_pForm[1], false);
    }
    // One step of the shared noise generator: a value in -31..31.
    int NextNoise();
    // One step of the same generator: bits 16..30 of the new state (0..32767).
    int NextRandom();
    // Start-up seeds the generator so that the noise differs from run to run.
    void SeedRandom(uint32_t seed) { m_nRandomState.store(seed, std::memory_order_relaxed); }
    uint32_t RandomState() const { return m_nRandomState.load(std::memory_order_relaxed); }
    // The steady clock's low bits: a seed that differs from run to run.
    static uint32_t ClockSeed() {
        return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }

    // --- shared tables and memories ---
    CSearchTables m_Tables;
    int m_nTableBudgetMB = 0;  // what InitTables gave the tables; the mate solver's table gets as much
    CCounterMoves
        m_CounterMoves[2];  // [0] the reply to the last move, [1] the follow-up to the own previous move
    CHistoryTable m_History;
    const CShogiParamManager* m_pParam = nullptr;
    // The node analysis's king safety and castle scores (null without parameters).
    std::unique_ptr<CEvalNodeKnowledge> m_pKnowledge;
    const IOpeningTable* m_pOpening = nullptr;  // the opening position table (null = none)

    // --- parameters of the running search ---
    int m_nLevel = 24;
    double m_dSecondsPerMove = 10;
    double m_dTimeLimitOverride = 0;  // > 0: replaces the level's time limit
    int m_nMaxIterationOverride = 0;  // > 0: replaces the level's iteration limit
    RequestKind m_eRequest = RequestKind::kNormal;
    bool m_bBook = false;
    bool m_bRandom = false;
    bool m_bContinuous = false;
    bool m_bDrawAccept = false;
    uint32_t m_nTechniques = kDefaultTechniques;  // SearchTechnique flags
    bool Uses(SearchTechnique t) const { return (m_nTechniques & t) != 0; }
    const CForm* m_pForm[2] = {nullptr, nullptr};
    int m_nCastleFactor[2] = {1, 1};        // each side's castle weight in the evaluation (CastleFactorFor)
    double m_dConsumedSeconds[2] = {0, 0};  // the engine's and the opponent's clocks
    CSST m_ExcludedSST;             // never chosen at the root (a repeated position with more in hand)
    CSST m_FixedSST;                // analysis: the root move searched first and reported (invalid = none)
    IBookProbe* m_pBook = nullptr;  // the opening book, for its bad moves at the root (null = none)

    // --- the root and the game that led to it ---
    int m_nRootSide = 0;
    std::unique_ptr<CBoard> m_pRootBoard;
    std::unique_ptr<CBoard> m_pRecordStart;
    CSSTList<kMaxRecord> m_Record;
    // The positions before each move of the game and the root itself, for the repetition classes.
    std::vector<CPositionRecord> m_RecordPositions;

    ISearchTree* m_pTree = nullptr;
    CInvestigation m_Investigation;  // the position whose nodes log their details

    // The twelve opening books, by book number (initialised and loaded by the program).
    CBook m_Books[kBookCount];

private:
    std::atomic<uint32_t> m_nRandomState{1};
};

class CSearchWorkers;

// What a searching thread carries into the node procedures.
struct CSearchWorker {
    CSearch* m_pSearch = nullptr;
    CSearchControl* m_pControl = nullptr;
    CSearchData* m_pSearchData = nullptr;
    int m_nThreadID = 0;
    CSearchWorkers* m_pWorkers = nullptr;  // the threads a node may split among; null = this one alone
};

}  // namespace marovan
