#pragma once
// The node procedure of the normal search (AlphaBeta) and its move loop (SearchMoves). Scores are
// from Black's point of view at every ply: Black maximises, White minimises, nothing is negated.
// Depth is counted in points: 15 are one nominal ply and a move costs its m_nDeductPoint.
#include <cstdint>

#include "board/board.h"
#include "board/sst.h"
#include "search/search.h"

namespace marovan {

class CSSTGen;
class CSSTKillerMoves;
struct CSearchData;
struct CSplitPoint;

inline constexpr int kPointsPerPly = 15;
inline constexpr int kMaxSearchPly = 63;     // a node this deep is a leaf
inline constexpr int kThreatLeafShift = 80;  // a leaf under a mate threat moves this much against the mover
inline constexpr int kScoreMatedBelow = kMateScoreBound;  // a score this large or larger is a mate
inline constexpr int kSplitMaxExt = 21;  // a node with this many extension points or more never splits
inline constexpr int kSplitMinRest = 0;  // ... nor one with fewer points left than this
inline constexpr uint64_t kLiveNodeBatch = 4096;  // nodes counted before the live count is updated

// The inputs of one node.
struct CAlphaBetaArgs {
    const CSST* m_pLastSST = nullptr;      // the move that led here (may be a pass)
    const CSST* m_pLastLastSST = nullptr;  // the move before it
    int m_nAlpha = -30000;
    int m_nBeta = 30000;
    int m_nRestPoint = 0;                   // R: points left
    int m_nExtPoint = 0;                    // E: extension points spent on this path
    int m_nPly = 1;                         // root moves are searched at ply 1
    CSSTKillerMoves* m_pKillers = nullptr;  // the killer list of this ply
    void* m_pTree = nullptr;                // search-tree window node
    bool m_bQuiet = false;                  // inside a null-move search: no tree, no null move, no static cut
    bool m_bForcedLeaf = false;             // two passes in a row
    bool m_bEvasion = false;                // the last move answered a check
    bool m_bInheritedThreat = false;        // the parent was found under a mate threat
    bool m_bThreat = false;                 // the node's threat flag as the caller sets it
    bool m_bPV = false;
    bool m_bFirstRoot = false;  // below the first root move
};

struct CAlphaBetaResult {
    CSST m_BestSST;
    bool m_bThreat = false;  // a mate threat was found here
};

// Searches the node; returns its score, or kScoreStopped / kScoreTimeOut.
int AlphaBeta(CSearchWorker& worker, CBoard& board, const CAlphaBetaArgs& args, CAlphaBetaResult& result);

// The state of a node's move loop. At a split node the helpers draw from the same generator and
// narrow the same window.
struct CMoveLoop {
    CSSTGen* m_pGen = nullptr;
    const CAlphaBetaArgs* m_pArgs = nullptr;
    CSSTKillerMoves* m_pChildKillers = nullptr;  // the killer list the node keeps for its children
    int m_nRestPoint = 0;                        // R and E after the horizon rules
    int m_nExtPoint = 0;
    bool m_bInCheck = false;
    bool m_bThreat = false;  // the node's threat flag
    int m_nAlpha = 0;
    int m_nBeta = 0;
    int m_nBestScore = 0;
    CSST m_BestSST;
    int m_nRefCost = 0;  // m_nDeductPoint of the best move so far
    int m_nTried = 0;
    CSST m_FirstSST;  // handed out before the loop started; searched first
    bool m_bFirstPending = false;
    void* m_pBestTree = nullptr;      // the best move's search-tree item
    CSplitPoint* m_pSplit = nullptr;  // a share of a split node: the window is the split point's
    int m_nParticipants = 1;          // threads searching the node's moves
    bool m_bShallowPrune = false;     // quiet moves near the leaves may be left out
    int m_nStaticEval = 0;            // the node's evaluation, when m_bShallowPrune
};

// Searches the moves of a node: with `allMoves` off only the first one. Returns the node's score
// (fail-hard: alpha at a Black node, beta at a White node, the bound on a cut) or an abort value.
// A share of a split node (m_pSplit set) reads and narrows the split point's window, and its best
// score and move are its own.
int SearchMoves(CSearchWorker& worker, CBoard& board, CMoveLoop& loop, bool allMoves);

// Points of the null-move child: the reduction R / 3 + 15 (kept within 15..30) and 40 more.
constexpr int NullMoveRestPoint(int rest) {
    const int r = rest / 3 + 15;
    return rest - (r < 15 ? 15 : r > 30 ? 30 : r) - 40;
}
// Margin of the static cut-off at R points and progress p (capped at 180).
constexpr int StaticCutMargin(int rest, int progress) {
    const int p = progress > 180 ? 180 : progress;
    return (p * 120 / 180 + 80) * rest / 15;
}
// Budget of a node's mate search: R / 15 + 3.5, more on the PV, at least 4.
int NodeMateDepth(int rest, bool pv, int ply);

// --- horizon predicates, for side `s` on the board as it stands ---

// A square next to the other king where s is stronger, or a knight drop that would check there.
bool KingZoneAttackTest(const CBoard& board, int s);
// Some piece of the other side is attacked and undefended, or attacked by a cheaper kind of s.
bool CanWinPiece(const CBoard& board, int s);
// Some unpromoted piece of s can promote onto a square the other side does not hold.
bool HasSafePromotion(const CBoard& board, int s);

// Shallow pruning of quiet moves: below this many points left, a quiet move is left out when the
// evaluation plus a margin cannot reach the window, when it comes late, or when it loses the piece.
inline constexpr int kShallowPrunePoints = 45;
constexpr int FutilityMargin(int rest) { return 100 + 8 * rest; }
constexpr int LateMoveCount(int rest) { return 6 + rest / 3; }

// The position repeats an ancestor on the path (plies 1 .. ply - 4, same side to move): a draw (0),
// unless one side was in check at every one of its turns in the cycle, which loses for the checking
// side (perpetual check), as a mate counted from `ply`. INT_MIN when it repeats none.
int TreeRepetitionScore(const CSearchData& sd, const CBoard& board, int ply);

// Extension point unit U of a node at the horizon: 19 in the opening, 14 later, plus 35 on the PV
// or 20 below the first root move.
int ExtensionUnit(const CBoard& board, bool pv, bool firstRoot);

}  // namespace marovan
