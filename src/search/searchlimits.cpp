/*
 * Holds the per-level limits table and derives from it the normal time limit and the mate-solving
 * search's limits. A level is clamped into range before its row is read. Mate-solving limits start
 * from the row's iteration count and a time share. At four strong levels, both values are then cut
 * according to how much of the engine's clock has been used.
 */
#include "search/searchlimits.h"

#include <algorithm>

#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// Level 1..37. Level 34's time comes from the settings, level 35 has none.
constexpr CLevelRow kLevelTable[kLevelMax] = {
    //  time s  iter  root mate  mate iter  horizon
    {0.05, 1, 2, 2, HorizonMode::kLeaf},                   // 1
    {0.05, 1, 2, 3, HorizonMode::kLeaf},                   // 2
    {0.05, 1, 2, 4, HorizonMode::kHangingPiece},           // 3
    {0.05, 1, 3, 5, HorizonMode::kHangingPiece},           // 4
    {0.05, 1, 3, 6, HorizonMode::kHangingPiece},           // 5
    {0.05, 1, 3, 7, HorizonMode::kHangingPiece},           // 6
    {0.05, 1, 3, 8, HorizonMode::kHangingPiece},           // 7
    {0.052, 1, 3, 9, HorizonMode::kHangingPieceOrCheck},   // 8
    {0.058, 1, 3, 10, HorizonMode::kLeaf},                 // 9
    {0.063, 1, 3, 11, HorizonMode::kHangingPiece},         // 10
    {0.07, 1, 4, 12, HorizonMode::kHangingPieceOrCheck},   // 11
    {0.077, 2, 4, 13, HorizonMode::kHangingPiece},         // 12
    {0.084, 3, 4, 14, HorizonMode::kCheck},                // 13
    {0.091, 4, 4, 15, HorizonMode::kHangingPiece},         // 14
    {0.097, 5, 4, 16, HorizonMode::kHangingPiece},         // 15
    {0.12, 6, 4, 17, HorizonMode::kHangingPiece},          // 16
    {0.145, 7, 4, 18, HorizonMode::kHangingPieceOrCheck},  // 17
    {0.17, 7, 5, 19, HorizonMode::kHorizonSearch},         // 18
    {0.24, 7, 5, 20, HorizonMode::kHorizonSearch},         // 19
    {0.34, 7, 5, 20, HorizonMode::kHorizonSearch},         // 20
    {0.47, 8, 5, 21, HorizonMode::kHorizonSearch},         // 21
    {0.66, 8, 5, 21, HorizonMode::kHorizonSearch},         // 22
    {0.93, 8, 5, 22, HorizonMode::kHorizonSearch},         // 23
    {1.3, 8, 5, 22, HorizonMode::kHorizonSearch},          // 24
    {1.82, 9, 6, 23, HorizonMode::kHorizonSearch},         // 25
    {2.55, 9, 6, 23, HorizonMode::kHorizonSearch},         // 26
    {3.57, 9, 6, 24, HorizonMode::kHorizonSearch},         // 27
    {5, 9, 6, 24, HorizonMode::kHorizonSearch},            // 28
    {7, 10, 6, 25, HorizonMode::kHorizonSearch},           // 29
    {9.6, 10, 6, 25, HorizonMode::kHorizonSearch},         // 30
    {17.7, 10, 3, 20, HorizonMode::kHorizonSearch},        // 31
    {35.7, 8, 5, 22, HorizonMode::kHorizonSearch},         // 32
    {25.7, 9, 6, 22, HorizonMode::kHorizonSearch},         // 33
    {0, 10, 7, 64, HorizonMode::kHorizonSearch},           // 34: configured seconds
    {0, 5, 6, 26, HorizonMode::kHorizonSearch},            // 35: no limit
    {20.7, 6, 3, 20, HorizonMode::kHorizonSearch},         // 36
    {180, 8, 6, 24, HorizonMode::kHorizonSearch},          // 37
};

// Shortened mate-solving limits once the engine's consumed seconds reach a threshold; the first
// threshold met applies.
struct CMateCut {
    // Seconds the engine has used; once the clock reaches this value, the row applies.
    double m_dConsumed;
    int m_nIteration;
    double m_dSeconds;
};
// Rows run from the highest threshold down, so the first match is the tightest cut; at 800
// consumed seconds, level 31 skips 840 and takes 780, giving 8 iterations and 0.6 s.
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

// Clamping before the -1 index maps level 0 to row 1 and level 40 to row 37.
const CLevelRow& LevelRow(int level) { return kLevelTable[std::clamp(level, kLevelMin, kLevelMax) - 1]; }

double LevelTimeLimit(int level, double secondsPerMove) {
    // A negative configured time becomes 0, which means no limit.
    if (level == kLevelConfiguredSeconds) return std::max(secondsPerMove, 0.0);
    return LevelRow(level).m_dTimeLimit;
}

CMateSearchLimits GetMateSearchLimits(int level, double secondsPerMove, RequestKind request,
                                      double consumedSeconds) {
    CMateSearchLimits limits;
    // The iteration count comes from the row even at level 34, whose time does not.
    limits.m_nMaxIteration = LevelRow(level).m_nMateMaxIteration;
    if (level == kLevelConfiguredSeconds) {
        limits.m_dTimeLimit = LevelTimeLimit(level, secondsPerMove);
        // At level 34 a problem request gets the full configured seconds and a game request a
        // fifth; with 10 s per move, that is 10 s or 2 s.
        if (request == RequestKind::kGame) limits.m_dTimeLimit /= 5;
    } else {
        // Every other level takes a fifth of its table time: level 24's 1.3 s gives 0.26 s, and
        // level 35's 0 stays 0, meaning no limit.
        limits.m_dTimeLimit = LevelTimeLimit(level, secondsPerMove) / 5;
    }
    // Only these four levels have cut tables, and a matching cut replaces both the iteration count
    // and the time.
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
    // The logged time is the final one, after any cut.
    Output(Format("詰め将棋の制限時間:%.2f秒\r\n", limits.m_dTimeLimit));
    return limits;
}

}  // namespace marovan
