// The search threads: block pool, idle accounting, splitting a node among idle threads, the wait of
// a splitting thread (which may help below its own split meanwhile) and the worker loop.
#include "search/searchworkers.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "platform/bigstackthread.h"
#include "platform/output.h"
#include "platform/spinlock.h"
#include "platform/strformat.h"
#include "search/alphabeta.h"
#include "search/splitpoint.h"

namespace marovan {

namespace {

// A waiting thread polls this long before it sleeps. While a search runs, work comes back within
// milliseconds, and waking a sleeping thread can take longer than the share it is woken for; a
// thread that has had nothing to do for this long (the mate-solving search runs alone) sleeps.
constexpr auto kPollBeforeSleep = std::chrono::milliseconds(20);
// Pauses between two looks at the clock (and yields): a few microseconds, so the clock costs little.
constexpr int kSpinsPerClockRead = 256;

bool Better(int side, int a, int b) { return side == 0 ? a > b : a < b; }

}  // namespace

void CSplitPoint::Narrow(int bestScore, int& alpha, int& beta) {
    CSpinGuard guard(m_nLock);
    if (m_nSide == 0) {
        if (bestScore > m_nAlpha.load(std::memory_order_relaxed))
            m_nAlpha.store(bestScore, std::memory_order_relaxed);
    } else {
        if (bestScore < m_nBeta.load(std::memory_order_relaxed))
            m_nBeta.store(bestScore, std::memory_order_relaxed);
    }
    alpha = m_nAlpha.load(std::memory_order_relaxed);
    beta = m_nBeta.load(std::memory_order_relaxed);
}

CSearchWorkers::CSearchWorkers(CSearch& search, CSearchControl& control, int threads,
                               std::vector<int> processors)
    : m_Search(search), m_Control(control), m_Processors(std::move(processors)) {
    if (m_Processors.empty()) m_Processors = AllowedProcessors();
    for (int i = 0; i < kMaxSearchThreads; ++i) {
        auto slot = std::make_unique<CSlot>();
        slot->m_Worker = {&m_Search, &m_Control, nullptr, i, this};
        m_Slots.push_back(std::move(slot));
    }
    for (int i = 0; i < kBlocks; ++i) {
        auto block = std::make_unique<CSearchData>();
        block->m_nBlockID = i;
        m_Blocks.push_back(std::move(block));
    }
    Output(Format("CSearchDataサイズ:%dB\r\n", static_cast<int>(sizeof(CSearchData))));
    SetThreads(threads);
    ResetBlocks();
}

CSearchWorkers::~CSearchWorkers() { StopWorkers(); }

void CSearchWorkers::SetThreads(int threads) {
    StopWorkers();
    m_nThreads = std::clamp(threads, 1, kMaxSearchThreads);
    for (int i = 0; i < kMaxSearchThreads; ++i) m_Slots[static_cast<size_t>(i)]->m_bBusy.store(i == 0);
    m_nIdle.store(m_nThreads - 1);
}

CSearchWorker& CSearchWorkers::Worker(int id) { return m_Slots[static_cast<size_t>(id)]->m_Worker; }

void CSearchWorkers::ResetBlocks() {
    CSpinGuard guard(m_nPoolLock);
    for (auto& b : m_Blocks) {
        b->m_bInUse = false;
        b->m_pParent = nullptr;
    }
    CSearchData& first = *m_Blocks[0];
    first.Clear();
    first.m_bInUse = true;
    m_nBlocksInUse.store(1);
    m_nPeakBlocks.store(1);
    m_nSplits.store(0);
    m_nNestedSplits.store(0);
    m_Slots[0]->m_Worker.m_pSearchData = &first;
}

int CSearchWorkers::WorkerProcessor(int id, int count) {
    if (count <= 0) return 0;
    const int p = 2 * id < count ? 2 * id : 2 * id + 1 - 2 * (count / 2);
    return p % 64;
}

void CSearchWorkers::StartWorkers(bool pin) {
    if (m_bRunning) return;
    m_bRunning = true;
    {
        CSpinGuard guard(m_nIdleLock);
        for (int i = 0; i < kMaxSearchThreads; ++i) {
            CSlot& s = *m_Slots[static_cast<size_t>(i)];
            s.m_bBusy.store(i == 0 || i >= m_nThreads);
            s.m_pWaitBlock = nullptr;
        }
        m_nIdle.store(0);
    }
    const int count = static_cast<int>(m_Processors.size());
    for (int i = 1; i < m_nThreads; ++i) {
        CSlot& s = *m_Slots[static_cast<size_t>(i)];
        s.m_bQuit.store(false);
        s.m_pAssigned.store(nullptr);
        s.m_pThread = std::make_unique<CBigStackThread>();
        const int cpu =
            pin && count > 0 ? m_Processors[static_cast<size_t>(WorkerProcessor(i, count) % count)] : -1;
        const bool started = s.m_pThread->Start(
            [this, i, cpu] {
                if (cpu >= 0) PinCurrentThread(cpu);
                LowerCurrentThreadPriority();
                WorkerLoop(i, nullptr);
            },
            kSearchStackBytes);
        if (!started) {
            s.m_pThread.reset();
            continue;
        }
        // Counted idle only once it runs: a thread that could not be made is never claimed.
        CSpinGuard guard(m_nIdleLock);
        s.m_bBusy.store(false);
        m_nIdle.fetch_add(1);
    }
}

void CSearchWorkers::StopWorkers() {
    if (!m_bRunning) return;
    for (int i = 1; i < kMaxSearchThreads; ++i) {
        CSlot& s = *m_Slots[static_cast<size_t>(i)];
        if (!s.m_pThread) continue;
        Wake(s, [&] { s.m_bQuit.store(true); });
    }
    for (int i = 1; i < kMaxSearchThreads; ++i) {
        CSlot& s = *m_Slots[static_cast<size_t>(i)];
        if (!s.m_pThread) continue;
        s.m_pThread->Join();
        s.m_pThread.reset();
    }
    m_bRunning = false;
    CSpinGuard guard(m_nIdleLock);
    for (int i = 1; i < kMaxSearchThreads; ++i)
        m_Slots[static_cast<size_t>(i)]->m_bBusy.store(i >= m_nThreads);
    m_nIdle.store(m_nThreads - 1);
}

template <typename F>
void CSearchWorkers::Wake(CSlot& slot, F&& change) {
    {
        std::lock_guard<std::mutex> lock(slot.m_Mutex);
        change();
    }
    slot.m_Cv.notify_one();
}

// A thread waiting on its own split may only help below that split: its wait then ends no later
// than the work it takes, and its stack grows only with the tree it is already in.
bool CSearchWorkers::Claimable(const CSlot& slot, const CSearchData* splitter) const {
    if (slot.m_bBusy.load(std::memory_order_relaxed)) return false;
    if (slot.m_pWaitBlock == nullptr) return true;
    for (const CSearchData* b = splitter; b != nullptr; b = b->m_pParent) {
        if (b->m_pParent == slot.m_pWaitBlock) return true;
    }
    return false;
}

void CSearchWorkers::FreeBlocks(CSearchData* const* blocks, int count) {
    CSpinGuard guard(m_nPoolLock);
    for (int i = 0; i < count; ++i) {
        blocks[i]->m_bInUse = false;
        blocks[i]->m_pParent = nullptr;
        blocks[i]->m_pSplitPoint = nullptr;
    }
    m_nBlocksInUse.fetch_sub(count);
}

bool CSearchWorkers::Split(CSearchWorker& w, CBoard& board, CMoveLoop& loop, int& score) {
    if (m_nThreads < 2 || m_nIdle.load(std::memory_order_relaxed) == 0) return false;
    CSearchData* const parent = w.m_pSearchData;
    if (parent->m_bStop.load(std::memory_order_relaxed) != 0) return false;

    // 1. Claim the helpers under the idle lock, so that no other splitter can take them too.
    int helpers[kMaxSearchThreads];
    int helperCount = 0;
    {
        CSpinGuard guard(m_nIdleLock);
        int n = 0;
        for (int i = m_nThreads - 1; i >= 1; --i) {
            if (i != w.m_nThreadID && Claimable(*m_Slots[static_cast<size_t>(i)], parent)) ++n;
        }
        if (!SplitAllowed(n, m_nBlocksInUse.load(std::memory_order_relaxed))) return false;
        for (int i = m_nThreads - 1; i >= 1 && helperCount < n; --i) {
            CSlot& s = *m_Slots[static_cast<size_t>(i)];
            if (i == w.m_nThreadID || !Claimable(s, parent)) continue;
            s.m_bBusy.store(true, std::memory_order_relaxed);
            m_nIdle.fetch_sub(1, std::memory_order_relaxed);
            helpers[helperCount++] = i;
        }
    }

    // 2. One block for every participant, the splitting thread's own share included.
    CSearchData* blocks[kMaxSearchThreads];
    int blockCount = 0;
    {
        CSpinGuard guard(m_nPoolLock);
        for (auto& b : m_Blocks) {
            if (blockCount == helperCount + 1) break;
            if (b->m_bInUse) continue;
            b->Clear();
            b->m_bInUse = true;
            b->m_pParent = parent;
            // Blocks made below a share that was already told to stop start stopped.
            b->m_bStop.store(parent->m_bStop.load(std::memory_order_relaxed), std::memory_order_relaxed);
            blocks[blockCount++] = b.get();
        }
        const int inUse = m_nBlocksInUse.fetch_add(blockCount) + blockCount;
        if (inUse > m_nPeakBlocks.load(std::memory_order_relaxed))
            m_nPeakBlocks.store(inUse, std::memory_order_relaxed);
    }
    if (blockCount < helperCount + 1) OutputError("[MT_ERR] 空きのSearchDataが無い\r\n");
    // Helpers without a block go back to idle; without a helper left there is no split.
    const int handed = std::max(blockCount - 1, 0);
    for (int i = handed; i < helperCount; ++i) {
        CSlot& s = *m_Slots[static_cast<size_t>(helpers[i])];
        {
            CSpinGuard guard(m_nIdleLock);
            s.m_bBusy.store(false, std::memory_order_relaxed);
            m_nIdle.fetch_add(1, std::memory_order_relaxed);
        }
        Wake(s, [] {});
    }
    helperCount = handed;
    if (helperCount == 0) {
        FreeBlocks(blocks, blockCount);
        return false;
    }

    // 3. The split point, in this frame.
    const int side = board.m_nSide;
    CSplitPoint sp;
    sp.m_pGen = loop.m_pGen;
    sp.m_pArgs = loop.m_pArgs;
    sp.m_pChildKillers = loop.m_pChildKillers;
    sp.m_nRestPoint = loop.m_nRestPoint;
    sp.m_nExtPoint = loop.m_nExtPoint;
    sp.m_nRefCost = loop.m_nRefCost;
    sp.m_nSide = side;
    sp.m_bInCheck = loop.m_bInCheck;
    sp.m_nParticipants = helperCount + 1;
    sp.m_nMasterID = w.m_nThreadID;
    sp.m_pBlock = parent;
    sp.m_nAlpha.store(loop.m_nAlpha, std::memory_order_relaxed);
    sp.m_nBeta.store(loop.m_nBeta, std::memory_order_relaxed);
    sp.m_bThreat.store(loop.m_bThreat, std::memory_order_relaxed);
    sp.m_nPending.store(helperCount, std::memory_order_relaxed);
    parent->m_Stats.m_nSplits += static_cast<uint64_t>(helperCount + 1);
    m_nSplits.fetch_add(1, std::memory_order_relaxed);
    if (parent->m_pParent != nullptr) m_nNestedSplits.fetch_add(1, std::memory_order_relaxed);

    // 4. Fill the blocks: the helpers' get a copy of the board, the path so far and the node.
    const int ply = loop.m_pArgs->m_nPly;
    const int pathLen = std::clamp(ply + 1, 0, CSearchData::kPathSize);
    for (int i = 0; i < blockCount; ++i) {
        CSearchData& b = *blocks[i];
        if (i > 0) {
            b.m_Board = board;
            b.m_Board.CommitMoves();  // a share takes back only its own moves
        }
        std::copy(parent->m_Path, parent->m_Path + pathLen, b.m_Path);
        b.m_nMateHash[0] = parent->m_nMateHash[0];
        b.m_nMateHash[1] = parent->m_nMateHash[1];
        b.m_Stats.m_nTsumeNodes = parent->m_Stats.m_nTsumeNodes;
        b.m_nTsumeNodesBase = parent->m_Stats.m_nTsumeNodes;
        b.m_pSplitPoint = &sp;
        b.m_BestSST = loop.m_BestSST;
        b.m_bThreat = loop.m_bThreat;
    }
    for (int i = 0; i < helperCount; ++i) {
        CSlot& s = *m_Slots[static_cast<size_t>(helpers[i])];
        CSearchData* share = blocks[i + 1];
        Wake(s, [&] { s.m_pAssigned.store(share, std::memory_order_release); });
    }

    // 5. The own share, on the node's board.
    w.m_pSearchData = blocks[0];
    RunShare(w, *blocks[0], board);
    w.m_pSearchData = parent;

    // 6. Wait for the helpers, helping below this split meanwhile.
    if (sp.m_nPending.load(std::memory_order_acquire) != 0) {
        CSlot& me = *m_Slots[static_cast<size_t>(w.m_nThreadID)];
        CSearchData* const savedWait = me.m_pWaitBlock;
        {
            CSpinGuard guard(m_nIdleLock);
            me.m_pWaitBlock = parent;
            me.m_bBusy.store(false, std::memory_order_relaxed);
            m_nIdle.fetch_add(1, std::memory_order_relaxed);
        }
        WorkerLoop(w.m_nThreadID, &sp);
        CSpinGuard guard(m_nIdleLock);
        me.m_pWaitBlock = savedWait;
    }

    // 7. Merge: counters, abort codes (a stop before a time-out), the best share.
    bool stopped = false, timeOut = false, threat = loop.m_bThreat;
    int best = loop.m_nBestScore;
    CSST bestSST = loop.m_BestSST;
    for (int i = 0; i < blockCount; ++i) {
        CSearchData& b = *blocks[i];
        CSearchStats st = b.m_Stats;
        st.m_nTsumeNodes -= b.m_nTsumeNodesBase;
        parent->m_Stats.Add(st);
        loop.m_nTried += b.m_nTried;
        if (b.m_nBestScore == kScoreStopped) {
            stopped = true;
        } else if (b.m_nBestScore == kScoreTimeOut) {
            timeOut = true;
        } else if (b.m_nBestScore != kScoreSplitStop && b.m_BestSST.IsValid() && b.m_nTried > 0) {
            if (b.m_bThreat) threat = true;
            if (!bestSST.IsValid() || Better(side, b.m_nBestScore, best)) {
                best = b.m_nBestScore;
                bestSST = b.m_BestSST;
            }
        }
    }
    FreeBlocks(blocks, blockCount);
    if (sp.m_bThreat.load(std::memory_order_relaxed)) threat = true;

    if (stopped) {
        score = kScoreStopped;
    } else if (timeOut) {
        score = kScoreTimeOut;
    } else if (parent->m_bStop.load(std::memory_order_relaxed) != 0) {
        score = kScoreSplitStop;
    } else {
        loop.m_nBestScore = best;
        loop.m_BestSST = bestSST;
        loop.m_bThreat = threat;
        loop.m_nAlpha = sp.m_nAlpha.load(std::memory_order_relaxed);
        loop.m_nBeta = sp.m_nBeta.load(std::memory_order_relaxed);
        if (loop.m_nAlpha >= loop.m_nBeta) {
            score = side == 0 ? loop.m_nBeta : loop.m_nAlpha;
        } else {
            score = side == 0 ? loop.m_nAlpha : loop.m_nBeta;
        }
    }
    return true;
}

void CSearchWorkers::StopSplit(CSplitPoint& sp) {
    sp.m_bCut.store(true, std::memory_order_relaxed);
    CSpinGuard guard(m_nPoolLock);
    // Every block in use whose parent chain reaches the split point's block: the shares and all
    // the splits nested below them.
    for (auto& b : m_Blocks) {
        if (!b->m_bInUse || b.get() == sp.m_pBlock) continue;
        for (const CSearchData* p = b->m_pParent; p != nullptr; p = p->m_pParent) {
            if (p == sp.m_pBlock) {
                b->m_bStop.store(1, std::memory_order_relaxed);
                break;
            }
        }
    }
}

void CSearchWorkers::RunShare(CSearchWorker& w, CSearchData& block, CBoard& board) {
    CSplitPoint& sp = *block.m_pSplitPoint;
    CMoveLoop L;
    L.m_pGen = sp.m_pGen;
    L.m_pArgs = sp.m_pArgs;
    L.m_pChildKillers = sp.m_pChildKillers;
    L.m_nRestPoint = sp.m_nRestPoint;
    L.m_nExtPoint = sp.m_nExtPoint;
    L.m_bInCheck = sp.m_bInCheck;
    L.m_bThreat = sp.m_bThreat.load(std::memory_order_relaxed);
    L.m_nAlpha = sp.m_nAlpha.load(std::memory_order_relaxed);
    L.m_nBeta = sp.m_nBeta.load(std::memory_order_relaxed);
    L.m_nRefCost = sp.m_nRefCost;
    L.m_pSplit = &sp;
    L.m_nParticipants = sp.m_nParticipants;
    const int v = SearchMoves(w, board, L, true);
    block.m_nTried = L.m_nTried;
    block.m_bThreat = L.m_bThreat;
    if (IsAbortScore(v)) {
        block.m_nBestScore = v;
    } else {
        block.m_nBestScore = L.m_nBestScore;
        block.m_BestSST = L.m_BestSST;
    }
}

void CSearchWorkers::WorkerLoop(int id, CSplitPoint* waitFor) {
    CSlot& me = *m_Slots[static_cast<size_t>(id)];
    CSearchWorker& w = me.m_Worker;
    const auto ready = [&] {
        if (me.m_pAssigned.load(std::memory_order_acquire) != nullptr) return true;
        if (waitFor == nullptr) return me.m_bQuit.load(std::memory_order_relaxed);
        return waitFor->m_nPending.load(std::memory_order_acquire) == 0 &&
               !me.m_bBusy.load(std::memory_order_relaxed);
    };
    for (;;) {
        // Wait: poll for a while, then sleep until woken.
        if (!ready()) {
            const auto until = std::chrono::steady_clock::now() + kPollBeforeSleep;
            for (int spins = 1; !ready(); ++spins) {
                SpinPause();
                if (spins % kSpinsPerClockRead != 0) continue;
                // More threads than processors: let the one with work run.
                std::this_thread::yield();
                if (std::chrono::steady_clock::now() < until) continue;
                std::unique_lock<std::mutex> lock(me.m_Mutex);
                me.m_Cv.wait(lock, ready);
                break;
            }
        }
        CSearchData* work = me.m_pAssigned.exchange(nullptr, std::memory_order_acq_rel);
        if (work == nullptr) {
            if (waitFor == nullptr) {
                me.m_bQuit.store(false);
                return;
            }
            // The helpers are back: leave unless a splitter has just claimed this thread.
            CSpinGuard guard(m_nIdleLock);
            if (!me.m_bBusy.load(std::memory_order_relaxed)) {
                me.m_bBusy.store(true, std::memory_order_relaxed);
                m_nIdle.fetch_sub(1, std::memory_order_relaxed);
                return;
            }
            continue;
        }

        CSearchData* const home = w.m_pSearchData;
        w.m_pSearchData = work;
        RunShare(w, *work, work->m_Board);
        w.m_pSearchData = home;
        CSplitPoint& sp = *work->m_pSplitPoint;
        CSlot& master = *m_Slots[static_cast<size_t>(sp.m_nMasterID)];
        {
            CSpinGuard guard(m_nIdleLock);
            me.m_bBusy.store(false, std::memory_order_relaxed);
            m_nIdle.fetch_add(1, std::memory_order_relaxed);
        }
        // The split point may be gone as soon as the count reaches 0.
        Wake(master, [&] { sp.m_nPending.fetch_sub(1, std::memory_order_acq_rel); });
    }
}

}  // namespace marovan
