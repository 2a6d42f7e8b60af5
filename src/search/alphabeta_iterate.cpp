/*
 * Runs the root of an iterative-deepening search. IterativeSearch orders the root moves, gives
 * each a cost from RootCost and drops moves that repeat a position. Each iteration then hands
 * every move to AlphaBeta with RootPoints minus that cost, moving each improvement to the front.
 * DeepeningFactor decides from the elapsed time whether another iteration may start, and
 * GetNormalLine reads the best line back from the normal table after each iteration.
 */
#include "search/alphabeta_iterate.h"

#include <algorithm>
#include <cmath>

#include "board/movegen.h"
#include "board/notation.h"
#include "board/orderingscore.h"
#include "board/rules.h"
#include "eval/progress.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "search/alphabeta.h"
#include "search/killermoves.h"
#include "search/searchlimits.h"

namespace marovan {

namespace {

constexpr int kMate = kMateScore;

// Deepening control: past this share of the limit no new iteration starts.
double DeepeningFactor(int level, bool fixedMove) {
    // The factor scales the limit plus ponder allowance. With a 10 second limit, no allowance and
    // level 20 without a fixed move, f is 0.8, so no iteration after the first starts past 8
    // seconds.
    if (level == 31 || level == 32 || level == 36 || level == 37) return 0.7;
    if (level >= 16 && level <= 30) return fixedMove ? 0.6 : 0.8;
    return 0.95;
}

}  // namespace

// Higher ordering scores give lower costs, which leave more points for the move. Score 100 gives
// 42; score 200 gives 15, the floor; score 0 gives d = 100, compressed to 50 + floor(50 * 0.05) =
// 52. The result stays between 15 and 255, so it fits the uint8_t it is stored in.
int RootCost(const CSST& move) {
    if (move.IsPass()) return 40;
    const int d = std::max(15, static_cast<int>(std::floor(100 - 0.58 * move.m_nScore)));
    if (d <= 50) return d;
    return std::min(255, 50 + static_cast<int>(std::floor((d - 50) * 0.05)));
}

int RootPoints(const CBoard& root, int iteration, int level) {
    // Below level 9 every iteration gets 1 point. Otherwise k counts the (side, kind) pairs from
    // kRook to kPawn with a piece in hand. Iteration 3 with k = 2 gives 3 * kPointsPerPly + 3; k
    // of 5 or more adds nothing.
    if (level < 9) return 1;
    int k = 0;
    for (int side = 0; side < 2; ++side) {
        for (int kind = kRook; kind <= kPawn; ++kind) {
            if (root.m_nMochigomaNum[side][kind] > 0) ++k;
        }
    }
    static constexpr int kHandBonus[5] = {5, 4, 3, 2, 1};
    return kPointsPerPly * iteration + (k < 5 ? kHandBonus[k] : 0);
}

std::vector<CSST> GetNormalLine(CSearch& search, CBoard& board, const CSST& first, int maxMoves) {
    std::vector<CSST> line;
    std::vector<CUndoInfo> undo;
    std::vector<CCacheKey> seen{CCacheKey::Of(board)};
    CSST m = first;
    while (m.IsOrdinary() && static_cast<int>(line.size()) < maxMoves) {
        line.push_back(m);
        undo.push_back(board.SaveUndo());
        if (board.Move(m) != 0) break;
        const CCacheKey key = CCacheKey::Of(board);
        // The move that reaches a repeated position stays in the line; only the table probe after
        // it is skipped.
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) break;
        seen.push_back(key);
        CCacheCell cell;
        CSST next;
        // The normal table of the side now to move is probed. The line stops when the cell is
        // absent or its move cannot be made on this board.
        if (!search.m_Tables.Normal(board.m_nSide).Probe(key, cell) || !cell.ToMove(board, next)) break;
        m = next;
    }
    // Undoing in reverse order returns the board to the position it had on entry.
    for (size_t i = undo.size(); i-- > 0;) board.Undo(undo[i], line[i]);
    return line;
}

CIterativeResult IterativeSearch(CSearchWorker& w) {
    CSearch& s = *w.m_pSearch;
    CSearchControl& ctl = *w.m_pControl;
    CBoard& board = w.m_pSearchData->m_Board;
    CIterativeResult res;
    const int side = board.m_nSide;
    // Scores are from Black's side, with side 0 maximizing, so loss is the worst score for the
    // side to move.
    const int loss = side == 0 ? -kMate : kMate;
    const int level = s.m_nLevel;
    const bool inCheck = board.InCheck();

    // The limits are set here, so the caller must already have started the clock.
    ctl.m_dTimeLimit = LevelTimeLimit(level, s.m_dSecondsPerMove);
    ctl.m_nMaxIteration = LevelRow(level).m_nMaxIteration;
    ctl.m_bPastFirstIteration.store(0);
    s.m_History.Clear();
    Output(Format("制限時間:%.2f秒\r\n", ctl.m_dTimeLimit));

    // Root moves, best-looking first, each with its root cost.
    CSSTList600 moves;
    GenerateSearchMoves(board, moves);
    COrderingInput in;
    in.m_pForm = s.m_pForm[side];
    for (CSST& m : moves) SetOrderingScore(m, board, in);
    moves.SortByScore();
    const CPositionRecord* records = s.m_RecordPositions.data();
    const int recordCount = static_cast<int>(s.m_RecordPositions.size());
    int kept = 0;
    for (int i = 0; i < moves.Size(); ++i) {
        CSST m = moves[i];
        m.m_nDeductPoint = static_cast<uint8_t>(RootCost(m));
        const int rep = recordCount > 0 ? CheckSennnichiteAfter(board, m, records, recordCount) : 0;
        m.m_nSennnichite = static_cast<int8_t>(rep);
        // Moves that repeat under continuous check are always dropped; other repeating moves are
        // dropped only when draws are not accepted. The kept moves are compacted in order.
        if (rep == kSennnichiteOuteLoss) {
            Output(GetString(m) + " : 連続王手の千日手なのでとばす\r\n");
            continue;
        }
        if (rep != kSennnichiteNew && !s.m_bDrawAccept) {
            Output(GetString(m) + Format(" : 千日手になる手はとばす(%d)\r\n", rep));
            continue;
        }
        moves[kept++] = m;
    }
    moves.m_nSize = kept;
    if (moves.Size() == 0) {
        Output("[通常探索] 手が無い -> 負け\r\n");
        res.m_nOutcome = -1;
        res.m_BestSST = CSST::Pass(side);
        res.m_nScore = loss;
        return res;
    }
    // A single move is returned without a search, with score 0 and no iterations.
    if (moves.Size() == 1) {
        Output("[通常探索] １手のみ : [" + GetString(moves[0]) + "]\r\n");
        res.m_BestSST = moves[0];
        res.m_BestLine.push_back(moves[0]);
        return res;
    }

    CSSTKillerMoves killers;
    CSST best = moves[0];
    int bestScore = 0;
    std::vector<int> previous(static_cast<size_t>(moves.Size()), 0);
    const double f = DeepeningFactor(level, ctl.m_bFixedMove);
    int maxIteration = ctl.m_nMaxIteration;
    for (int it = 1; it <= maxIteration; ++it) {
        // The first iteration always runs. Later ones start only while the elapsed time is within
        // f of the limit plus ponder allowance.
        if (it > 1 && ctl.m_dTimeLimit > 0 &&
            ctl.Elapsed() > f * (ctl.m_dTimeLimit + ctl.m_dPonderAllowance)) {
            ctl.m_bTimeOut.store(1);
            res.m_bTimeOut = true;
            break;
        }
        Output("----------------\r\n");
        ctl.m_nRepLevel.store(it);
        const int points = RootPoints(board, it, level);
        // Each iteration restarts with the full window. Side 0 raises alpha and side 1 lowers beta
        // as root moves improve.
        int alpha = -kMate, beta = kMate;
        int iterScore = loss;
        CSST iterBest;
        bool timeOut = false;
        for (int i = 0; i < moves.Size(); ++i) {
            CSST m = moves[i];
            const bool firstMove = i == 0;
            const CUndoInfo undo = board.SaveUndo();
            board.Move(m);
            int v;
            if (board.Oute(board.m_nSide) != 0) {
                v = loss;
            } else {
                CAlphaBetaArgs a;
                a.m_pLastSST = &moves[i];
                a.m_nAlpha = alpha;
                a.m_nBeta = beta;
                // The rest is the iteration's points less the move's cost, e.g. 45 - 52 = -7 for a
                // poorly ordered move.
                a.m_nRestPoint = points - m.m_nDeductPoint;
                a.m_nPly = 1;
                a.m_pKillers = &killers;
                a.m_bEvasion = inCheck;
                a.m_bPV = firstMove;
                a.m_bFirstRoot = firstMove;
                CAlphaBetaResult r;
                v = AlphaBeta(w, board, a, r);
                const bool beats = side == 0 ? v > alpha : v < beta;
                // A costly move that still improves the window is searched again at cost 15, e.g.
                // with a rest of 30 instead of -7. moves[i], which m_pLastSST points at, is
                // changed first.
                if (!IsAbortScore(v) && m.m_nDeductPoint > 15 && beats) {
                    Output(Format("%s[%d]:十分な深さで探索できていないため再探索\r\n", GetString(m).c_str(),
                                  m.m_nDeductPoint));
                    moves[i].m_nDeductPoint = 15;
                    a.m_nRestPoint = points - 15;
                    v = AlphaBeta(w, board, a, r);
                }
            }
            board.Undo(undo, m);
            if (v == kScoreStopped) {
                res.m_nOutcome = kScoreStopped;
                return res;
            }
            // A time-out ends the iteration but keeps any best move already found in it.
            if (v == kScoreTimeOut) {
                timeOut = true;
                if (firstMove) {
                    Output(Format("1手目でタイムアウト → 前の段の評価値を使用(%d)\r\n", previous[0]));
                } else {
                    Output(Format("タイムアウト(%d/%d)\r\n", i, moves.Size()));
                }
                break;
            }
            previous[static_cast<size_t>(i)] = v;
            moves[i].m_nResultScore = static_cast<int16_t>(std::clamp(v, -32767, 32767));
            const bool better = side == 0 ? v > alpha : v < beta;
            // The first result of an iteration is taken even without improving the window, so
            // iterBest is always set after one searched move.
            if (better || !iterBest.IsValid()) {
                if (side == 0) {
                    alpha = std::max(alpha, v);
                } else {
                    beta = std::min(beta, v);
                }
                iterScore = v;
                iterBest = moves[i];
                if (it >= 3) moves[i].m_nDeductPoint = 15;
                moves.ToFirst(i);
                // std::rotate brings previous[i] to index 0 and shifts entries 0..i-1 up by one.
                std::rotate(previous.begin(), previous.begin() + i, previous.begin() + i + 1);
            }
            // Progress is the percentage of root moves done: the 3rd of 40 gives 300 / 40 = 7.
            ctl.m_nProgress.store((i + 1) * 100 / moves.Size());
        }
        if (iterBest.IsValid()) {
            best = iterBest;
            bestScore = iterScore;
        }
        if (!timeOut) res.m_nIterations = it;
        ctl.m_bPastFirstIteration.store(1);
        res.m_BestLine = GetNormalLine(s, board, best);
        std::string lineText;
        for (const CSST& m : res.m_BestLine) lineText += GetString(m);
        Output(Format("%2d/%2d[%4.1f](%4d) ", it, maxIteration, ctl.Elapsed(), bestScore) + lineText +
               "\r\n");
        // Whatever leads after the iteration gets the lowest cost in the next one.
        moves[0].m_nDeductPoint = 15;
        if (timeOut) {
            res.m_bTimeOut = true;
            break;
        }
        // After iteration 6, a score at or beyond kScoreMatedBelow in the mover's favour ends the
        // search.
        if (it > 6 && (side == 0 ? bestScore >= kScoreMatedBelow : bestScore <= -kScoreMatedBelow)) break;
        // One more iteration while time is left.
        if (it == maxIteration && level > 15 && ctl.m_dTimeLimit > 0 && it < 24 &&
            ctl.Elapsed() < f * (ctl.m_dTimeLimit + ctl.m_dPonderAllowance)) {
            // The extension can repeat whenever the last planned iteration ends early, but it
            // needs it below 24, so iteration 24 is never passed.
            ++maxIteration;
        }
    }
    res.m_BestSST = best;
    res.m_nScore = bestScore == kMate ? 29999 : bestScore == -kMate ? -29999 : bestScore;
    return res;
}

}  // namespace marovan
