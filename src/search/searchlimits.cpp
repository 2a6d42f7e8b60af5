#include "search/searchlimits.h"

#include <algorithm>

#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// Level 1..37. Level 34's time comes from the settings, level 35 has none.
constexpr CLevelRow kLevelTable[kLevelMax] = {
    //  time s  iter  root mate  mate iter  horizon
    {0.05, 1, 2, 2, 0},    // 1
    {0.05, 1, 2, 3, 0},    // 2
    {0.05, 1, 2, 4, 1},    // 3
    {0.05, 1, 3, 5, 1},    // 4
    {0.05, 1, 3, 6, 1},    // 5
    {0.05, 1, 3, 7, 1},    // 6
    {0.05, 1, 3, 8, 1},    // 7
    {0.052, 1, 3, 9, 2},   // 8
    {0.058, 1, 3, 10, 0},  // 9
    {0.063, 1, 3, 11, 1},  // 10
    {0.07, 1, 4, 12, 2},   // 11
    {0.077, 2, 4, 13, 1},  // 12
    {0.084, 3, 4, 14, 3},  // 13
    {0.091, 4, 4, 15, 1},  // 14
    {0.097, 5, 4, 16, 1},  // 15
    {0.12, 6, 4, 17, 1},   // 16
    {0.145, 7, 4, 18, 2},  // 17
    {0.17, 7, 5, 19, 9},   // 18
    {0.24, 7, 5, 20, 9},   // 19
    {0.34, 7, 5, 20, 9},   // 20
    {0.47, 8, 5, 21, 9},   // 21
    {0.66, 8, 5, 21, 9},   // 22
    {0.93, 8, 5, 22, 9},   // 23
    {1.3, 8, 5, 22, 9},    // 24
    {1.82, 9, 6, 23, 9},   // 25
    {2.55, 9, 6, 23, 9},   // 26
    {3.57, 9, 6, 24, 9},   // 27
    {5, 9, 6, 24, 9},      // 28
    {7, 10, 6, 25, 9},     // 29
    {9.6, 10, 6, 25, 9},   // 30
    {17.7, 10, 3, 20, 9},  // 31
    {35.7, 8, 5, 22, 9},   // 32
    {25.7, 9, 6, 22, 9},   // 33
    {0, 10, 7, 64, 9},     // 34: configured seconds
    {0, 5, 6, 26, 9},      // 35: no limit
    {20.7, 6, 3, 20, 9},   // 36
    {180, 8, 6, 24, 9},    // 37
};

// Shortened mate-solving limits once the engine's consumed seconds reach a threshold; the first
// threshold met applies.
struct CMateCut {
    double m_dConsumed;
    int m_nIteration;
    double m_dSeconds;
};
constexpr CMateCut kCut31[] = {{840, 6, 0.3}, {780, 8, 0.6}, {720, 10, 1}, {660, 12, 1.2}, {600, 14, 1.6}};
constexpr CMateCut kCut36[] = {{840, 10, 1}, {780, 12, 1.2}, {720, 14, 1.4}, {660, 16, 1.6}};
constexpr CMateCut kCut32[] = {{1440, 6, 0.3}, {1380, 8, 0.8}, {1320, 10, 1.4}, {1260, 12, 2}, {1200, 14, 3}};
constexpr CMateCut kCut37[] = {{6900, 6, 0.5}, {6600, 8, 1},  {6300, 10, 1.5},
                               {6000, 12, 2},  {5700, 14, 3}, {5400, 18, 4}};

template <size_t N>
void ApplyCut(const CMateCut (&cuts)[N], double consumed, CMateSearchLimits& limits) {
    for (const CMateCut& c : cuts) {
        if (consumed >= c.m_dConsumed) {
            limits.m_nMaxIteration = c.m_nIteration;
            limits.m_dTimeLimit = c.m_dSeconds;
            return;
        }
    }
}

}  // namespace

const CLevelRow& LevelRow(int level) { return kLevelTable[std::clamp(level, kLevelMin, kLevelMax) - 1]; }

double LevelTimeLimit(int level, double secondsPerMove) {
    if (level == kLevelConfiguredSeconds) return std::max(secondsPerMove, 0.0);
    return LevelRow(level).m_dTimeLimit;
}

CMateSearchLimits GetMateSearchLimits(int level, double secondsPerMove, int requestCode,
                                      double consumedSeconds) {
    CMateSearchLimits limits;
    limits.m_nMaxIteration = LevelRow(level).m_nMateMaxIteration;
    if (level == kLevelConfiguredSeconds) {
        limits.m_dTimeLimit = LevelTimeLimit(level, secondsPerMove);
        if (requestCode == kRequestGame) limits.m_dTimeLimit /= 5;
    } else {
        limits.m_dTimeLimit = LevelTimeLimit(level, secondsPerMove) / 5;
    }
    switch (level) {
        case 31:
            ApplyCut(kCut31, consumedSeconds, limits);
            break;
        case 32:
            ApplyCut(kCut32, consumedSeconds, limits);
            break;
        case 36:
            ApplyCut(kCut36, consumedSeconds, limits);
            break;
        case 37:
            ApplyCut(kCut37, consumedSeconds, limits);
            break;
        default:
            break;
    }
    Output(Format("詰め将棋の制限時間:%.2f秒\r\n", limits.m_dTimeLimit));
    return limits;
}

}  // namespace marovan
