/*
 * Searches captures past the horizon so that a position is not scored in the middle of an
 * exchange. Quiesce counts the node and checks for an abort first. While in check, and still
 * within the first few plies below the horizon, it searches the evasions. Otherwise it takes the
 * evaluation as a stand-pat score and searches the captures that CollectCaptures keeps. PlayOut is
 * the loop both cases share: it plays each move, skips any move that leaves the mover's king
 * attacked, and calls Quiesce one ply deeper. Black (side 0) maximises and White minimises, so
 * each comparison is chosen by side.
 */
#include "search/quiescence.h"

#include <algorithm>

#include "board/board.h"
#include "board/exchange.h"
#include "board/movegen.h"
#include "search/alphabeta.h"
#include "search/nodeclock.h"
#include "search/searchworkers.h"

namespace marovan {

namespace {

// In check this far below the horizon at most; deeper, a check is left to the evaluation.
constexpr int kMaxEvasionPly = 6;

// The mover's captures that do not lose the exchange, best exchange first.
void CollectCaptures(CBoard& board, CSSTBase& out) {
    const int side = board.m_nSide, opp = side ^ 1;
    CSSTList600 moves;
    // Only opponent pieces other than the king are targets, and only if the mover attacks their
    // square, so moves to every other square are never generated.
    for (int id = 0; id < board.m_nKomaNum; ++id) {
        const CKoma& k = board.m_Koma[id];
        if (k.m_nOwner != opp || !k.OnBoard() || k.m_nKind == kKing) continue;
        if (board.m_pKiki[side][k.m_nPos] == 0) continue;
        GenMovesTo(board, k.m_nPos, moves, true);
    }
    int gains[600];
    int n = 0;
    for (const CSST& m : moves) {
        const int exchange = ExchangeOfMove(board, m);
        // ExchangeOfMove scores from Black's point of view, so White's gain is its negation. For
        // example, an exchange of -300 is a gain of 300 for White.
        const int gain = side == 0 ? exchange : -exchange;
        // Captures that lose material are dropped, and so are any captures left over once `out` is
        // full. An even exchange (gain 0) is kept.
        if (gain < 0 || out.Size() == out.Capacity()) continue;
        out.Add(m);
        // Insertion sort that keeps `out` in descending order of gain, with `gains` as a parallel
        // array. A new capture moves past every entry with a smaller gain. Equal gains keep their
        // generation order.
        int i = n++;
        for (; i > 0 && gains[i - 1] < gain; --i) {
            gains[i] = gains[i - 1];
            out[i] = out[i - 1];
        }
        gains[i] = gain;
        out[i] = m;
    }
}

// Plays the moves in turn from `best` on, narrowing the window; the best score or an abort value.
int PlayOut(CSearchWorker& w, CBoard& board, const CSSTBase& moves, int best, int alpha, int beta, int ply,
            int qply) {
    const int side = board.m_nSide;
    for (const CSST& m : moves) {
        const CUndoInfo undo = board.SaveUndo();
        board.Move(m);
        // After the move the opponent is to move. A non-zero result here means the mover left its
        // own king attacked, which is the same test the root uses for a suicide move.
        if (board.Oute(board.m_nSide) != 0) {
            board.Undo(undo, m);
            continue;
        }
        const int v = Quiesce(w, board, alpha, beta, ply + 1, qply + 1);
        board.Undo(undo, m);
        // An abort value is passed up before any comparison, so a cut-off subtree never counts as
        // a score.
        if (IsAbortScore(v)) return v;
        // `best` starts at the stand-pat or mated score, and the result can fall outside the
        // window (fail-soft).
        if (side == 0 ? v > best : v < best) {
            best = v;
            if (side == 0) {
                alpha = std::max(alpha, v);
            } else {
                beta = std::min(beta, v);
            }
            if (alpha >= beta) break;
        }
    }
    return best;
}

}  // namespace

int Quiesce(CSearchWorker& w, CBoard& board, int alpha, int beta, int ply, int qply) {
    if (const int abort = CountNodeAndCheckAbort(w); abort != 0) return abort;
    CSearch& s = *w.m_pSearch;
    const int side = board.m_nSide;
    const bool deepest = qply >= kMaxQuiescePly || ply >= kMaxSearchPly;
    // Checks are searched only within kMaxEvasionPly plies below the horizon and short of the hard
    // limits. Deeper than that, a position in check is scored by the evaluation like any other.
    if (board.InCheck() && qply < kMaxEvasionPly && !deepest) {
        CSSTList600 evasions;
        GenEvasions(board, evasions, false);
        // The score depends on the ply so that a nearer mate is worse for the mated side. For
        // example, Black mated at ply 5 scores 5 - kMateScore. PlayOut returns this value when
        // every evasion is skipped.
        const int mated = side == 0 ? ply - kMateScore : kMateScore - ply;  // no evasion: mated here
        return PlayOut(w, board, evasions, mated, alpha, beta, ply, qply);
    }

    const int stand = s.Evaluate(board);
    // At the deepest ply the evaluation is returned even if there are captures left. A stand-pat
    // score already past the mover's bound cuts off at once.
    if (deepest || (side == 0 ? stand >= beta : stand <= alpha)) return stand;
    if (side == 0) {
        alpha = std::max(alpha, stand);
    } else {
        beta = std::min(beta, stand);
    }
    CSSTList600 captures;
    CollectCaptures(board, captures);
    return PlayOut(w, board, captures, stand, alpha, beta, ply, qply);
}

}  // namespace marovan
