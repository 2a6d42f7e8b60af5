/*
 * Counts each alpha-beta node and tells the caller whether to stop. It returns 0 to go on, or a
 * score code for a time out, a stop request, a split stop or the clock running out. The checks run
 * in that order, so an earlier time out wins over a later stop.
 */
#include "search/nodeclock.h"

#include "platform/output.h"
#include "platform/strformat.h"
#include "search/alphabeta.h"
#include "search/searchworkers.h"

namespace marovan {

namespace {

// Reads the clock at most once per 1001 nodes; true when the search ran out of time.
bool TimeUp(CSearchWorker& w, CSearchStats& st) {
    CSearchControl& c = *w.m_pControl;
    // The clock is read on the 1001st node since the last reading at the earliest.
    if (st.m_nNodesSinceClock <= 1000) return false;
    const double limit = c.ActiveTimeLimit();
    // Without a limit, the counter is not reset, so each later node comes back here to check
    // again.
    if (limit <= 0) return false;
    st.m_nNodesSinceClock = 0;
    // The ponder allowance extends the limit before the search counts as timed out.
    if (c.CountedSeconds() <= limit + c.m_dPonderAllowance.load(std::memory_order_relaxed)) return false;
    c.m_bTimeOut.store(1, std::memory_order_relaxed);
    Output(Format("AlphaBetaでタイムアウト ThreadID : %d\r\n", w.m_nThreadID));
    return true;
}

}  // namespace

int CountNodeAndCheckAbort(CSearchWorker& w) {
    CSearchControl& ctl = *w.m_pControl;
    CSearchData& sd = *w.m_pSearchData;
    CSearchStats& st = sd.m_Stats;
    ++st.m_nNodes;
    ++st.m_nNodesSinceClock;
    // kLiveNodeBatch is used as a bit mask, so the shared live count grows one whole batch at a
    // time.
    if ((st.m_nNodes & (kLiveNodeBatch - 1)) == 0)
        ctl.m_nLiveNodes.fetch_add(kLiveNodeBatch, std::memory_order_relaxed);
    if (ctl.m_bTimeOut.load(std::memory_order_relaxed) != 0) return kScoreTimeOut;
    if (ctl.m_bStopRequest.load(std::memory_order_relaxed) != 0) {
        // A stop request also sets the abort flag.
        ctl.m_bAbort.store(1, std::memory_order_relaxed);
        return kScoreStopped;
    }
    if (sd.m_bStop.load(std::memory_order_relaxed) != 0) return kScoreSplitStop;
    if (TimeUp(w, st)) return kScoreTimeOut;
    return 0;
}

}  // namespace marovan
