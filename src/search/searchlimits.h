#pragma once
// What a thinking level allows: the per-level table (time limit, iterations, mate-search budgets,
// horizon extension mode) and the limits of the mate-solving search.
namespace marovan {

inline constexpr int kLevelMin = 1;
inline constexpr int kLevelMax = 37;
inline constexpr int kLevelConfiguredSeconds = 34;  // the time limit is the configured seconds per move
inline constexpr int kLevelNoLimit = 35;            // no time limit at all
// Iterations of a search that only its clock (or a stop) ends: the strong levels 31..34, 36 and 37,
// and USI's searches without a limit (go infinite, pondering).
inline constexpr int kTimeBoundIterations = 60;
// Searching threads at the most, the thinking thread included; the workers' slots and the statistics
// counters' shards are made for this many.
inline constexpr int kMaxSearchThreads = 8;

// Who asked for a search.
enum class RequestKind {
    kNormal = 0,   // plain normal search
    kProblem = 1,  // "詰め将棋回答": mate solving only
    kGame = 9,     // a game move or "次の一手回答": the mate-solving search first, then the normal one
};

// What the node procedure does where the depth points run out (the last column of the level table).
enum class HorizonMode {
    kLeaf = 0,                 // evaluate there
    kHangingPiece = 1,         // one ply more after a move onto a square only the side to move attacks
    kHangingPieceOrCheck = 2,  // that, or in check
    kCheck = 3,                // one ply more in check
    kHorizonSearch = 9,        // the horizon search decides
};

struct CLevelRow {
    double m_dTimeLimit;      // seconds; 0 = none (level 34 takes the configured seconds instead)
    int m_nMaxIteration;      // normal search, before the clock rules
    int m_nRootMateBudget;    // budget of the root's mate-threat test
    int m_nMateMaxIteration;  // mate-solving search
    HorizonMode m_eHorizonMode;
};

// The row of a level; levels outside 1..37 take the nearest one.
const CLevelRow& LevelRow(int level);
// Whether the level's clock, not the table's iteration count, ends its normal search.
constexpr bool IsTimeBoundLevel(int level) { return level >= 31 && level <= kLevelMax && level != kLevelNoLimit; }

// The level's time limit in seconds with level 34's configured seconds filled in (0 = none).
double LevelTimeLimit(int level, double secondsPerMove);

struct CMateSearchLimits {
    int m_nMaxIteration = 0;
    double m_dTimeLimit = 0;  // seconds; 0 = none
};

// Limits of the mate-solving search: the level's maximum iteration and a fifth of its time limit
// (level 34: the configured seconds, a fifth of them for game play), shortened at levels 31, 32, 36
// and 37 as the engine's clock runs down. Logs "詰め将棋の制限時間:%.2f秒\r\n".
CMateSearchLimits GetMateSearchLimits(int level, double secondsPerMove, RequestKind request,
                                      double consumedSeconds);

}  // namespace marovan
