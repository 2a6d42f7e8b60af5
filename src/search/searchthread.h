#pragma once
// CSearchThread: the think driver. Start copies a request (position, game record, level, clocks,
// flags) into the search context and thinks on a thread of its own: book, mate first, the normal
// root search with its time control, worker threads splitting the tree. The result is kept here and
// announced through the UI queue with its outcome (0 a move, -1 no legal move, -2 every move loses),
// the way the view's search-finished message carries it. Stop ends a search without announcing it.
//
// Start, Stop, MoveNow and the setters are called from one thread (the UI or protocol thread).
// Status, Result (once announced) and the iteration callback are safe from any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/sst.h"
#include "search/searchlimits.h"
#include "search/searchresult.h"
#include "search/searchtechniques.h"

namespace marovan {

class CShogiParamManager;
class CSearch;
class IUiQueue;
class IBookProbe;
class IOpeningTable;
class CSearchWorkers;
class CBigStackThread;
struct CForm;
class CFormList;
struct CSearchControl;

// What the engine takes from the settings, fixed for the life of the object.
struct CSearchThreadConfig {
    int m_nThreads = 1;         // searching threads, thinking thread included (1..kMaxSearchThreads)
    int m_nHashMB = 0;          // table budget in MB (the HASH_SIZE setting; 0 = from installed memory)
    int m_nInstalledMB = 0;     // installed memory in MB; 0 = ask the machine
    bool m_bPinThreads = true;  // pin the thinking thread and the workers to processors
};

// One request of the game flow (or the protocol front end).
struct CSearchRequest {
    RequestKind m_eRequest = RequestKind::kGame;
    // The game: its start position (null = the standard start) and the moves played from it. The root
    // of the search is the position after the last move.
    std::shared_ptr<const CBoard> m_pStart;
    std::vector<CSST> m_Moves;
    int m_nLevel = 24;              // 1..37
    double m_dSecondsPerMove = 10;  // level 34
    double m_dTimeLimit = 0;        // > 0: replaces the level's time limit (benchmarks)
    int m_nMaxIteration = 0;        // > 0: replaces the level's iteration limit (benchmarks)
    bool m_bBook = false;           // consult the opening book
    bool m_bRandom = false;         // evaluation noise, random book choice
    bool m_bContinuous = false;     // a game of a series: uniform book choice, occasional book skip
    bool m_bDrawAccept = false;     // repetition moves stay at the root
    uint32_t m_nTechniques = kDefaultTechniques;  // SearchTechnique flags
    const CForm* m_pForm[2] = {nullptr, nullptr};  // strategy forms of Black and White (null = none)
    double m_dConsumedSeconds = 0;                 // the engine's clock
    double m_dOpponentSeconds = 0;                 // the opponent's clock
    bool m_bPonder = false;                        // think on the opponent's time: the root already holds the
    CSST m_PredictSST;                             // predicted move (the last of m_Moves)
    CSST m_FixedSST;              // analysis: searched first, its score reported (invalid = none)
    bool m_bSynchronous = false;  // run in the caller's thread and announce nothing
    // Wanted forms of Black and White, chosen before the think when the thread has a form list.
    std::string m_strWantedForm[2] = {"全戦型", "全戦型"};
};

class CSearchThread {
public:
    // `param` may be null (the evaluation then sees zeros); `queue` receives the announcements (may
    // be null: nothing is announced). Sizes the tables and logs "最大スレッド数:%d\r\n".
    CSearchThread(const CShogiParamManager* param, const CSearchThreadConfig& config, IUiQueue* queue);
    ~CSearchThread();  // stops a running search
    CSearchThread(const CSearchThread&) = delete;
    CSearchThread& operator=(const CSearchThread&) = delete;

    // Called on the UI queue's thread with the outcome of every announced search.
    void SetResultHandler(std::function<void(SearchOutcome outcome)> handler);
    // Called on the thinking thread after every completed iteration (normal and mate-solving root).
    // Keep it short; it must not call Start or Stop.
    void SetIterationCallback(std::function<void(const CIterationInfo&)> callback);
    // The opening book consulted with the book flag; null = no book (the default).
    void SetBook(IBookProbe* book);
    // The opening position table the evaluation reads (null = none, the default). Not while a search runs.
    void SetOpeningTable(const IOpeningTable* table);
    // The strategy forms each think chooses from (null = the forms of the request are used as given).
    void SetForms(const CFormList* forms);
    // Changes the number of searching threads (1..kMaxSearchThreads) while no search runs.
    void SetThreadCount(int threads);
    int ThreadCount() const;

    // Starts a search and returns at once (a synchronous request returns with the result in place).
    // A running search is stopped first, except that a pondering search whose root equals the new
    // root (the opponent played the predicted move) becomes the real search and goes on thinking;
    // a finished pondering result on that root is announced at once. False when the request is
    // refused (bad game record, no thread), with an error line; nothing is announced then.
    bool Start(const CSearchRequest& request);
    // Ends a running search: nothing is announced and the result is not to be used. Returns once
    // the thinking thread and the workers have ended (within a bounded time).
    void Stop();
    // Ends a running search now and announces its best move so far (the best of the last complete
    // work, or the best-ordered legal move when nothing was searched yet). Returns at once; a
    // pondering search is turned into a real one first.
    void MoveNow();

    bool IsThinking() const;
    bool IsPondering() const;
    // Snapshot of the running search, for a status line or periodic "info".
    CSearchStatus Status() const;
    // The last result (a copy, taken under the lock).
    CSearchResult Result() const;
    // Seconds since the current (or last) search started.
    double Elapsed() const;

    // The search context (tables, parameters of the running search). For tools and tests; do not
    // touch it while a search runs.
    CSearch& Search();

private:
    void ThreadProc();
    SearchOutcome ThinkMain(CSearchResult& result);
    bool ConsultBook(CSearchResult& result);
    void ChooseForms();
    void LogHeader();
    void LogSummary(CSearchResult& result, bool mateSolving);
    void Announce(SearchOutcome outcome);
    bool PrepareRoot(const CSearchRequest& request);
    void WaitForEndThread();
    bool SameRoot(const CSearchRequest& request) const;

    std::unique_ptr<CSearch> m_pSearch;
    std::unique_ptr<CSearchControl> m_pControl;
    std::unique_ptr<CSearchWorkers> m_pWorkers;
    std::unique_ptr<CBigStackThread> m_pThread;
    IUiQueue* m_pQueue = nullptr;
    IBookProbe* m_pBook = nullptr;
    const CFormList* m_pForms = nullptr;
    CSearchThreadConfig m_Config;

    CSearchRequest m_Request;  // of the running or last search
    std::atomic<int> m_bThinking{0};
    std::atomic<int> m_bPondering{0};
    std::atomic<int> m_bPonderResultKept{0};  // a pondering search ended and its result waits
    std::atomic<int> m_bAnnounceWhenDone{0};  // a ponder search turned real: announce at its end
    std::atomic<SearchOutcome> m_eStoredOutcome{SearchOutcome::kMove};

    std::mutex m_StateMutex;  // the end of a search against a pondering search turned real
    mutable std::mutex m_ResultMutex;
    CSearchResult m_Result;
    std::function<void(SearchOutcome)> m_ResultHandler;
    std::function<void(const CIterationInfo&)> m_IterationCallback;
};

}  // namespace marovan
