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

struct CQuietMove {
    CSST m_Move;
    int m_nGain;  // the exchange the move starts, for the mover
};

// The mover's captures that do not lose the exchange, best first.
int CollectCaptures(CBoard& board, CQuietMove* out, int capacity) {
    const int side = board.m_nSide, opp = side ^ 1;
    CSSTList600 moves;
    for (int id = 0; id < board.m_nKomaNum; ++id) {
        const CKoma& k = board.m_Koma[id];
        if (k.m_nOwner != opp || !k.OnBoard() || k.m_nKind == kKing) continue;
        if (board.m_pKiki[side][k.m_nPos] == 0) continue;
        GenMovesTo(board, k.m_nPos, moves, true);
    }
    int n = 0;
    for (const CSST& m : moves) {
        const int exchange = ExchangeOfMove(board, m);
        const int gain = side == 0 ? exchange : -exchange;
        if (gain < 0 || n == capacity) continue;
        int i = n++;
        for (; i > 0 && out[i - 1].m_nGain < gain; --i) out[i] = out[i - 1];
        out[i] = {m, gain};
    }
    return n;
}

bool Better(int side, int v, int best) { return side == 0 ? v > best : v < best; }

// Narrows the window by v; true on a cut-off.
bool Narrow(int side, int v, int& alpha, int& beta) {
    if (side == 0) {
        alpha = std::max(alpha, v);
    } else {
        beta = std::min(beta, v);
    }
    return alpha >= beta;
}

int Evasions(CSearchWorker& w, CBoard& board, int alpha, int beta, int ply, int qply) {
    const int side = board.m_nSide;
    CSSTList600 moves;
    GenEvasions(board, moves, false);
    int best = side == 0 ? ply - kMateScore : kMateScore - ply;  // no evasion: mated here
    for (const CSST& m : moves) {
        const CUndoInfo undo = board.SaveUndo();
        board.Move(m);
        if (board.Oute(board.m_nSide) != 0) {
            board.Undo(undo, m);
            continue;
        }
        const int v = Quiesce(w, board, alpha, beta, ply + 1, qply + 1);
        board.Undo(undo, m);
        if (IsAbortScore(v)) return v;
        if (Better(side, v, best)) {
            best = v;
            if (Narrow(side, v, alpha, beta)) break;
        }
    }
    return best;
}

}  // namespace

int Quiesce(CSearchWorker& w, CBoard& board, int alpha, int beta, int ply, int qply) {
    if (const int abort = CountNodeAndCheckAbort(w); abort != 0) return abort;
    CSearch& s = *w.m_pSearch;
    const bool deepest = qply >= kMaxQuiescePly || ply >= kMaxSearchPly;
    if (board.InCheck() && qply < kMaxEvasionPly && !deepest)
        return Evasions(w, board, alpha, beta, ply, qply);

    const int side = board.m_nSide;
    const int stand = s.Evaluate(board);
    if (deepest || (side == 0 ? stand >= beta : stand <= alpha)) return stand;
    int best = stand;
    Narrow(side, stand, alpha, beta);

    CQuietMove captures[64];
    const int n = CollectCaptures(board, captures, 64);
    for (int i = 0; i < n; ++i) {
        const CSST& m = captures[i].m_Move;
        const CUndoInfo undo = board.SaveUndo();
        board.Move(m);
        if (board.Oute(board.m_nSide) != 0) {
            board.Undo(undo, m);
            continue;
        }
        const int v = Quiesce(w, board, alpha, beta, ply + 1, qply + 1);
        board.Undo(undo, m);
        if (IsAbortScore(v)) return v;
        if (Better(side, v, best)) {
            best = v;
            if (Narrow(side, v, alpha, beta)) break;
        }
    }
    return best;
}

}  // namespace marovan
