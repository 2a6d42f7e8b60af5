#include "usi/usitime.h"

#include <algorithm>

namespace marovan {

namespace {
// Moves still to come in sudden death: enough that a long game never runs dry.
constexpr int kMovesToGo = 40;
// The margin kept back from the last instant for the last node batch, the pipes and the front end's
// own clock; the network-delay option adds to it.
constexpr int64_t kSafetyMs = 30;
}  // namespace

CUsiTimePlan PlanTime(const CUsiClock& clock, int side, int networkDelayMs) {
    CUsiTimePlan plan;
    if (clock.m_bInfinite || !clock.m_bHasClock) return plan;
    const int64_t remaining = std::max<int64_t>(0, clock.m_nTime[side]);
    const int64_t inc = std::max<int64_t>(0, clock.m_nInc[side]);
    const int64_t byoyomi = std::max<int64_t>(0, clock.m_nByoyomi);
    const int64_t margin = kSafetyMs + std::max(0, networkDelayMs);

    // The latest instant the move may leave: everything on the clock plus this move's byoyomi or
    // increment, less the margin; never below a small floor so that a move is always sent.
    const int64_t hard = std::max<int64_t>(remaining + byoyomi + inc - margin, 50);

    // Spend a share of the main time plus most of the byoyomi or increment.
    int64_t target = remaining / kMovesToGo + (byoyomi > 0 ? byoyomi * 9 / 10 : inc * 8 / 10);
    if (byoyomi > 0 && remaining == 0) target = byoyomi - margin;  // in byoyomi: use it, it is lost otherwise
    target = std::clamp<int64_t>(target, 20, hard);

    plan.m_dThinkSeconds = static_cast<double>(target) / 1000.0;
    plan.m_nDeadlineMs = hard;
    return plan;
}

}  // namespace marovan
