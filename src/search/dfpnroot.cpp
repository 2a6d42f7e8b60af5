/*
 * Answers a mate-solving request at the worker's root with the df-pn solver. It sets the control
 * into mate mode and takes the time limit from the level or the override. It sizes a table from
 * the search's memory budget, runs the solver once, and maps the solver's outcome onto the root
 * result. The progress callback feeds the live node count, the live text, the output window and an
 * iteration report. Each return path clears m_bTsumeMode again. Without a mate, the first legal
 * move stands as the best move.
 */
#include "search/dfpnroot.h"

#include <algorithm>

#include "board/legalmoves.h"
#include "board/notation.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "search/dfpn.h"
#include "search/dfpnprogress.h"
#include "search/rootsearch.h"
#include "search/searchlimits.h"
#include "search/tsume.h"

namespace marovan {

CTsumeRootResult DfpnRoot(CSearchWorker& w) {
    CSearch& s = *w.m_pSearch;
    CSearchControl& ctl = *w.m_pControl;
    CSearchData& sd = *w.m_pSearchData;
    CBoard& board = sd.m_Board;
    CTsumeRootResult res;
    const int side = board.m_nSide;

    // Mate mode stays on until each of the three returns below switches it off.
    ctl.m_bTsumeMode = true;
    const CMateSearchLimits limits =
        GetMateSearchLimits(s.m_nLevel, s.m_dSecondsPerMove, s.m_eRequest, s.m_dConsumedSeconds[0]);
    // The desktop's answer asks for its own seconds.
    const double seconds = s.m_dTimeLimitOverride > 0 ? s.m_dTimeLimitOverride : limits.m_dTimeLimit;
    ctl.m_dTimeLimit = seconds;
    // The solver runs once, so the search reports one iteration.
    ctl.m_nMaxIteration = 1;

    CSSTList600 moves;
    GenerateLegalMoves(board, moves);
    // With no legal move there is nothing to solve, and the result is kNoMove with no best move.
    if (moves.Size() == 0) {
        Output("[詰め探索] 手が無い\r\n");
        res.m_eOutcome = SearchOutcome::kNoMove;
        ctl.m_bTsumeMode = false;
        return res;
    }

    CDfpnTable table;
    // The table gets at least 32 MB even from a smaller budget. If allocation fails, the first
    // legal move is returned unsolved.
    if (!table.Init(static_cast<size_t>(std::max(s.m_nTableBudgetMB, 32)))) {
        OutputError("CDfpnTable::Init() 領域確保エラー\r\n");
        res.m_BestSST = moves[0];
        ctl.m_bTsumeMode = false;
        return res;
    }
    CDfpnLimits dl;
    dl.m_dSeconds = seconds;
    // The solver polls this. Either a stop request or move-now ends the solve.
    dl.m_Stop = [&ctl] { return ctl.m_bStopRequest.load() != 0 || ctl.m_bMoveNow.load() != 0; };
    int reports = 0;
    dl.m_Progress = [&](const CDfpnProgress& p) {
        ctl.m_nLiveNodes.store(p.m_nNodes);
        // The first move of the searched path becomes the live current move.
        if (p.m_nLineLength > 0) ctl.SetLiveCurrent(p.m_pLine[0]);
        const std::string text = DfpnProgressTextJa(p);
        ctl.SetLiveText(text);
        Output("[詰め探索] " + text + "\r\n");
        CIterationInfo info;
        info.m_nIteration = ++reports;
        info.m_bMateSolving = true;
        info.m_nRootSide = side;
        info.m_dSeconds = p.m_dSeconds;
        info.m_nNodes = p.m_nNodes;
        // The nodes-per-second figure is 0 when no time has passed yet, so there is no division by
        // zero.
        info.m_nNps =
            p.m_dSeconds > 0 ? static_cast<uint64_t>(static_cast<double>(p.m_nNodes) / p.m_dSeconds) : 0;
        // The report's line holds at most 24 plies of the path.
        info.m_Line.assign(p.m_pLine, p.m_pLine + std::min(p.m_nLineLength, 24));
        ctl.ReportIteration(info);
    };

    CDfpnSolver solver(table);
    const CDfpnResult r = solver.Solve(board, dl);
    sd.m_Stats.m_nTsumeNodes += r.m_nNodes;
    res.m_nIterations = 1;
    switch (r.m_eOutcome) {
        case DfpnOutcome::kMate:
            res.m_bMate = true;
            // The best move is the first move of the mate line the solver built.
            res.m_BestSST = r.m_Line.front();
            res.m_nScore = TsumeMateScore(side);
            res.m_BestLine = r.m_Line;
            ctl.SetLiveBest(res.m_BestSST, res.m_nScore);
            break;
        case DfpnOutcome::kNoMate:
            res.m_BestSST = moves[0];
            break;
        case DfpnOutcome::kTimeOut:
            res.m_BestSST = moves[0];
            res.m_bTimeOut = true;
            ctl.m_bTimeOut.store(1);
            break;
        case DfpnOutcome::kStopped:
            res.m_BestSST = moves[0];
            // A stop through move-now counts as a time out. Any other stop marks the result as
            // kStopped.
            res.m_bTimeOut = ctl.m_bMoveNow.load() != 0;
            if (!res.m_bTimeOut) res.m_eOutcome = SearchOutcome::kStopped;
            break;
    }
    // A time out and a stop print the same label.
    const char* what = r.m_eOutcome == DfpnOutcome::kMate     ? "詰みあり"
                       : r.m_eOutcome == DfpnOutcome::kNoMate ? "不詰"
                                                              : "時間切れ";
    Output(Format("[詰め探索] %s %d手 局面数:%llu 時間:%.2f秒 置換表:%d‰ ", what,
                  static_cast<int>(r.m_Line.size()), static_cast<unsigned long long>(r.m_nNodes),
                  r.m_dSeconds, table.FillPermille()) +
           LineText(r.m_Line) + "\r\n");
    res.m_IterationSummary =
        Format("1:%s[%d](%.1f) ", GetString(res.m_BestSST).c_str(), res.m_nScore, r.m_dSeconds);
    // Progress is pinned at 100 and the live text is emptied before mate mode is left.
    ctl.m_nProgress.store(100);
    ctl.SetLiveText(std::string());
    ctl.m_bTsumeMode = false;
    return res;
}

}  // namespace marovan
