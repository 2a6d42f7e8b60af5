#pragma once
// CSearchWorkers: the threads of one search and the CSearchData blocks they work in. Thread 0 is the
// thinking thread; the others are started for each search and wait for work. A node that has
// searched its first move without a cut-off hands its remaining moves to the idle threads (Split):
// each participant gets a block with a copy of the board, all draw from the node's generator, and
// the node goes on with the merged result once every share is back. A share that cuts off stops
// the other shares and every split nested below them.
//
// Locks: the idle lock guards the idle count, the busy flags and what a waiting splitter waits
// for; the pool lock guards the blocks' in-use flags and parent links. The idle lock is never taken
// while the pool lock is held.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "search/search.h"
#include "search/searchdata.h"
#include "search/searchlimits.h"

namespace marovan {

class CBigStackThread;
struct CMoveLoop;
struct CSplitPoint;

class CSearchWorkers {
public:
    static constexpr int kBlocks = 92;
    static constexpr int kSpareBlocks = 9;  // a split leaves this many blocks free beyond its own

    // `processors`: the processors this process may run on, in order (empty = ask the machine).
    CSearchWorkers(CSearch& search, CSearchControl& control, int threads, std::vector<int> processors = {});
    ~CSearchWorkers();
    CSearchWorkers(const CSearchWorkers&) = delete;
    CSearchWorkers& operator=(const CSearchWorkers&) = delete;

    int Threads() const { return m_nThreads; }
    // Only while no search runs.
    void SetThreads(int threads);
    // The context of thread `id` (0 = the thinking thread, working in block 0).
    CSearchWorker& Worker(int id);
    CSearchData& Block(int i) { return *m_Blocks[static_cast<size_t>(i)]; }
    int BlocksInUse() const { return m_nBlocksInUse.load(std::memory_order_relaxed); }
    int IdleCount() const { return m_nIdle.load(std::memory_order_relaxed); }
    uint64_t SplitCount() const { return m_nSplits.load(std::memory_order_relaxed); }
    // Most blocks in use at once since the last ResetBlocks.
    int PeakBlocksInUse() const { return m_nPeakBlocks.load(std::memory_order_relaxed); }

    // A search start: every block but the first is freed; the first is cleared and in use.
    void ResetBlocks();
    // Starts threads 1..n-1 waiting for work, pinned to their processors when `pin`. A thread that
    // cannot be made is logged and left out.
    void StartWorkers(bool pin);
    // Ends the worker threads (they are idle once the search is over) and waits for them.
    void StopWorkers();
    bool WorkersRunning() const { return m_bRunning; }

    // Splits the remaining moves of `loop` (the node's first move already searched, no cut-off) among
    // the idle threads. False when no helper could be had: the caller searches on alone. Otherwise
    // `score` is the node's score (fail-hard, or an abort value) and the loop's best move, window,
    // threat flag and count of moves tried are updated.
    bool Split(CSearchWorker& w, CBoard& board, CMoveLoop& loop, int& score);
    // A share of `sp` cut off: every other share of it, and every split below them, stops.
    void StopSplit(CSplitPoint& sp);

    // A split of `helpers` helpers (and the splitting thread) leaves kSpareBlocks free.
    static bool SplitAllowed(int helpers, int blocksInUse) {
        return helpers > 0 && helpers + kSpareBlocks < kBlocks - blocksInUse;
    }
    // Splits made by a thread that was itself helping at a split.
    uint64_t NestedSplitCount() const { return m_nNestedSplits.load(std::memory_order_relaxed); }

    // Processor of worker `id` among `count` (the thinking thread is 0): the even ones first, then the
    // odd ones.
    static int WorkerProcessor(int id, int count);

private:
    struct CSlot {
        CSearchWorker m_Worker;
        std::atomic<bool> m_bBusy{false};                // written under the idle lock
        std::atomic<CSearchData*> m_pAssigned{nullptr};  // a share handed to the thread
        std::atomic<bool> m_bQuit{false};
        CSearchData* m_pWaitBlock = nullptr;  // under the idle lock: the block of the split it waits on
        std::mutex m_Mutex;                   // with m_Cv: the thread sleeps here when there is nothing to do
        std::condition_variable m_Cv;
        std::unique_ptr<CBigStackThread> m_pThread;
    };

    // Waits for work; with `waitFor`, a splitting thread that returns once its helpers are back.
    void WorkerLoop(int id, CSplitPoint* waitFor);
    // Searches a share: the split point's moves from the block's board.
    void RunShare(CSearchWorker& w, CSearchData& block, CBoard& board);
    // Sets a slot's state under its mutex and wakes it.
    template <typename F>
    void Wake(CSlot& slot, F&& change);
    bool Claimable(const CSlot& slot, const CSearchData* splitter) const;
    void FreeBlocks(CSearchData* const* blocks, int count);

    CSearch& m_Search;
    CSearchControl& m_Control;
    int m_nThreads = 1;
    std::vector<int> m_Processors;
    std::vector<std::unique_ptr<CSlot>> m_Slots;  // kMaxSearchThreads, whatever the count in use
    std::vector<std::unique_ptr<CSearchData>> m_Blocks;
    bool m_bRunning = false;

    std::atomic<uint8_t> m_nIdleLock{0};
    std::atomic<int> m_nIdle{0};
    std::atomic<uint8_t> m_nPoolLock{0};
    std::atomic<int> m_nBlocksInUse{0};
    std::atomic<uint64_t> m_nSplits{0};
    std::atomic<int> m_nPeakBlocks{1};
    std::atomic<uint64_t> m_nNestedSplits{0};
};

}  // namespace marovan
