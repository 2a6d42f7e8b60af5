// Time limits of the normal search. The clock levels take time off early in the game and when the
// clock runs low, give time to the middle and end game, and hurry when the engine has used far more
// than its opponent.
#include "search/timecontrol.h"

#include <algorithm>

#include "platform/output.h"
#include "platform/strformat.h"
#include "search/searchlimits.h"

namespace marovan {

namespace {

// The clock tables' last step (1.7 s once 14 minutes are used): no other cut goes below it.
constexpr double kClockMinimum = 1.7;

// Consumed-time thresholds of a clock level: at or above `m_dConsumed` the limit becomes
// `m_dSeconds` (or moves by `m_dDelta` when no absolute value is given) and `m_nFewer` iterations
// are dropped. The first threshold met applies.
struct CClockStep {
    double m_dConsumed;
    double m_dSeconds;  // < 0: relative
    double m_dDelta;
    int m_nFewer;
};

template <size_t N>
void ApplyClock(const CClockStep (&steps)[N], double consumed, CSearchLimits& l) {
    for (const CClockStep& s : steps) {
        if (consumed < s.m_dConsumed) continue;
        l.m_dTimeLimit = s.m_dSeconds >= 0 ? s.m_dSeconds : l.m_dTimeLimit + s.m_dDelta;
        l.m_nMaxIteration -= s.m_nFewer;
        return;
    }
}

void Add(CSearchLimits& l, double seconds, const char* message) {
    l.m_dTimeLimit += seconds;
    Output(message);
}

// Levels 31 and 36: the late-game bonus within the first five minutes.
void LateGameBonus5(CSearchLimits& l, int progress, double consumed) {
    if (progress > 340 && consumed < 300) {
        Add(l, 7, "[時間制御]進行度が340を超えてかつ消費時間5分以内なら+7秒\r\n");
    } else if (progress > 260 && consumed < 300) {
        Add(l, 5, "[時間制御]進行度が260を超えてかつ消費時間5分以内なら+5秒\r\n");
    }
}

void Level31(CSearchLimits& l, int p, double c, double opp) {
    if (p < 40) {
        l.m_dTimeLimit -= 4;
    } else if (p < 80) {
        l.m_dTimeLimit -= 2;
    }
    static constexpr CClockStep kSteps[] = {{840, 1.7, 0, 3}, {780, 2.7, 0, 2}, {720, 4.7, 0, 2},
                                            {660, 7.7, 0, 2}, {600, 9.7, 0, 0}, {540, 11.7, 0, 0}};
    ApplyClock(kSteps, c, l);
    LateGameBonus5(l, p, c);
    if (c - opp >= 240 && p < 180) Add(l, -2, "[時間制御]相手よりも4分以上時間を消費している場合は-2秒\r\n");
    l.m_dTimeLimit = std::max(l.m_dTimeLimit, kClockMinimum);
}

void Level36(CSearchLimits& l, int p, double c) {
    if (p < 40) {
        l.m_dTimeLimit -= 10;
    } else if (p < 80) {
        l.m_dTimeLimit -= 5;
    }
    static constexpr CClockStep kSteps[] = {{840, 8.7, 0, 0}, {600, -1, -5, 0}};
    ApplyClock(kSteps, c, l);
    LateGameBonus5(l, p, c);
}

void Level32(CSearchLimits& l, int p, double c, double opp) {
    if (p < 40) {
        l.m_dTimeLimit -= 8;
    } else if (p < 80) {
        l.m_dTimeLimit -= 5;
    } else if (p < 120) {
        l.m_dTimeLimit -= 3;
    }
    static constexpr CClockStep kSteps[] = {{1440, 1.7, 0, 3},  {1380, 2.7, 0, 2},  {1320, 8.7, 0, 2},
                                            {1260, 14.7, 0, 2}, {1200, 19.7, 0, 0}, {1140, 22.7, 0, 0},
                                            {1080, 23.7, 0, 0}};
    ApplyClock(kSteps, c, l);
    if (p > 340 && c < 480) {
        Add(l, 15, "[時間制御]進行度が340を超えてかつ消費時間8分以内なら+15秒\r\n");
    } else if (p > 260 && c < 480) {
        Add(l, 10, "[時間制御]進行度が260を超えてかつ消費時間8分以内なら+10秒\r\n");
    } else if (p > 200 && c < 600) {
        Add(l, 6, "[時間制御]進行度が200を超えてかつ消費時間10分以内なら+6秒\r\n");
    } else if (p < 80 && c > 600) {
        Add(l, -12, "[時間制御]進行度が80以下でかつ消費時間10分以上なら-12秒\r\n");
    } else if (p >= 140 && p <= 199 && c > 900) {
        Add(l, -6, "[時間制御]進行度が200以下でかつ消費時間15分以上なら-6秒\r\n");
    } else if (p < 140 && c > 900) {
        Add(l, -10, "[時間制御]進行度が140以下でかつ消費時間15分以上なら-10秒\r\n");
    } else if (p < 140 && c > 600) {
        Add(l, -6, "[時間制御]進行度が140以下でかつ消費時間10分以上なら-6秒\r\n");
    }
    const double ahead = c - opp;
    if (ahead >= 960) {
        Add(l, -20, "[時間制御]相手よりも16分以上時間を消費している場合は-20秒\r\n");
    } else if (ahead >= 720) {
        Add(l, -16, "[時間制御]相手よりも12分以上時間を消費している場合は-16秒\r\n");
    } else if (ahead >= 480) {
        Add(l, -12, "[時間制御]相手よりも8分以上時間を消費している場合は-12秒\r\n");
    } else if (ahead >= 240) {
        Add(l, -6, "[時間制御]相手よりも4分以上時間を消費している場合は-6秒\r\n");
    }
    l.m_dTimeLimit = std::max(l.m_dTimeLimit, kClockMinimum);
}

void Level37(CSearchLimits& l, int p, double c, double opp) {
    if (p < 40) {
        l.m_dTimeLimit -= 20;
    } else if (p < 80) {
        l.m_dTimeLimit -= 10;
    }
    static constexpr CClockStep kSteps[] = {{6900, 1.7, 0, 3},  {6780, 2.7, 0, 2},  {6600, 10.7, 0, 2},
                                            {6000, 30.7, 0, 2}, {5400, 40.7, 0, 2}, {4800, 50.7, 0, 0}};
    ApplyClock(kSteps, c, l);
    if (p > 340 && c < 1800) {
        Add(l, 30, "[時間制御]進行度が340を超えてかつ消費時間30分以内なら+30秒\r\n");
    } else if (p > 260 && c < 1800) {
        Add(l, 15, "[時間制御]進行度が260を超えてかつ消費時間30分以内なら+15秒\r\n");
    } else if (p > 200 && c < 1200) {
        Add(l, 10, "[時間制御]進行度が200を超えてかつ消費時間10分以内なら+10秒\r\n");
    }
    const double ahead = c - opp;
    if (ahead >= 1800) {
        Add(l, -30, "[時間制御]相手よりも30分以上時間を消費している場合は-30秒\r\n");
    } else if (ahead >= 1200) {
        Add(l, -20, "[時間制御]相手よりも20分以上時間を消費している場合は-20秒\r\n");
    } else if (ahead >= 600) {
        Add(l, -10, "[時間制御]相手よりも10分以上時間を消費している場合は-10秒\r\n");
    } else if (ahead >= 300) {
        Add(l, -5, "[時間制御]相手よりも5分以上時間を消費している場合は-5秒\r\n");
    }
    l.m_dTimeLimit = std::max(l.m_dTimeLimit, kClockMinimum);
}

}  // namespace

CSearchLimits GetSearchLimits(int level, int progress, double consumed, double opponentConsumed,
                              double secondsPerMove) {
    CSearchLimits l;
    l.m_dTimeLimit = LevelTimeLimit(level, secondsPerMove);
    l.m_nMaxIteration = LevelRow(level).m_nMaxIteration;
    switch (level) {
        case 31:
            Level31(l, progress, consumed, opponentConsumed);
            break;
        case 32:
            Level32(l, progress, consumed, opponentConsumed);
            break;
        case 36:
            Level36(l, progress, consumed);
            break;
        case 37:
            Level37(l, progress, consumed, opponentConsumed);
            break;
        default:
            break;
    }
    l.m_nMaxIteration = std::max(l.m_nMaxIteration, 1);
    // The strong levels search as deep as their time allows; the weak ones keep the table's count.
    if (IsTimeBoundLevel(level)) l.m_nMaxIteration = kTimeBoundIterations;
    Output(Format("制限時間:%.2f秒\r\n", l.m_dTimeLimit));
    return l;
}

}  // namespace marovan
