// The mate-solving root: every root move is searched with the mate search, the budget growing by
// one each iteration, until a mate is proven, the iterations run out or the time is up.
#include "search/tsumeroot.h"

#include <algorithm>

#include "board/killermoves.h"
#include "board/legalmoves.h"
#include "board/mate1.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/orderingscore.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "search/rootsearch.h"
#include "search/searchlimits.h"
#include "search/tsume.h"

namespace marovan {

namespace {

// The mate search's results are ±30000 or 0, so this alias is used nowhere below in this file.
constexpr int kMate = kMateScore;

// Checks first, each group by the ordering score.
void OrderRootMoves(CSearch& s, CBoard& b, CSSTBase& moves) {
    // Only the form of the side to move takes part in the ordering score.
    COrderingInput in;
    in.m_pForm = s.m_pForm[b.m_nSide];
    for (CSST& m : moves) {
        SetOrderingScore(m, b, in);
        // The check flag is stored on each move so that the sort below can put checks first
        // without testing them again.
        m.m_bTsumeChecked = IsOute(b, m) ? 1 : 0;
    }
    std::stable_sort(moves.begin(), moves.end(), [](const CSST& x, const CSST& y) {
        if (x.m_bTsumeChecked != y.m_bTsumeChecked) return x.m_bTsumeChecked > y.m_bTsumeChecked;
        return x.m_nScore > y.m_nScore;
    });
}

}  // namespace

CTsumeRootResult TsumeRoot(CSearchWorker& w) {
    CSearch& s = *w.m_pSearch;
    CSearchControl& ctl = *w.m_pControl;
    CSearchData& sd = *w.m_pSearchData;
    CBoard& board = sd.m_Board;
    CTsumeRootResult res;
    const int side = board.m_nSide;
    const int mateScore = TsumeMateScore(side);
    const int lossScore = -mateScore;

    // 1. Limits and bookkeeping.
    ctl.m_bTsumeMode = true;
    const CMateSearchLimits limits =
        GetMateSearchLimits(s.m_nLevel, s.m_dSecondsPerMove, s.m_eRequest, s.m_dConsumedSeconds[0]);
    ctl.m_nMaxIteration = limits.m_nMaxIteration;
    ctl.m_dTimeLimit = limits.m_dTimeLimit;
    ctl.m_bPastFirstIteration.store(0);
    // The search data is cleared before the root entry of the mate path is written, so that
    // nothing from an earlier search is left in it.
    sd.Clear();
    sd.m_TsumePath[0] = {board.m_nHash, board.m_nMochigomaPack, static_cast<uint8_t>(side),
                         uint8_t(board.InCheck())};

    // 2. The root moves; taking the king ends everything at once.
    CSSTList600 moves;
    // The generated moves can include a capture of the king. Such a move is answered at once with
    // the mate score and a one-move line, before any ordering or search.
    GenerateSearchMoves(board, moves);
    for (const CSST& m : moves) {
        if (m.IsCapture() && m.m_nGetKind == kKing) {
            res.m_BestSST = m;
            res.m_nScore = mateScore;
            res.m_bMate = true;
            res.m_BestLine.push_back(m);
            ctl.m_nProgress.store(100);
            ctl.m_bTsumeMode = false;
            return res;
        }
    }

    // 3. Order, and drop the moves that repeat the game.
    OrderRootMoves(s, board, moves);
    // Repetition is filtered only after the ordering. If every move is dropped, the search returns
    // kNoMove.
    DropRepeatingRootMoves(s, board, moves, false);
    if (moves.Size() == 0) {
        Output("[詰め探索] 手が無い\r\n");
        res.m_eOutcome = SearchOutcome::kNoMove;
        ctl.m_bTsumeMode = false;
        return res;
    }

    // 4. A move the tables or the mate-in-one test already know goes first.
    CCacheTsumeCell cell;
    CSST known;
    // A table move is used only when it is an ordinary move that is still in the root list.
    // Otherwise the mate-in-one test is tried, and only when the side to move is not in check.
    if (s.m_Tables.m_CacheTsumeOute.IsReady() &&
        s.m_Tables.m_CacheTsumeOute.ProbeDominant(CCacheKey::Of(board), cell) && cell.ToMove(board, known) &&
        known.IsOrdinary() && IndexOfMove(moves, known) >= 0) {
        moves.ToFirst(IndexOfMove(moves, known));
        Output("■【詰め将棋】置換表にヒット : " + GetString(known) + "\r\n");
    } else if (!board.InCheck() && Tsume1(board, side, known) != 0 && IndexOfMove(moves, known) >= 0) {
        moves.ToFirst(IndexOfMove(moves, known));
        Output("■【詰め将棋】一手詰み : " + GetString(known) + "\r\n");
    }

    // 5, 6. The iterations.
    CSSTKillerMoves killers;
    // The search starts from the loss score and from moves[0], so a result exists even if the
    // first move of iteration 1 runs out of time.
    int bestScore = lossScore;
    CSST best = moves[0];
    for (int it = 1; it <= limits.m_nMaxIteration; ++it) {
        ctl.m_nRepLevel.store(it);
        int iterBest = lossScore;
        int done = 0;
        bool timeOut = false;
        for (int i = 0; i < moves.Size(); ++i) {
            const CSST m = moves[i];
            // A skipped move still counts as done, so the progress can reach 100.
            if (s.m_ExcludedSST.IsValid() && m.SameMove(s.m_ExcludedSST)) {
                Output(GetString(m) + ":過去に持駒が減っている同局面あり、同じ指し手は飛ばす\r\n");
                ++done;
                continue;
            }
            const CUndoInfo undo = board.SaveUndo();
            board.Move(m);
            int v;
            // When Oute reports nonzero for the side now to move, the move scores as a loss and is
            // not searched.
            if (board.Oute(board.m_nSide) != 0) {
                v = lossScore;
            } else {
                CSST reply;
                // Ply 1 is a defender ply. The budget is it + 1, so iteration 1 searches with
                // budget 2 and iteration 3 with budget 4.
                v = AlphaBetaTsume(w, board, &m, TsumeAlpha(side), TsumeBeta(side), it + 1, 1, killers,
                                   reply);
            }
            // The board is restored before the abort values are looked at, so every early return
            // leaves the root position in place.
            board.Undo(undo, m);
            if (v == kScoreStopped) {
                res.m_eOutcome = SearchOutcome::kStopped;
                ctl.m_bTsumeMode = false;
                return res;
            }
            if (v == kScoreTimeOut) {
                timeOut = true;
                break;
            }
            ++done;
            // Black maximises and White minimises. The improving move is brought to moves[0], so
            // it leads the next iteration and is what SetLiveBest and the iteration's result read.
            if (side == 0 ? v > iterBest : v < iterBest) {
                iterBest = v;
                moves.ToFirst(i);
                ctl.SetLiveBest(moves[0], v);
            }
            // Progress is the share of moves done, for example 3 of 12 moves gives 25.
            ctl.m_nProgress.store(done * 100 / moves.Size());
            if (v == mateScore) break;
            // The time limit is checked only between root moves, and a limit of 0 or less means no
            // limit.
            if (ctl.m_dTimeLimit > 0 && ctl.Elapsed() > ctl.m_dTimeLimit) {
                ctl.m_bTimeOut.store(1);
                timeOut = true;
                break;
            }
        }
        // Only iterations that ran through every move are counted as completed.
        if (!timeOut) res.m_nIterations = it;
        // A cut-short iteration counts only for a mate, or when there is nothing earlier.
        if (!timeOut || iterBest == mateScore || it == 1) {
            best = moves[0];
            bestScore = iterBest;
        }
        const double seconds = ctl.Elapsed();
        std::vector<CSST> line;
        // The full line comes from the mate tables only for a proven mate. Otherwise the line is
        // just the best move.
        if (bestScore == mateScore) {
            CSSTList600 tableLine;
            GetTsumeLine(s, board, best, tableLine);
            line.assign(tableLine.begin(), tableLine.end());
        } else {
            line.push_back(best);
        }
        Output(Format("%d/%d[%3.1f](%5d) ", it, limits.m_nMaxIteration, seconds, bestScore) + LineText(line) +
               "\r\n");
        res.m_IterationSummary += Format("%d:%s[%d](%.1f) ", it, GetString(best).c_str(), bestScore, seconds);
        CIterationInfo info;
        info.m_nIteration = it;
        info.m_nMaxIteration = limits.m_nMaxIteration;
        info.m_bMateSolving = true;
        info.m_nRootSide = side;
        info.m_nScore = bestScore;
        info.m_dSeconds = seconds;
        info.m_nNodes = sd.m_Stats.m_nTsumeNodes;
        // For example, 50000 nodes in 2.0 seconds gives 25000. Zero seconds reports 0 instead of
        // dividing.
        info.m_nNps = seconds > 0 ? static_cast<uint64_t>(static_cast<double>(info.m_nNodes) / seconds) : 0;
        info.m_bTimeOut = timeOut;
        info.m_Line = line;
        ctl.ReportIteration(info);
        res.m_BestLine = std::move(line);
        // This is set after the first report and stays set for every later iteration.
        ctl.m_bPastFirstIteration.store(1);
        // A proven mate stays proven: further iterations would only find it again in the table.
        if (timeOut || bestScore == mateScore) {
            res.m_bTimeOut = timeOut;
            break;
        }
    }

    // 7. The result.
    res.m_BestSST = best;
    res.m_nScore = bestScore;
    res.m_bMate = bestScore == mateScore;
    if (res.m_bMate) {
        // The mating move must be a move of the game.
        CSST check = best;
        // A mate whose move fails the legality test is reported as no mate, with score 0.
        if (!IsLegalMove(board, check)) {
            OutputError("[ERR] 詰め探索: 詰め手が合法手ではない " + GetString(best) + "\r\n");
            res.m_bMate = false;
            res.m_nScore = 0;
        }
    }
    // The final log lists every root move in its last order, including moves that were skipped.
    std::string all = Format("全指手数：%d  全指手：", moves.Size());
    for (const CSST& m : moves) all += GetString(m);
    Output(all + "\r\n");
    ctl.m_nProgress.store(100);
    ctl.m_bTsumeMode = false;
    return res;
}

}  // namespace marovan
