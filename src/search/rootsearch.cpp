// The normal root search and the best line read back from the tables.
#include "search/rootsearch.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "board/exchange.h"
#include "board/killermoves.h"
#include "board/legalmoves.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/orderingscore.h"
#include "board/progress.h"
#include "board/rules.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "search/alphabeta.h"
#include "search/bookprobe.h"
#include "search/searchlimits.h"
#include "search/timecontrol.h"
#include "search/tsume.h"

namespace marovan {

namespace {

constexpr int kMate = kMateScore;
constexpr int kRepetitionScore = 1200;  // a repetition move, against the root side
constexpr int kAspirationWindow = 80;   // half the width of an iteration's first window
// Panic extensions a move may take, each a fifth of the limit more, so that a move stays within about
// twice its planned time; only two of them for a pawn pushed into a loss.
constexpr int kPanicMax = 4;
constexpr int kPanicPawnMax = 2;

// Shifts the later moves down one place, so the remaining moves keep their order.
void RemoveAt(CSSTBase& moves, int index) {
    for (int i = index; i + 1 < moves.Size(); ++i) moves[i] = moves[i + 1];
    --moves.m_nSize;
}

// A mate for `side` in Black's point of view.
bool IsMateFor(int side, int score) {
    // A mate is a score past kScoreMatedBelow on the winner's side: positive for Black, negative
    // for White.
    return side == 0 ? score >= kScoreMatedBelow : score <= -kScoreMatedBelow;
}

// Scores at or beyond a mate are clamped one point inside it. For example, kMate + 3 is reported
// as kMate - 1.
int ReportedScore(int score) {
    if (score >= kMate) return kMate - 1;
    if (score <= -kMate) return 1 - kMate;
    return score;
}

// The limit plus the pondering allowance. This is the threshold the iterations compare the counted
// seconds against.
double LimitWithAllowance(const CSearchControl& ctl) {
    return ctl.m_dTimeLimit.load(std::memory_order_relaxed) +
           ctl.m_dPonderAllowance.load(std::memory_order_relaxed);
}

// Panic time's second reason: the best move is a quiet pawn step into the opponent's reach that
// loses the exchange there (a horizon effect).
bool PawnIntoLoss(const CBoard& board, const CSST& m, int side) {
    // Only a board step of a pawn that neither captures nor promotes can qualify.
    if (!m.IsOrdinary() || m.IsDrop() || m.IsCapture() || m.m_nSrcKind != kPawn || m.NariAfter())
        return false;
    if (board.m_pKiki[side ^ 1][m.m_nAfterPos] == 0) return false;
    const int exchange = ExchangeOfMove(board, m);
    // The exchange is from Black's point of view, so White loses when it is positive.
    return side == 0 ? exchange < 0 : exchange > 0;
}

uint64_t AllNodes(const CSearchStats& st) { return st.m_nNodes + st.m_nTsumeNodes; }

}  // namespace

// Linear scan that compares by SameMove, so the move's scores do not matter. It returns the first
// match.
int IndexOfMove(const CSSTBase& moves, const CSST& m) {
    for (int i = 0; i < moves.Size(); ++i) {
        if (moves[i].SameMove(m)) return i;
    }
    return -1;
}

std::string LineText(const std::vector<CSST>& line) {
    std::string text;
    for (const CSST& m : line) text += GetString(m);
    return text;
}

int RootCost(const CSST& move) {
    if (move.IsPass()) return 40;
    // Worked examples: score 100 gives floor(42) = 42. Score 200 gives -16, raised to 15. Score
    // -100 gives 158, which is then compressed to 50 + floor(108 * 0.05) = 55.
    const int d = std::max(15, static_cast<int>(std::floor(100 - 0.58 * move.m_nScore)));
    if (d <= 50) return d;
    return std::min(255, 50 + static_cast<int>(std::floor((d - 50) * 0.05)));
}

int HandKinds(const CBoard& board) {
    int k = 0;
    for (int side = 0; side < 2; ++side) {
        // Counts each side's kinds from kRook through kPawn separately, so the same kind in both
        // hands counts twice.
        for (int kind = kRook; kind <= kPawn; ++kind) {
            if (board.m_nMochigomaNum[side][kind] > 0) ++k;
        }
    }
    return k;
}

int RootPoints(const CBoard& root, int iteration, int level, bool fixedMove) {
    if (level < 9 && !fixedMove) return 1;
    static constexpr int kHandBonus[5] = {5, 4, 3, 2, 1};
    const int k = HandKinds(root);
    // For example, iteration 3 with two kinds in hand gets 3 * kPointsPerPly + 3. Five or more
    // kinds add nothing.
    return kPointsPerPly * iteration + (k < 5 ? kHandBonus[k] : 0);
}

double LineBonusFactor(int handKinds) {
    static constexpr double kFactor[7] = {1, 0.9, 0.8, 0.7, 0.5, 0.3, 0.1};
    // Any count outside the table, including a negative one, gives 0.
    return handKinds >= 0 && handKinds < 7 ? kFactor[handKinds] : 0;
}

double DeepeningFactor(int level, bool fixedMove) {
    // Special levels stop deepening earlier. With a fixed move the mid levels stop earlier still.
    if (level == 31 || level == 32 || level == 36 || level == 37) return 0.7;
    if (level >= 16 && level <= 30) return fixedMove ? 0.6 : 0.8;
    return 0.95;
}

std::vector<CSST> GetBestLine(CSearch& s, const CBoard& root, const CSST& first, int kind) {
    std::vector<CSST> line;
    // A pass or other non-ordinary first move gives an empty line.
    if (!first.IsOrdinary()) return line;
    auto b = std::make_unique<CBoard>(root);
    b->CommitMoves();
    // The keys of positions already in the line, including the root's, are kept so that the line
    // stops at a repeated position instead of cycling.
    std::vector<CCacheKey> seen{CCacheKey::Of(*b)};
    CSearchTables& t = s.m_Tables;
    bool mate = kind == kLineMate;
    bool attackNext = false;  // the mate line's next move: the attacker's (attack table) or the defence's
    line.push_back(first);
    while (line.size() < 600) {
        const CSST last = line.back();
        const int mover = b->m_nSide;
        // A non-zero return from Move means a king was taken. This is the same reading the root
        // search uses.
        if (b->Move(last) != 0 || b->Oute(mover ^ 1) != 0) {
            // A stored move that takes a king or leaves the mover's own king attacked ends the line
            // before it.
            line.pop_back();
            break;
        }
        b->CommitMoves();
        const CCacheKey key = CCacheKey::Of(*b);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) break;
        seen.push_back(key);
        CSST next;
        if (!mate) {
            CCacheCell cell;
            // The normal table of the side to move is tried first. On a miss the line switches for
            // good to the mate tables, starting with the attacker's table. The line also ends at a
            // cell whose move does not convert or is not ordinary.
            if (t.Normal(b->m_nSide).IsReady() && t.Normal(b->m_nSide).Probe(key, cell)) {
                if (!cell.ToMove(*b, next) || !next.IsOrdinary()) break;
            } else {
                mate = true;
                attackNext = true;
            }
        }
        if (mate) {
            CCacheTsume& table = attackNext ? t.m_CacheTsumeOute : t.m_CacheTsumeUke;
            CCacheTsumeCell cell;
            // From here on the line alternates between the attack table and the defence table,
            // taking the dominant entry for each position.
            if (!table.IsReady() || !table.ProbeDominant(key, cell) || !cell.ToMove(*b, next) ||
                !next.IsOrdinary()) {
                break;
            }
            attackNext = !attackNext;
        }
        line.push_back(next);
    }
    return line;
}

void DropRepeatingRootMoves(const CSearch& s, CBoard& board, CSSTBase& moves, bool showCount) {
    const CPositionRecord* records = s.m_RecordPositions.data();
    const int recordCount = static_cast<int>(s.m_RecordPositions.size());
    int kept = 0;
    for (int i = 0; i < moves.Size(); ++i) {
        CSST m = moves[i];
        // Without any game positions recorded, no move is checked for repetition.
        const int rep = recordCount > 0 ? CheckSennnichiteAfter(board, m, records, recordCount) : 0;
        // The repetition result is stored on the move. The root search later reads it to give a
        // repeating move the repetition score.
        m.m_nSennnichite = static_cast<int8_t>(rep);
        if (rep == kSennnichiteOuteLoss) {
            Output(GetString(m) + " : 連続王手の千日手なのでとばす\r\n");
            continue;
        }
        if (rep != kSennnichiteNew) {
            const std::string count = showCount ? Format("(%d)", rep) : std::string();
            // When a draw is not accepted, every repetition is dropped. When it is accepted, the
            // repetition is only logged and the move is kept.
            if (!s.m_bDrawAccept) {
                Output(GetString(m) + " : 千日手になる手はとばす" + count + "\r\n");
                continue;
            }
            Output(GetString(m) + " : 千日手" + count + "\r\n");
        }
        // Compacts the list in place, so the kept moves keep their order.
        moves[kept++] = m;
    }
    moves.m_nSize = kept;
}

SearchOutcome EnsurePlayableBest(const CBoard& root, CSearchResult& res) {
    // Only a result that claims a move is checked. Other outcomes are returned as they are.
    if (res.m_eOutcome != SearchOutcome::kMove) return res.m_eOutcome;
    auto board = std::make_unique<CBoard>(root);
    CSST check = res.m_BestSST;
    if (check.IsOrdinary() && IsLegalMove(*board, check)) return SearchOutcome::kMove;
    OutputError("■■ SearchThread()エラー : m_sstBestが無効 ■■\r\n");
    CSSTList600 legal;
    GenerateLegalMoves(*board, legal);
    // The expected reply is cleared here, so a replacement move never carries the previous move's
    // expected reply.
    res.m_ExpectSST = CSST::Invalid();
    if (legal.Size() > 0) {
        res.m_BestSST = legal[0];
        res.m_BestLine.assign(1, legal[0]);
        OutputError("■■ 合法手で代える : " + GetString(legal[0]) + "\r\n");
        return SearchOutcome::kMove;
    }
    res.m_BestSST = CSST::Pass(board->m_nSide);
    res.m_BestLine.clear();
    // The losing score is taken from the point of view of the side to move.
    res.m_nScore = ReportedScore(board->m_nSide == 0 ? -kMate : kMate);
    res.m_eOutcome = SearchOutcome::kNoMove;
    OutputError("■■ 合法手が無い -> 投了\r\n");
    return SearchOutcome::kNoMove;
}

SearchOutcome RootSearch(CSearchWorker& w, CSearchResult& res) {
    CSearch& s = *w.m_pSearch;
    CSearchControl& ctl = *w.m_pControl;
    CSearchData& sd = *w.m_pSearchData;
    CBoard& board = sd.m_Board;
    const int side = board.m_nSide;
    const int loss = side == 0 ? -kMate : kMate;
    const int level = s.m_nLevel;
    const bool fixed = s.m_FixedSST.IsValid();
    const bool inCheck = board.InCheck();

    // 1. Limits, result, history.
    CSearchLimits limits = GetSearchLimits(level, board.m_nProgress, s.m_dConsumedSeconds[0],
                                           s.m_dConsumedSeconds[1], s.m_dSecondsPerMove);
    // An override replaces the level's limit and is logged.
    if (s.m_dTimeLimitOverride > 0) {
        limits.m_dTimeLimit = s.m_dTimeLimitOverride;
        Output(Format("制限時間:%.2f秒\r\n", limits.m_dTimeLimit));
    }
    if (s.m_nMaxIterationOverride > 0) limits.m_nMaxIteration = s.m_nMaxIterationOverride;
    // The limits go into the shared control, which the workers' clock checks read.
    ctl.m_dTimeLimit.store(limits.m_dTimeLimit);
    ctl.m_nMaxIteration.store(limits.m_nMaxIteration);
    ctl.m_bPastFirstIteration.store(0);
    ctl.m_bTsumeMode.store(false);
    ctl.m_nProgress.store(-1);
    // The result is reset and the history cleared before any early return, so even a lost root
    // leaves a clean result.
    res = CSearchResult{};
    res.m_nRootSide = side;
    res.m_nMaxIteration = limits.m_nMaxIteration;
    s.m_History.Clear();
    // Shared ending for a root that has no move: a pass with the losing score and progress at 100.
    const auto finishLoss = [&](SearchOutcome outcome) {
        res.m_eOutcome = outcome;
        res.m_BestSST = CSST::Pass(side);
        res.m_nScore = ReportedScore(loss);
        res.m_nProgress = 100;
        res.m_dTimeLimit = ctl.m_dTimeLimit.load();
        ctl.m_nProgress.store(100);
        return outcome;
    };

    // 2. The root moves, best-looking first, each with its root cost.
    CSSTList600 moves;
    GenerateSearchMoves(board, moves);
    COrderingInput in;
    in.m_pForm = s.m_pForm[side];
    // The moves are scored with the ordering used in the tree, so the best-looking moves come
    // first and get the lowest root costs.
    for (CSST& m : moves) SetOrderingScore(m, board, in);
    moves.SortByScore();
    for (CSST& m : moves) {
        m.m_nDeductPoint = static_cast<uint8_t>(RootCost(m));
        // A move whose ordering score happened to equal the marker would be removed as lost by
        // RemoveByScore, so it is nudged off that value.
        if (m.m_nScore == kRootMoveLost) m.m_nScore = kRootMoveLost + 1;  // keep the mark unambiguous
        // The result score is reset so the stored score of a first-move timeout starts from 0.
        m.m_nResultScore = 0;
    }

    // 3. The table's move goes first; its stored line lends the iterations a few points.
    int lineBonus = 0;
    {
        CCacheCell cell;
        CSST hash;
        // The table's move goes first and costs only one ply. This happens only if the move is
        // among the generated moves.
        if (s.m_Tables.Normal(side).IsReady() && s.m_Tables.Normal(side).Probe(CCacheKey::Of(board), cell) &&
            cell.ToMove(board, hash) && hash.IsOrdinary()) {
            const int index = IndexOfMove(moves, hash);
            if (index >= 0) {
                moves.ToFirst(index);
                moves[0].m_nDeductPoint = kPointsPerPly;
                Output("■置換表にヒット : " + GetString(moves[0]) + "\r\n");
                const std::vector<CSST> line = GetBestLine(s, board, moves[0], kLineNormal);
                Output(LineText(line) + "\r\n");
                if (level >= 18) {
                    // Three quarters of the stored line's length, rounded down. For example, a
                    // 9-move line gives a bonus of 6, at level 18 and above only.
                    lineBonus = static_cast<int>(line.size()) * 3 / 4;
                    Output(Format("置換表手順の数:%d 持ち点増加:%d\r\n", static_cast<int>(line.size()),
                                  lineBonus));
                }
            }
        }
    }

    // 4. Moves the book calls bad.
    if (s.m_pBook != nullptr) {
        const int known = s.m_pBook->MoveCount(board);
        // Bad moves are removed only when the book knows at least one move in this position, but
        // fewer moves than the root has.
        if (known > 0 && known < moves.Size()) {
            CSSTList64 bad;
            s.m_pBook->BadMoves(board, bad);
            for (const CSST& m : bad) {
                const int index = IndexOfMove(moves, m);
                if (index < 0) continue;
                Output("定跡悪手登録：" + GetString(moves[index]) + "\r\n");
                RemoveAt(moves, index);
            }
        }
    }

    // 5. Repetition of the game's positions.
    DropRepeatingRootMoves(s, board, moves, true);

    // 6. No move, or only one.
    if (moves.Size() == 0) {
        Output("[通常探索] 手が無い -> 負け\r\n");
        return finishLoss(SearchOutcome::kNoMove);
    }
    // A single move is first played to see whether it leaves the king attacked. A lone suicide
    // move is a loss.
    if (moves.Size() == 1) {
        const CUndoInfo undo = board.SaveUndo();
        board.Move(moves[0]);
        const bool suicide = board.Oute(board.m_nSide) != 0;
        board.Undo(undo, moves[0]);
        if (suicide) {
            Output("[通常探索] 一手のみだが自殺手 -> 負け [" + GetString(moves[0]) + "]\r\n");
            return finishLoss(SearchOutcome::kNoMove);
        }
        // With a fixed move the single move is still searched, so that the fixed move gets a
        // score.
        if (!fixed) {
            Output("[通常探索] １手のみ : [" + GetString(moves[0]) + "]\r\n");
            res.m_BestSST = moves[0];
            res.m_nScore = 0;
            res.m_bOnlyMove = true;
            res.m_BestLine.push_back(moves[0]);
            res.m_nProgress = 100;
            res.m_dTimeLimit = ctl.m_dTimeLimit.load();
            ctl.SetLiveBest(moves[0], 0);
            ctl.m_nProgress.store(100);
            return SearchOutcome::kMove;
        }
    }

    // 7. Is the root under a mate threat?
    bool rootThreat = false;
    // The mate-threat test runs only in the stage this checks for, only when not in check, and
    // only at higher levels or with a fixed move.
    if ((level > 12 || fixed) && board.m_eStage == Stage::kShuuban && !inCheck) {
        CSSTList600 mateLine;
        const int r = TsumeThreatCheck(w, board, LevelRow(level).m_nRootMateBudget, &mateLine);
        if (r == kScoreStopped) return SearchOutcome::kStopped;
        // A mate found for the opponent marks the threat. The flag is passed into every root
        // move's search through m_bInheritedThreat.
        if (r == TsumeMateScore(side ^ 1)) {
            std::string text = "【詰めろ】 ";
            for (const CSST& m : mateLine) text += GetString(m);
            Output(text + "\r\n");
            rootThreat = true;
            res.m_bMateThreat = true;
        }
        Output(Format("+++ %.2f秒経過 (詰めろチェック)\r\n", ctl.Elapsed()));
    }

    // 8-12. The iterations.
    CSSTKillerMoves killers;
    const int handKinds = HandKinds(board);
    const double f = DeepeningFactor(level, fixed);
    int maxIteration = limits.m_nMaxIteration;
    CSST best = moves[0];
    int bestScore = 0;
    bool haveScore = false;
    int previousScore = 0;
    int panics = 0;
    bool timedOut = false;
    std::vector<CSST> bestLine{best};
    ctl.SetLiveBest(best, 0);
    for (int it = 1; it <= maxIteration; ++it) {
        if (ctl.m_bTimeOut.load() != 0) {
            timedOut = true;
            break;
        }
        // The first iteration always runs unless a timeout is already set. After that, no new
        // iteration starts once the counted time passes the deepening share of the limit.
        if (it > 1 && ctl.m_dTimeLimit.load() > 0 && ctl.CountedSeconds() > f * LimitWithAllowance(ctl)) {
            ctl.m_bTimeOut.store(1);
            timedOut = true;
            break;
        }
        Output("----------------\r\n");
        ctl.m_nRepLevel.store(it);
        // Tree output is switched on from iteration 4, or on the last iteration when there are at
        // most 5 iterations.
        if (s.m_pTree != nullptr && (it >= 4 || (maxIteration <= 5 && it == maxIteration))) {
            ctl.m_bTreeOutput.store(1);
        }
        if (fixed) {
            // The fixed move is moved back to the front with a one-ply cost at every iteration,
            // because the previous iteration's best may have displaced it.
            const int index = IndexOfMove(moves, s.m_FixedSST);
            if (index >= 0) {
                moves.ToFirst(index);
                moves[0].m_nDeductPoint = kPointsPerPly;
            }
        }
        // Moves marked lost in the previous iteration are removed here. If none remain, the loop
        // ends and the result step reports every move as losing.
        moves.RemoveByScore(kRootMoveLost);
        if (moves.Size() == 0) break;

        // The line bonus shrinks every iteration, including the first. For example, 6 with two
        // kinds in hand becomes 4, then 3.
        lineBonus = static_cast<int>(lineBonus * LineBonusFactor(handKinds));
        int points = RootPoints(board, it, level, fixed);
        if (fixed || level >= 9) points += lineBonus;
        ctl.m_bPastFirstIteration.store(it >= 2 ? 1 : 0);

        // With aspiration the iteration opens with a window round the last score; a score outside it
        // searches the iteration again with the full window.
        int lo = -kMate, hi = kMate;
        // A window is used only once there is a previous score that is not a mate score. For
        // example, 150 gives the window (70, 230).
        if (s.Uses(kTechAspiration) && haveScore && std::abs(bestScore) < kScoreMatedBelow) {
            lo = bestScore - kAspirationWindow;
            hi = bestScore + kAspirationWindow;
        }
        int iterScore = loss;
        CSST iterBest;
        bool iterTimeOut = false;
        const int count = moves.Size();
        // Runs once with the window. It runs again with the full window only when the score falls
        // outside the window and no timeout occurred.
        for (;;) {
            int alpha = lo, beta = hi;
            iterScore = loss;
            iterBest = CSST::Invalid();
            bool outside = false;
            int searched = 0;
            for (int i = 0; i < moves.Size(); ++i) {
                const CSST m = moves[i];
                // The excluded move is skipped without counting as searched, so the next move
                // becomes the first and is searched as the principal variation.
                if (s.m_ExcludedSST.IsValid() && m.SameMove(s.m_ExcludedSST)) {
                    Output(GetString(m) + ":過去に持駒が減っている同局面あり、同じ指し手は飛ばす\r\n");
                    continue;
                }
                ctl.SetLiveCurrent(m);
                const bool first = searched == 0;
                ++searched;
                const CUndoInfo undo = board.SaveUndo();
                int v;
                bool threatBelow = false;
                // Moves that end the game at once are scored without a search: taking the king
                // wins, and leaving one's own king attacked loses.
                if (board.Move(m) != 0) {
                    v = side == 0 ? kMate : -kMate;  // the king was taken
                } else if (board.Oute(board.m_nSide) != 0) {
                    v = loss;
                } else if (m.m_nSennnichite == kSennnichiteDraw) {
                    v = side == 0 ? -kRepetitionScore : kRepetitionScore;
                } else {
                    CAlphaBetaArgs a;
                    a.m_pLastSST = &moves[i];
                    a.m_nAlpha = alpha;
                    a.m_nBeta = beta;
                    // A move's remaining points are the iteration's points less its root cost, so
                    // a more costly move is searched less deep.
                    a.m_nRestPoint = points - m.m_nDeductPoint;
                    a.m_nPly = 1;
                    a.m_pKillers = &killers;
                    a.m_bEvasion = inCheck;
                    a.m_bInheritedThreat = rootThreat;
                    a.m_bPV = first;
                    a.m_bFirstRoot = first;
                    CAlphaBetaResult r;
                    v = AlphaBeta(w, board, a, r);
                    const bool beats = side == 0 ? v > alpha : v < beta;
                    // A move searched with more than a ply's cost that beats the bound is searched
                    // again at a one-ply cost. Its cost stays at one ply for later iterations.
                    if (!IsAbortScore(v) && m.m_nDeductPoint > kPointsPerPly && beats) {
                        Output(Format("%s[%d]:十分な深さで探索できていないため再探索\r\n",
                                      GetString(m).c_str(), m.m_nDeductPoint));
                        moves[i].m_nDeductPoint = kPointsPerPly;
                        a.m_nRestPoint = points - kPointsPerPly;
                        v = AlphaBeta(w, board, a, r);
                    }
                    threatBelow = r.m_bThreat;
                }
                board.Undo(undo, m);
                // A stop ends the search without filling the result.
                if (v == kScoreStopped || v == kScoreSplitStop) return SearchOutcome::kStopped;
                if (v == kScoreTimeOut) {
                    iterTimeOut = true;
                    // A timeout ends the iteration. On the first move no best move is set, so the
                    // previous iteration's best stands.
                    if (first) {
                        Output(Format("1手目でタイムアウト → 前の段の評価値を使用(%d)\r\n",
                                      moves[i].m_nResultScore));
                    } else {
                        Output(Format("タイムアウト(%d/%d)\r\n", i, count));
                    }
                    break;
                }
                // The score is clamped into the int16 range of m_nResultScore.
                moves[i].m_nResultScore = static_cast<int16_t>(std::clamp(v, -32767, 32767));
                // A move that loses, or runs into the opponent's mate, is marked and then removed
                // at the start of the next iteration.
                if (IsMateFor(side ^ 1, v) || v == loss) {
                    Output(GetString(m) + ":負けのため次回は調べない\r\n");
                    moves[i].m_nScore = kRootMoveLost;
                }
                if (threatBelow) moves[i].m_nDeductPoint = kPointsPerPly;
                const bool better = side == 0 ? v > alpha : v < beta;
                // The first move searched always becomes the iteration's best, even when it fails
                // low, so an iteration that is not cut short always has a best move.
                if (better || !iterBest.IsValid()) {
                    if (side == 0) {
                        alpha = std::max(alpha, v);
                    } else {
                        beta = std::min(beta, v);
                    }
                    iterScore = v;
                    // From iteration 3 on, each new best move costs only one ply in the iterations
                    // that follow.
                    if (it >= 3) moves[i].m_nDeductPoint = kPointsPerPly;
                    moves.ToFirst(i);
                    iterBest = moves[0];
                    ctl.SetLiveBest(moves[0], v);
                }
                if (fixed && m.SameMove(s.m_FixedSST)) {
                    res.m_bHaveFixedScore = true;
                    res.m_nFixedScore = v;
                }
                ctl.m_nProgress.store((i + 1) * 100 / count);
                // A score at or beyond a narrowed bound is only a bound, so the iteration stops to
                // be searched again.
                if (side == 0 ? v >= hi && hi < kMate : v <= lo && lo > -kMate) {
                    outside = true;  // better than the window: its score is only a bound
                    break;
                }
                // The time limit is checked between moves only after the first iteration and only
                // without a fixed move.
                if (!fixed && ctl.m_dTimeLimit.load() > 0 && ctl.m_bPastFirstIteration.load() != 0 &&
                    ctl.CountedSeconds() > LimitWithAllowance(ctl)) {
                    ctl.m_bTimeOut.store(1);
                    iterTimeOut = true;
                    Output(Format("タイムアウト(%d/%d)\r\n", i + 1, count));
                    break;
                }
            }
            // A best score at or below the lower edge of a narrowed window (for White, at or above
            // the upper edge) means every move failed low.
            if (iterBest.IsValid() &&
                (side == 0 ? iterScore <= lo && lo > -kMate : iterScore >= hi && hi < kMate))
                outside = true;  // every move worse than the window
            if (!outside || iterTimeOut) break;
            Output(Format("アスピレーション窓の外(%d) → 全幅で再探索\r\n", iterScore));
            lo = -kMate;
            hi = kMate;
        }
        if (iterBest.IsValid()) {
            best = iterBest;
            bestScore = iterScore;
            haveScore = true;
        } else if (moves.Size() > 0) {
            // Cut short on the first move: the previous iteration's result stands.
            best = moves[0];
            // A root cut short before any iteration completed reports the first move with score 0.
            if (!haveScore) bestScore = 0;
        }
        // The iteration count records only iterations that were not cut short by time.
        if (!iterTimeOut) res.m_nIteration = it;
        bestLine = GetBestLine(s, board, best, kLineNormal);
        if (bestLine.empty()) bestLine.push_back(best);
        const double seconds = ctl.Elapsed();
        Output(Format("%2d/%2d[%4.1f](%4d) ", it, maxIteration, seconds, bestScore) + LineText(bestLine) +
               "\r\n");
        res.m_IterationSeconds.push_back(seconds);
        res.m_IterationSummary += Format("%d:%s[%d](%.1f) ", it, GetString(best).c_str(), bestScore, seconds);
        {
            CIterationInfo info;
            info.m_nIteration = it;
            info.m_nMaxIteration = maxIteration;
            info.m_nRootSide = side;
            info.m_nScore = ReportedScore(bestScore);
            info.m_dSeconds = seconds;
            info.m_nNodes = AllNodes(sd.m_Stats);
            info.m_nNps =
                seconds > 0 ? static_cast<uint64_t>(static_cast<double>(info.m_nNodes) / seconds) : 0;
            info.m_bTimeOut = iterTimeOut;
            info.m_Line = bestLine;
            ctl.ReportIteration(info);
        }
        // The move that is best after this iteration keeps a one-ply cost for the next iteration.
        if (moves.Size() > 0 && moves[0].SameMove(best)) moves[0].m_nDeductPoint = kPointsPerPly;
        ctl.m_bPastFirstIteration.store(1);
        if (iterTimeOut) {
            timedOut = true;
            break;
        }
        // From iteration 7 on, a mate found for the root side ends the deepening.
        if (it > 6 && IsMateFor(side, bestScore)) break;

        // 11. Panic time: the score fell, or the best move may only push a loss over the horizon.
        if ((level == 31 || level == 32 || level == 37) && it >= 3 && panics < kPanicMax &&
            (side == 0 ? bestScore < 4000 : bestScore > -4000)) {
            const int margin = board.m_eStage == Stage::kJoban     ? 50
                               : board.m_eStage == Stage::kChuuban ? 75
                                                                   : 100;
            // For example, in the middle game (margin 75), Black dropping from 300 to 220 counts
            // as a fall, because 220 + 75 < 300.
            const bool fell =
                side == 0 ? bestScore + margin < previousScore : bestScore - margin > previousScore;
            const bool pawn = !fell && panics < kPanicPawnMax && PawnIntoLoss(board, best, side);
            if (fell || pawn) {
                const double limit = ctl.m_dTimeLimit.load();
                // A fifth of the current limit is added, rounded. For example, a 30-second limit
                // grows by 6 seconds. Each extension builds on the limit as already extended.
                const int add = static_cast<int>(std::floor(0.2 * limit + 0.5));
                ctl.m_dTimeLimit.store(limit + add);
                ++panics;
                Output(Format("★★★パニックモード(+%d秒) [制限時間:%.1f] ", add, limit + add) +
                       (pawn ? "<水平線?>\r\n" : "\r\n"));
            }
        }
        previousScore = bestScore;

        // 12. One more iteration while the time allows.
        if (it == maxIteration && level > 15 && ctl.m_dTimeLimit.load() > 0 && it < 24 &&
            ctl.CountedSeconds() < f * LimitWithAllowance(ctl)) {
            ++maxIteration;
        }
    }

    // 13. The result.
    res.m_dTimeLimit = ctl.m_dTimeLimit.load();
    res.m_nMaxIteration = maxIteration;
    res.m_bTimeOut = timedOut;
    // If every move was marked lost, the root reports that every move loses.
    moves.RemoveByScore(kRootMoveLost);
    if (moves.Size() == 0) {
        Output("手が無くなった -> 負け\r\n");
        return finishLoss(SearchOutcome::kAllLose);
    }
    res.m_eOutcome = SearchOutcome::kMove;
    res.m_BestSST = best;
    res.m_nScore = ReportedScore(bestScore);
    res.m_nProgress = 100;
    ctl.m_nProgress.store(100);
    res.m_BestLine = bestLine;
    {
        // The opponent's expected reply is read from its table after the best move is played, and
        // the board is restored afterwards.
        const CUndoInfo undo = board.SaveUndo();
        board.Move(best);
        CCacheCell cell;
        CSST reply;
        if (s.m_Tables.Normal(board.m_nSide).IsReady() &&
            s.m_Tables.Normal(board.m_nSide).Probe(CCacheKey::Of(board), cell) && cell.ToMove(board, reply) &&
            reply.IsOrdinary()) {
            res.m_ExpectSST = reply;
            Output("相手の予想手 : [" + GetString(reply) + "]\r\n");
        }
        board.Undo(undo, best);
    }
    if (fixed) {
        // The fixed move's line is read from the tables so the game-analysis output shows it next
        // to its score.
        res.m_FixedLine = GetBestLine(s, board, s.m_FixedSST, kLineNormal);
        Output(LineText(res.m_FixedLine) + "\r\n");
        Output(Format("棋譜解析手:(%d) ", res.m_nFixedScore));
    }
    return SearchOutcome::kMove;
}

}  // namespace marovan
