#pragma once
// Time management for USI games: from the clock of a "go" command to the seconds the engine may
// think (level 34) and the hard deadline at which the front end stops the search itself.
#include <cstdint>

namespace marovan {

// The longest clock a "go" may give, in milliseconds (1000 hours). Values from the GUI are brought
// into 0..kMaxClockMs where they are read, so that no sum or product of them can overflow.
inline constexpr int64_t kMaxClockMs = int64_t{1000} * 3600 * 1000;
inline int64_t ClampClockMs(int64_t ms) { return ms < 0 ? 0 : ms > kMaxClockMs ? kMaxClockMs : ms; }

struct CUsiClock {
    int64_t m_nTime[2] = {0, 0};  // remaining milliseconds, [0] black (btime), [1] white (wtime)
    int64_t m_nInc[2] = {0, 0};   // binc / winc
    int64_t m_nByoyomi = 0;
    bool m_bInfinite = false;
    bool m_bHasClock = false;  // any of btime/wtime/byoyomi/inc was given
};

struct CUsiTimePlan {
    double m_dThinkSeconds = 0;  // what the engine is asked to use (level 34)
    int64_t m_nDeadlineMs = 0;  // the move must be sent by then, from the go (or ponderhit) instant; 0 = none
};

// side: the side to move; networkDelayMs: extra margin for a slow GUI or network.
CUsiTimePlan PlanTime(const CUsiClock& clock, int side, int networkDelayMs);

}  // namespace marovan
