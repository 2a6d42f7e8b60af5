// AlphaBeta, the node procedure of the normal search, and SearchMoves, its move loop.
#include "search/alphabeta.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "board/exchange.h"
#include "board/killermoves.h"
#include "board/legalmoves.h"
#include "board/mate1.h"
#include "board/movegen.h"
#include "board/movegen_util.h"
#include "board/notation.h"
#include "board/positiontext.h"
#include "board/progress.h"
#include "eval/evaluate.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "search/nodeclock.h"
#include "search/quiescence.h"
#include "search/searchlimits.h"
#include "search/searchworkers.h"
#include "search/splitpoint.h"
#include "search/tsume.h"

namespace marovan {

namespace {

constexpr int kMate = kMateScore;

// The score of a mate by the side to move found at `ply`.
int MateBy(int side, int ply) { return side == 0 ? kMate - ply : ply - kMate; }
// The score of a loss of `side`, not adjusted by distance.
int LossOf(int side) { return side == 0 ? -kMate : kMate; }

bool IsReal(const CSST* m) { return m != nullptr && m->IsOrdinary(); }

// The progress used by the node tests is capped at 180; the mate tests start at 160.
int Progress(const CBoard& b) { return std::min(b.m_nProgress, 180); }

// A negative ply adds 0 to the sum but still takes part in the maximum.
void CountLeaf(CSearchStats& st, int ply) {
    ++st.m_nLeaves;
    st.m_nMaxLeafPly = std::max(st.m_nMaxLeafPly, ply);
    st.m_nLeafPlySum += static_cast<uint64_t>(std::max(ply, 0));
}

// The best move of a node goes to the killers of its ply and both counter-move tables.
void RememberMove(CSearch& s, const CAlphaBetaArgs& a, const CSST& move, bool counters) {
    if (!move.IsOrdinary()) return;
    // Killers take any ordinary best move; the counter-move tables are updated only when
    // `counters` is true, which a table cut passes only for an exact bound.
    if (a.m_pKillers != nullptr) a.m_pKillers->AddUniq(move);
    if (!counters) return;
    if (a.m_pLastSST != nullptr) s.m_CounterMoves[0].Update(*a.m_pLastSST, move, a.m_nPly);
    if (a.m_pLastLastSST != nullptr) s.m_CounterMoves[1].Update(*a.m_pLastLastSST, move, a.m_nPly);
}

bool TreeOn(const CSearchWorker& w, const CAlphaBetaArgs& a) {
    // Tree text needs the node's tree handle, a non-quiet search, the search's tree, and the
    // control's output flag all at once.
    return a.m_pTree != nullptr && !a.m_bQuiet && w.m_pSearch->m_pTree != nullptr &&
           w.m_pControl->m_bTreeOutput.load(std::memory_order_relaxed) != 0;
}
// The text is made only while the window shows the tree: a node allocates nothing otherwise.
template <typename F>
void TreeText(const CSearchWorker& w, const CAlphaBetaArgs& a, F&& text) {
    if (TreeOn(w, a)) w.m_pSearch->m_pTree->Append(a.m_pTree, text());
}

// The side to move won or drew by repetition of a game position: the score, or INT_MIN for none.
int RepetitionScore(CSearch& s, const CSearchData& sd, const CBoard& board, int ply) {
    CCacheCell rep;
    if (!s.m_Tables.m_CacheSennichite.IsReady() ||
        !s.m_Tables.m_CacheSennichite.Probe(CCacheKey::Of(board), rep)) {
        return INT_MIN;
    }
    // The game-history cell's score is used as a count of occurrences.
    int count = rep.m_nScore;
    // Near the root (ply below 7), matching positions on the search path itself (same side, hash
    // and hand, every second ply back from ply - 2) add to that count.
    if (ply < 7) {
        for (int p = ply - 2; p >= 1; p -= 2) {
            const CPathEntry& e = sd.m_Path[p];
            if (e.m_nSide == board.m_nSide && e.m_nHash == board.m_nHash &&
                e.m_nMochigomaPack == board.m_nMochigomaPack) {
                ++count;
            }
        }
    }
    // Without flag 5, exactly 4 occurrences score a draw (0) and any other count is no repetition;
    // with it, exactly 3 give the side to move the checking side's loss.
    if (!rep.Flag5()) return count == 4 ? 0 : INT_MIN;
    // The side to move was in check there every time: the checking side repeats and loses.
    return count == 3 ? -LossOf(board.m_nSide) : INT_MIN;
}

// The horizon rules of the extension mode 9 (and of a search with a fixed root move).
bool ExtendAtHorizon(CSearch& s, CBoard& b, const CAlphaBetaArgs& a, bool tableHit, bool inCheck, bool threat,
                     int E, int U) {
    // The tests run in order, and each grants an extension only while E, the extension points
    // added so far, stays below a multiple of U. Example with U = 10 and E = 12: a capture (limit
    // 15) still extends, but a move next to the king (limit 10) no longer does.
    const int side = b.m_nSide, opp = side ^ 1;
    const CSST* last = a.m_pLastSST;
    const bool lastReal = IsReal(last);
    const double e = E;
    // a. a table hit or a check
    if ((tableHit || inCheck) && e < 4.0 * U) return true;
    // b. the last move captured
    if (lastReal && last->IsCapture() && e < 1.5 * U) return true;
    // c. the root's side to move
    if (side == s.m_nRootSide && e < 1.5 * U) return true;
    // d. the last move's piece hangs
    if (lastReal) {
        const int to = last->m_nAfterPos;
        // The side to move attacks the square the last move landed on; the budget is 4U when the
        // opponent does not defend it and 2U when it does.
        if (b.m_pKiki[side][to] > 0) {
            if (b.m_pKiki[opp][to] == 0 && e < 4.0 * U) return true;
            if (e < 2.0 * U) return true;
        }
    }
    // e. a mate threat
    if ((a.m_bInheritedThreat || threat) && e < 2.0 * U) return true;
    // f. the last move came next to our king
    if (lastReal && e < U) {
        const int ksq = KingSquare(b, side);
        if (ksq >= 0) {
            const int d = std::abs(last->m_nAfterPos - ksq);
            if (d == 1 || d == 16 || d == 17 || d == 18) return true;
        }
    }
    // g. pressure on the enemy king, or a knight fork of valuable pieces
    if (e < 2.0 * U) {
        if (b.KingNeighbourPressure()) return true;
        // This checks for an unpromoted knight still standing on the square it moved to; both
        // target squares must hold the side to move's pieces scored above 15.
        if (lastReal && last->m_nSrcKind == kKnight && !last->NariAfter() &&
            b.m_Board[last->m_nAfterPos] == last->m_nSrcIndex) {
            bool fork = true;
            for (int dir : {8, 9}) {
                const int t = last->m_nAfterPos + DirOffset(dir, opp);
                const uint8_t id = b.m_Board[t];
                if (id == kEmpty || id == kOffBoard || b.m_Koma[id].m_nOwner != side ||
                    CBoard::KomaScore(b.m_Koma[id]) <= 15) {
                    fork = false;
                    break;
                }
            }
            if (fork) return true;
        }
    }
    // h. a safe promotion
    if (e < 2.5 * U && HasSafePromotion(b, side)) return true;
    // i. the opponent threatens mate in one
    if (e < 2.0 * U) {
        CSST m;
        // The move found is discarded; only the existence of a mate in one counts.
        if (Tsume1(b, opp, m) != 0) return true;
    }
    // j. attacks on the king's zone, pieces to win
    if (e < 3.0 * U && KingZoneAttackTest(b, side)) return true;
    if (e < 2.5 * U && CanWinPiece(b, side)) return true;
    if (e < 0.5 * U && CanWinPiece(b, opp)) return true;
    return false;
}

// What a leaf adds to its evaluation: a shift against the side to move under a mate threat, and noise.
int LeafShift(CSearch& s, const CBoard& b, bool threat, bool noise) {
    int v = 0;
    // Scores favour side 0 when positive, as in MateBy, so the shift is subtracted for side 0 and
    // added for side 1.
    if (threat) v += b.m_nSide == 0 ? -kThreatLeafShift : kThreatLeafShift;
    if (noise) v += s.NextNoise();
    return v;
}
int LeafValue(CSearch& s, CBoard& b, bool threat, bool noise) {
    return s.Evaluate(b) + LeafShift(s, b, threat, noise);
}

// A move that neither captures, promotes nor comes from a phase of checks, threats or memories.
bool IsQuietMove(const CSST& m) {
    // Only moves from the four generator phases listed count as quiet.
    if (!m.IsOrdinary() || m.IsCapture() || m.NariAfter()) return false;
    switch (static_cast<MovePhase>(m.m_nGenPhase)) {
        case MovePhase::kFormMoves:
        case MovePhase::kKingMoves:
        case MovePhase::kBoardMoves:
        case MovePhase::kDrops:
            return true;
        default:
            return false;
    }
}

// Near the leaves a quiet move is left out when the evaluation and a margin stay outside the
// window, when many moves came before it, or when the piece is lost on its new square.
bool PruneQuietMove(const CBoard& board, const CMoveLoop& L, const CSST& m) {
    const int side = board.m_nSide;
    const int R = L.m_nRestPoint;
    const int margin = FutilityMargin(R);
    // Side 0 raises alpha and side 1 lowers beta, so side 0 prunes when the evaluation plus the
    // margin cannot reach alpha, and side 1 mirrors that at beta.
    if (side == 0 ? L.m_nStaticEval + margin <= L.m_nAlpha : L.m_nStaticEval - margin >= L.m_nBeta)
        return true;
    if (L.m_nTried >= LateMoveCount(R)) return true;
    const int exchange = ExchangeOfMove(board, m);
    // A negative exchange means material lost for side 0, so the sign test flips for side 1.
    return side == 0 ? exchange < 0 : exchange > 0;
}

}  // namespace

int TreeRepetitionScore(const CSearchData& sd, const CBoard& board, int ply) {
    // Plies past the path array have no recorded entries to compare against.
    if (ply >= CSearchData::kPathSize) return INT_MIN;
    const int side = board.m_nSide;
    // The scan starts four plies back, the shortest cycle with the same side to move, and returns
    // at the nearest match only.
    for (int p = ply - 4; p >= 1; p -= 2) {
        const CPathEntry& e = sd.m_Path[p];
        if (e.m_nHash != board.m_nHash || e.m_nMochigomaPack != board.m_nMochigomaPack || e.m_nSide != side)
            continue;
        bool moverChecked = true, otherChecked = true;  // in check at each of their turns in the cycle
        // Entries an even distance from ply belong to the side now to move, odd ones to the other
        // side.
        for (int k = p; k <= ply; ++k) {
            const bool check = sd.m_Path[k].m_bCheck != 0;
            if ((ply - k) % 2 == 0) {
                moverChecked = moverChecked && check;
            } else {
                otherChecked = otherChecked && check;
            }
        }
        // If the side to move was in check at each of its turns, the other side gave every check
        // and loses, so the side to move is scored as mating; a plain repetition scores 0.
        if (moverChecked) return MateBy(side, ply);
        if (otherChecked) return MateBy(side ^ 1, ply);
        return 0;
    }
    return INT_MIN;
}

int NodeMateDepth(int rest, bool pv, int ply) {
    // Example: rest 60 gives floor(4 + 3.5) = 7; a PV node gets 11 at ply 1 or 9 deeper since rest
    // > 30. A rest of -10 gives 2, which is raised to the floor of 4.
    int depth = static_cast<int>(std::floor(rest / 15.0 + 3.5));
    if (pv) {
        if (ply == 1) {
            depth += 4;
        } else if (rest > 30) {
            depth += 2;
        }
    }
    return std::max(depth, 4);
}

int AlphaBeta(CSearchWorker& w, CBoard& board, const CAlphaBetaArgs& a, CAlphaBetaResult& out) {
    CSearch& s = *w.m_pSearch;
    CSearchControl& ctl = *w.m_pControl;
    CSearchData& sd = *w.m_pSearchData;
    CSearchStats& st = sd.m_Stats;
    // Defaults are set first so that every early return leaves a defined move and threat flag.
    out.m_BestSST = CSST::Invalid();
    out.m_bThreat = a.m_bThreat;

    // 1. Count, stop, clock.
    if (const int abort = CountNodeAndCheckAbort(w); abort != 0) return abort;

    // 2. The path.
    const int side = board.m_nSide;
    const int ply = a.m_nPly;
    const bool inCheck = board.InCheck();
    const CCacheKey key = CCacheKey::Of(board);
    // The path entry feeds both repetition tests and is written only inside its array.
    if (ply >= 0 && ply < CSearchData::kPathSize) {
        sd.m_Path[ply] = {board.m_nHash, board.m_nMochigomaPack, static_cast<uint8_t>(side),
                          uint8_t(inCheck)};
    }

    // 3. Repetition of a game position.
    if (const int rep = RepetitionScore(s, sd, board, ply); rep != INT_MIN) {
        TreeText(w, a, [] { return std::string(" [千日手]"); });
        return rep;
    }
    // Quiet searches, such as the null move's, skip the tree repetition test.
    if (s.Uses(kTechTreeRepetition) && !a.m_bQuiet) {
        if (const int rep = TreeRepetitionScore(sd, board, ply); rep != INT_MIN) return rep;
    }

    const int level = s.m_nLevel;
    const int progress = Progress(board);
    // The iteration is stored in every cell and compared on probes.
    const int iteration = ctl.m_nRepLevel.load(std::memory_order_relaxed);
    int R = a.m_nRestPoint;
    int E = a.m_nExtPoint;
    bool threat = a.m_bThreat;

    // 4. The position picked for investigation logs its details.
    const bool detail = s.m_Investigation.Matches(board, iteration);
    if (detail) LogInvestigatedNode(board, a.m_pLastSST, ply);

    // 5. Mate in one.
    if (progress >= 160 && level >= 10 && !inCheck) {
        CSST mate;
        if (Tsume1(board, side, mate) != 0) {
            CountLeaf(st, ply);
            sd.m_nMateHash[side] = board.m_nHash;
            const int score = MateBy(side, ply);
            CCacheCell cell;
            // Scores go through ScoreToTable with the ply, so mate distances read back correctly
            // at another ply. Nodes with extension points store depth 0, which never passes the
            // cut test below.
            cell.Set(key.m_nHash, key.m_nMochigomaPack, ScoreToTable(score, ply),
                     ScoreToTable(a.m_nAlpha, ply), ScoreToTable(a.m_nBeta, ply), side, kCacheNormal,
                     E > 0 ? 0 : R, iteration, threat, mate);
            s.m_Tables.Normal(side).Store(cell);
            out.m_BestSST = mate;
            TreeText(w, a, [] { return std::string(" [一手詰]"); });
            return score;
        }
    }

    // 6. A proven mate in the mate-attack table.
    CCacheTsumeCell mateCell;
    const bool haveMateCell =
        s.m_Tables.m_CacheTsumeOute.IsReady() && s.m_Tables.m_CacheTsumeOute.ProbeDominant(key, mateCell);
    // Only a mate for the side to move counts: kMate for side 0, -kMate for side 1.
    if (haveMateCell && mateCell.m_nScore == (side == 0 ? kMate : -kMate)) {
        CSST mate;
        if (mateCell.ToMove(board, mate) && mate.IsOrdinary()) {
            out.m_BestSST = mate;
            RememberMove(s, a, mate, true);
            ++st.m_nHashHits;
            CountLeaf(st, ply);
            TreeText(w, a, [] { return std::string(" [詰ハ]"); });
            return MateBy(side, ply);
        }
    }

    // 7. The normal table.
    int alpha = a.m_nAlpha, beta = a.m_nBeta;
    // The original window is kept for the bounds of stored cells and for undoing a narrowing that
    // came from a mismatched cell.
    const int alpha0 = alpha, beta0 = beta;
    CCacheCell cell;
    bool haveCell = s.m_Tables.Normal(side).IsReady() && s.m_Tables.Normal(side).Probe(key, cell);
    const bool tableHit = haveCell;
    if (haveCell) {
        ++st.m_nHashHits;
        // A threat recorded in the cell carries over to this node.
        if (cell.Flag5()) threat = true;
        if (detail) {
            Output(
                Format("[HASH] CacheCell.m_nDepth:[%d] CacheCell.m_nRepLevel:[%d] nRestPoint:[%d] "
                       "pLastSST->m_nDeductPoint:[%d] pLastSST->m_nScore:[%d]\r\n",
                       cell.m_nDepth, cell.m_nRepLevel, R, a.m_pLastSST ? a.m_pLastSST->m_nDeductPoint : 0,
                       a.m_pLastSST ? a.m_pLastSST->m_nScore : 0));
        }
        TreeText(w, a, [&] {
            return Format(" [R:%d L:%d F:%d S:%d]", cell.m_nDepth, cell.m_nRepLevel, int(cell.Bound()),
                          cell.m_nScore);
        });
        // A cell of an earlier iteration or an earlier search serves as well when it was searched
        // at least as deep.
        if (cell.m_nDepth != 0 && cell.m_nDepth >= R &&
            (cell.m_nRepLevel == iteration || s.Uses(kTechKeepTable))) {
            const int score = ScoreFromTable(cell.m_nScore, ply);
            // NarrowByBound may narrow alpha and beta even when it reports no cut; those narrowed
            // values stay in force.
            const bool cut = NarrowByBound(cell.Bound(), score, alpha, beta);
            if (cut) {
                CSST move;
                if (cell.ToMove(board, move)) {
                    out.m_BestSST = move;
                    out.m_bThreat = threat;
                    // Only an exact bound updates the counter-move tables.
                    RememberMove(s, a, move, cell.Bound() == CacheBound::kExact);
                    return score;
                }
                const int code = cell.Bound() == CacheBound::kUpper   ? 2
                                 : cell.Bound() == CacheBound::kLower ? 3
                                                                      : 4;
                OutputStarredError(
                    Format("CSSTGen::AlphaBeta() で指し手生成エラー%d********************** \r\n", code));
                // The cell belongs to another position: no cut, no hash move.
                haveCell = false;
                alpha = alpha0;
                beta = beta0;
            }
        }
    }

    if (detail) {
        Output(
            haveCell
                ? Format("**** nAlphaScore:[%d] nBetaScore:[%d] CacheCell.m_nDepth:[%d] nRestPoint:[%d]\r\n",
                         alpha, beta, cell.m_nDepth, R)
                : Format("**** nAlphaScore:[%d] nBetaScore:[%d] nRestPoint:[%d]\r\n", alpha, beta, R));
    }

    // 8. The horizon.
    const bool pv = a.m_bPV;
    // U scales every horizon budget in ExtendAtHorizon and also goes to the generator.
    const int U = ExtensionUnit(board, pv, a.m_bFirstRoot);
    bool leaf = false;
    // A negative R means the node lies past the horizon.
    if (R < 0) {
        const HorizonMode mode = LevelRow(level).m_eHorizonMode;
        bool extended = false;
        // In the hanging-piece modes, the node extends when the piece the last move placed is
        // attacked by the side to move and undefended.
        if ((mode == HorizonMode::kHangingPiece || mode == HorizonMode::kHangingPieceOrCheck) && E == 0 &&
            IsReal(a.m_pLastSST)) {
            const int to = a.m_pLastSST->m_nAfterPos;
            if (board.m_pKiki[side][to] > 0 && board.m_pKiki[side ^ 1][to] == 0) extended = true;
        }
        if (!extended && (mode == HorizonMode::kHangingPieceOrCheck || mode == HorizonMode::kCheck) &&
            E == 0 && inCheck)
            extended = true;
        if (extended) {
            // The overshoot becomes extension points: R = -7 gives E = 7 and R = 0. This only
            // happens when E was 0.
            E = -R;
            R = 0;
        } else if (mode != HorizonMode::kHorizonSearch && !ctl.m_bFixedMove.load(std::memory_order_relaxed)) {
            leaf = true;
        } else if (a.m_bForcedLeaf || !ExtendAtHorizon(s, board, a, tableHit, inCheck, threat, E, U)) {
            leaf = true;
        } else {
            // Here E grows by the overshoot, so repeated extensions use up the budgets in
            // ExtendAtHorizon.
            E -= R;
            R = 0;
        }
    }

    // 9. The deepest ply, two passes in a row.
    if (ply >= kMaxSearchPly || a.m_bForcedLeaf) leaf = true;

    // 10. A leaf. Where the horizon search decides, the captures there are played out first.
    if (leaf) {
        CountLeaf(st, ply);
        out.m_bThreat = threat;
        // Noise is added only while progress is below 90.
        const bool noise = s.m_bRandom && board.m_nProgress < 90;
        // Plain evaluation is used unless quiescence is on, the level uses horizon search, and the
        // node is neither forced nor at the deepest ply.
        if (!s.Uses(kTechQuiescence) || LevelRow(level).m_eHorizonMode != HorizonMode::kHorizonSearch ||
            a.m_bForcedLeaf || ply >= kMaxSearchPly) {
            return LeafValue(s, board, threat, noise);
        }
        const int shift = LeafShift(s, board, threat, noise);
        // The window is shifted by the same amount the result is shifted back. Example: a side-0
        // shift of -50 with alpha 100 searches from 150, and a result of 160 returns 110.
        const int v = Quiesce(w, board, alpha - shift, beta - shift, ply, 0);
        return IsAbortScore(v) ? v : v + shift;
    }

    // The mate search, the null move, internal deepening and the move loop's children all share
    // these killers.
    CSSTKillerMoves childKillers;

    // 11. The node's mate search.
    if (progress >= 160 && !inCheck && level >= 15) {
        const int depth = NodeMateDepth(R, pv, ply);
        // A mate-table cell searched at least this deep makes a new mate search unnecessary.
        const bool known = haveMateCell && mateCell.m_nDepth >= depth;
        const bool urgent = a.m_bInheritedThreat || a.m_bEvasion || pv;
        // The mate search runs when R exceeds 20, or exceeds 5 at an urgent node.
        if (!known && (R > 20 || (R > 5 && urgent))) {
            double ts = 0;
            if (!urgent && s.m_pParam != nullptr) ts = MateThreat(*s.m_pParam, board, side);
            // The threshold falls as R grows (R = 40 gives 70) and by 30 more after a threat or a
            // check. Once 200000 mate nodes are spent, it rises by one per 800 further nodes: at
            // 280000 it is 100 higher.
            double th = 120 - 1.25 * R;
            if (a.m_bInheritedThreat || a.m_bEvasion) th -= 30;
            const double spent = static_cast<double>(st.m_nTsumeNodes) - 200000.0;
            th += std::max(0.0, spent / 800.0);
            // Urgent nodes always search; others only when the mate-threat estimate beats the
            // threshold.
            if (ts > th || urgent) {
                ++st.m_nTsumeCalls;
                const uint64_t nodesBefore = st.m_nTsumeNodes;
                const auto t0 = std::chrono::steady_clock::now();
                CSST mate;
                const int r = AlphaBetaTsume(w, board, a.m_pLastSST, TsumeAlpha(side), TsumeBeta(side), depth,
                                             0, childKillers, mate);
                st.m_dTsumeSeconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                if (IsAbortScore(r)) return r;
                const int cn = static_cast<int>(st.m_nTsumeNodes - nodesBefore);
                // Only an exact mate score counts, and the mate move must also be legal on this
                // board before it is used.
                if (r == TsumeMateScore(side)) {
                    CSST check = mate;
                    if (!mate.IsValid() || !IsLegalMove(board, check)) {
                        OutputError("[ERR] AlphaBeta():詰め手順が無効\r\n");
                        return r;
                    }
                    ++st.m_nTsumeSuccess;
                    sd.m_nMateHash[side] = board.m_nHash;
                    out.m_BestSST = mate;
                    RememberMove(s, a, mate, true);
                    TreeText(w, a, [&] {
                        return Format(" [詰:%d TS:%.0f TH:%.0f CN:%d] ", depth, ts, th, cn) + GetString(mate);
                    });
                    // The returned score carries this node's ply, as MateBy gives it.
                    return MateBy(side, ply);
                }
                TreeText(w, a, [&] { return Format(" [不詰 TS:%.0f TH:%.0f CN:%d] ", ts, th, cn); });
            } else {
                TreeText(w, a, [&] { return Format(" [不呼詰 TS:%.0f TH:%.0f] ", ts, th); });
            }
        }
    }

    // 12. The static cut-off.
    const bool quietTests = !pv && !a.m_bQuiet && !inCheck && !threat;
    // The static cut applies only with at least 106 rest points.
    if (R >= 106 && quietTests) {
        const int margin = StaticCutMargin(R, progress);
        const int ev = s.Evaluate(board);
        // A bound at the mate score is never claimed by this cut; the bound itself is returned.
        if (side == 0 && beta < kMate && ev - margin >= beta) return beta;
        if (side == 1 && alpha > -kMate && ev + margin <= alpha) return alpha;
    }

    // 13. The null move.
    CSST threatSST;
    bool nullSearched = false;
    int nullScore = 0;
    // A null move is not tried when the bound the side to move must beat is already a mate score.
    if ((R >= 1 || ply == 1) && quietTests && (side == 0 ? beta < kMate : alpha > -kMate)) {
        const CSST pass = CSST::Pass(side);
        const CUndoInfo undo = board.SaveUndo();
        board.Move(pass);
        CAlphaBetaArgs c;
        c.m_pLastSST = &pass;
        c.m_pLastLastSST = a.m_pLastSST;
        // The window is zero-width at the bound being tested: side 0 asks whether v reaches beta,
        // side 1 whether v reaches alpha.
        c.m_nAlpha = side == 0 ? beta - 1 : alpha;
        c.m_nBeta = side == 0 ? beta : alpha + 1;
        c.m_nRestPoint = NullMoveRestPoint(R);
        c.m_nExtPoint = E;
        c.m_nPly = ply + 1;
        c.m_pKillers = &childKillers;
        // A quiet child writes no tree text, skips the tree repetition test and tries no null move
        // of its own.
        c.m_bQuiet = true;
        c.m_bFirstRoot = a.m_bFirstRoot;
        CAlphaBetaResult cr;
        const int v = AlphaBeta(w, board, c, cr);
        board.Undo(undo, pass);
        if (IsAbortScore(v)) return v;
        nullSearched = true;
        nullScore = v;
        if (side == 0) {
            // A pass that leaves side 0 close to mated marks a threat, and the reply found becomes
            // the threat move for the generator.
            if (v < -(kScoreMatedBelow - 1)) {
                threat = true;
                threatSST = cr.m_BestSST;
            }
            if (v >= beta) {
                out.m_bThreat = threat;
                return beta;
            }
        } else {
            if (v >= kScoreMatedBelow) {
                threat = true;
                threatSST = cr.m_BestSST;
            } else if (v <= alpha) {
                out.m_bThreat = threat;
                return alpha;
            }
        }
        if (threat) TreeText(w, a, [] { return std::string(" [詰めろ] "); });
    }

    // 14. Internal deepening: without a table move, a shallower search of this node supplies one.
    CCacheCell localCell;
    const CCacheCell* hashCell = haveCell ? &cell : nullptr;
    // Internal deepening runs only when no table cell exists, searching 15 points shallower.
    if (R >= 1 && !haveCell) {
        CAlphaBetaArgs c = a;
        c.m_pTree = nullptr;  // the node's own search shows the moves
        c.m_nAlpha = alpha;
        c.m_nBeta = beta;
        c.m_nRestPoint = R - 15;
        c.m_nExtPoint = E;
        c.m_bThreat = threat;
        CAlphaBetaResult cr;
        const int v = AlphaBeta(w, board, c, cr);
        if (IsAbortScore(v)) return v;
        if (cr.m_bThreat) threat = true;
        // The result goes into a local cell only, not into the table, so the generator can order
        // by its move.
        localCell.Set(key.m_nHash, key.m_nMochigomaPack, v, alpha0, beta0, side, kCacheNormal,
                      std::max(R - 15, 0), iteration, threat, cr.m_BestSST);
        hashCell = &localCell;
    }

    // 15. In check: the evasions stored by the mate search.
    uint32_t listStart = kNoListStart;
    int listCount = 0;
    // When in check, the defender table of the mate search may hold a list of evasions to replay.
    if (inCheck && s.m_Tables.m_CacheTsumeUke.IsReady()) {
        CCacheTsumeCell dc;
        if (s.m_Tables.m_CacheTsumeUke.Probe(key, dc) && dc.HasList()) {
            listStart = dc.m_nListStart;
            listCount = dc.m_nListCount;
            TreeText(w, a, [&] { return Format(" [指リ(%d)] ", listCount); });
        }
    }

    // 16, 17. The generator.
    CSSTGenParam gp;
    gp.m_bInCheck = inCheck;
    gp.m_nPly = ply;
    gp.m_nRestPoint = R;
    gp.m_nExtPoint = E;
    gp.m_nExtUnit = U;
    gp.m_pLastSST = a.m_pLastSST;
    gp.m_pLastLastSST = a.m_pLastLastSST;
    gp.m_pCacheCell = hashCell;
    gp.m_pKillers = a.m_pKillers;
    gp.m_pForm[0] = s.m_pForm[0];
    gp.m_pForm[1] = s.m_pForm[1];
    gp.m_pHistory = &s.m_History;
    gp.m_pKnowledge = s.m_pKnowledge.get();
    // The history count is read only for plies the table holds.
    gp.m_nHistoryCount =
        ply >= 0 && ply < CHistoryTable::kPlies ? static_cast<int>(s.m_History.UpdateCount(ply)) : 0;
    if (a.m_pLastSST != nullptr) gp.m_nCounterMove[0] = s.m_CounterMoves[0].Lookup(*a.m_pLastSST, side);
    if (a.m_pLastLastSST != nullptr)
        gp.m_nCounterMove[1] = s.m_CounterMoves[1].Lookup(*a.m_pLastLastSST, side);
    gp.m_bThreat = threat;
    gp.m_bInheritedThreat = a.m_bInheritedThreat;
    gp.m_bPV = pv;
    gp.m_bFirstRootMove = a.m_bFirstRoot;
    if (listStart != kNoListStart) {
        gp.m_pCacheSST = &s.m_Tables.m_CacheSST;
        gp.m_nListStart = listStart;
        gp.m_nListCount = listCount;
    }
    // A pass is no move of the game; the null move above already asks what a pass would allow.
    gp.m_bPassAllowed = false;
    gp.m_eMode = GenMode::kNormal;
    gp.m_nLevel = level;
    gp.m_bFixedRootMove = ctl.m_bFixedMove.load(std::memory_order_relaxed);
    CSSTGen gen(board, gp);
    // The threat move and the pass score from the null move inform the generator's ordering.
    if (threatSST.IsValid()) gen.SetThreatSST(threatSST);
    if (nullSearched) gen.SetPassScore(nullScore);

    // The first move is drawn before the loop so that a node with no moves is handled here.
    const CSST first = gen.Next(&board);
    if (!first.IsValid()) {
        out.m_bThreat = threat;
        // With no move, a node in check is lost; otherwise it is a leaf, with noise only in the
        // opening stage.
        if (inCheck) return LossOf(side);
        CountLeaf(st, ply);
        return LeafValue(s, board, threat, s.m_bRandom && board.m_eStage == Stage::kJoban);
    }
    TreeText(w, a, [&] { return Format(" R:%d E:%d ", R, E); });

    // 18. The move loop. With more threads the moves after the first are shared with idle ones.
    CMoveLoop loop;
    loop.m_pGen = &gen;
    loop.m_pArgs = &a;
    loop.m_pChildKillers = &childKillers;
    loop.m_nRestPoint = R;
    loop.m_nExtPoint = E;
    loop.m_bInCheck = inCheck;
    loop.m_bThreat = threat;
    loop.m_nAlpha = alpha;
    loop.m_nBeta = beta;
    loop.m_FirstSST = first;
    loop.m_bFirstPending = true;
    // Shallow pruning needs a quiet node, no extension, a small R, and a window clear of mate
    // scores.
    if (s.Uses(kTechShallowPruning) && quietTests && !threat && R < kShallowPrunePoints && E == 0 &&
        std::abs(alpha) < kScoreMatedBelow && std::abs(beta) < kScoreMatedBelow) {
        loop.m_bShallowPrune = true;
        // The static evaluation is computed once here and reused by PruneQuietMove.
        loop.m_nStaticEval = s.Evaluate(board);
    }
    int score;
    CSearchWorkers* workers = w.m_pWorkers;
    // With several threads, the first move is searched alone (allMoves false). If the window is
    // still open, the rest go to Split; if Split declines, this thread searches them itself.
    if (workers != nullptr && workers->Threads() > 1 && E < kSplitMaxExt && R >= kSplitMinRest) {
        score = SearchMoves(w, board, loop, false);
        if (IsAbortScore(score)) return score;
        if (loop.m_nAlpha < loop.m_nBeta) {
            if (workers->Split(w, board, loop, score)) {
                TreeText(w, a, [] { return std::string(" [MT] "); });
            } else {
                score = SearchMoves(w, board, loop, true);
            }
        }
    } else {
        score = SearchMoves(w, board, loop, true);
    }
    if (IsAbortScore(score)) return score;
    threat = loop.m_bThreat;
    // The statistics separate nodes that had a table or deepening move from those that had none.
    if (hashCell != nullptr) {
        ++st.m_nHashNodes;
        st.m_nHashMoves += static_cast<uint64_t>(loop.m_nTried);
    } else {
        ++st.m_nNoHashNodes;
        st.m_nNoHashMoves += static_cast<uint64_t>(loop.m_nTried);
    }

    // 19. Store and remember.
    const CSST& best = loop.m_BestSST;
    CCacheCell store;
    // The cell keeps the original window, so its bound reflects the window actually searched.
    store.Set(key.m_nHash, key.m_nMochigomaPack, ScoreToTable(score, ply), ScoreToTable(alpha0, ply),
              ScoreToTable(beta0, ply), side, kCacheNormal, E > 0 ? 0 : R, iteration, threat, best);
    s.m_Tables.Normal(side).Store(store);
    if (best.IsOrdinary()) {
        if (ply >= 0 && ply < CHistoryTable::kPlies) s.m_History.Update(ply, best);
        RememberMove(s, a, best, true);
    }
    out.m_BestSST = best;
    out.m_bThreat = threat;
    if (detail) LogInvestigatedResult(s, board, best, score);
    return score;
}

int SearchMoves(CSearchWorker& w, CBoard& board, CMoveLoop& L, bool allMoves) {
    CSearchStats& st = w.m_pSearchData->m_Stats;
    const CAlphaBetaArgs& a = *L.m_pArgs;
    const int side = board.m_nSide;
    const int ply = a.m_nPly;
    const int R = L.m_nRestPoint;
    // This flags that the parent's move was a pass with no score; a second such pass forces the
    // child to be a leaf.
    const bool lastPassHash =
        a.m_pLastSST != nullptr && a.m_pLastSST->IsPass() && a.m_pLastSST->m_nScore == kNoScore;
    const bool treeOn = TreeOn(w, a);
    if (!treeOn) L.m_pBestTree = nullptr;
    // The best score is reset only before the first move, so a loop resumed after the first move
    // keeps its result.
    if (L.m_nTried == 0) L.m_nBestScore = side == 0 ? INT_MIN : INT_MAX;

    for (;;) {
        CSST m;
        if (L.m_bFirstPending) {
            m = L.m_FirstSST;
            L.m_bFirstPending = false;
        } else {
            // With allMoves false, the loop stops once one move has been tried.
            if (!allMoves && L.m_nTried > 0) break;
            // A split point above was cut off: this share is dropped.
            if (w.m_pSearchData->m_bStop.load(std::memory_order_relaxed) != 0) return kScoreSplitStop;
            if (L.m_pSplit != nullptr) {
                // The shared window is reread before each move so that other threads' gains narrow
                // this share.
                L.m_nAlpha = L.m_pSplit->m_nAlpha.load(std::memory_order_relaxed);
                L.m_nBeta = L.m_pSplit->m_nBeta.load(std::memory_order_relaxed);
                if (L.m_nAlpha >= L.m_nBeta) break;
                if (L.m_pSplit->m_bThreat.load(std::memory_order_relaxed)) L.m_bThreat = true;
            }
            m = L.m_pGen->Next(&board);
        }
        if (!m.IsValid()) break;
        // The first tried move is never pruned, and only quiet moves can be.
        if (L.m_bShallowPrune && L.m_nTried > 0 && IsQuietMove(m) && PruneQuietMove(board, L, m)) continue;
        // A split share has no first move, so it never sets the reference cost.
        const bool firstMove = L.m_nTried == 0 && L.m_pSplit == nullptr;
        if (firstMove) L.m_nRefCost = m.m_nDeductPoint;
        ++L.m_nTried;

        const CUndoInfo undo = board.SaveUndo();
        board.Move(m);
        // The move has already been counted in m_nTried.
        if (board.Oute(board.m_nSide) != 0) {
            // The mover's own king is left attacked: a loss, not searched, never the best move.
            CountLeaf(st, ply + 1);
            board.Undo(undo, m);
            continue;
        }

        const int cost = m.m_nDeductPoint;
        // A child is on the PV only under a PV parent and only for a move with no score.
        const bool childPV = a.m_bPV && m.m_nScore == kNoScore;
        CAlphaBetaArgs c;
        c.m_pLastSST = &m;
        c.m_pLastLastSST = a.m_pLastSST;
        c.m_nRestPoint = R - cost;
        c.m_nExtPoint = L.m_nExtPoint;
        c.m_nPly = ply + 1;
        c.m_pKillers = L.m_pChildKillers;
        c.m_bQuiet = a.m_bQuiet;
        c.m_bForcedLeaf = m.IsPass() && m.m_nScore == kNoScore && lastPassHash;
        c.m_bEvasion = L.m_bInCheck;
        c.m_bInheritedThreat = L.m_bThreat;
        // The child sees a threat only when this node inherited one and is in check.
        c.m_bThreat = a.m_bInheritedThreat && L.m_bInCheck;
        c.m_bPV = childPV;
        c.m_bFirstRoot = a.m_bFirstRoot;
        if (treeOn) {
            c.m_pTree = w.m_pSearch->m_pTree->AddChild(
                a.m_pTree, GetString(m) + Format(" 指フェ:%2d MT:%d ", m.m_nGenPhase, L.m_nParticipants));
        }

        // The first move and nodes below one rest point get the full window; the others get a
        // zero-width window at side 0's alpha or side 1's beta.
        const bool fullWindow = firstMove || R < 1;
        if (fullWindow) {
            c.m_nAlpha = L.m_nAlpha;
            c.m_nBeta = L.m_nBeta;
        } else if (side == 0) {
            c.m_nAlpha = L.m_nAlpha;
            c.m_nBeta = L.m_nAlpha + 1;
        } else {
            c.m_nAlpha = L.m_nBeta - 1;
            c.m_nBeta = L.m_nBeta;
        }
        if (c.m_pTree != nullptr) {
            w.m_pSearch->m_pTree->Append(c.m_pTree,
                                         Format(" S:%d α:%d β:%d", c.m_nRestPoint, c.m_nAlpha, c.m_nBeta));
        }
        CAlphaBetaResult cr;
        int v = AlphaBeta(w, board, c, cr);
        if (IsAbortScore(v)) {
            board.Undo(undo, m);
            return v;
        }
        if (c.m_pTree != nullptr) w.m_pSearch->m_pTree->Append(c.m_pTree, Format(" S:%3d", v));

        // Search again with the full window and the full depth when the move looks better than
        // its shallow or narrow search could tell.
        int ref = L.m_nRefCost;
        // The reference cost is the first or best move's cost, capped at 15 for PV children.
        if (childPV && R >= 1) ref = std::min(ref, 15);
        const bool beats = side == 0 ? v > L.m_nAlpha : v < L.m_nBeta;
        const bool atFullCost = childPV ? (cost <= 15 && cost <= ref) : (cost - ref <= 5);
        // Example: R 100, first move cost 10, this move cost 30. It is searched at 70 with a
        // zero-width window; if it beats the bound, it is searched again at 90 with the full
        // window. A PV child costing over 15 is searched again even without beating the bound.
        if ((beats || (childPV && cost > 15 && R > 0)) && !(fullWindow && atFullCost)) {
            c.m_nAlpha = L.m_nAlpha;
            c.m_nBeta = L.m_nBeta;
            c.m_nRestPoint = R - ref;
            v = AlphaBeta(w, board, c, cr);
            if (IsAbortScore(v)) {
                board.Undo(undo, m);
                return v;
            }
            if (c.m_pTree != nullptr) w.m_pSearch->m_pTree->Append(c.m_pTree, Format(" 再[%3d]%3d", ref, v));
        }
        board.Undo(undo, m);

        // A pass that scores close to a mate reveals a threat, which goes to the generator and to
        // the split point.
        if (m.IsPass() && (side == 0 ? v < -(kScoreMatedBelow - 1) : v > kScoreMatedBelow - 1)) {
            L.m_bThreat = true;
            L.m_pGen->SetThreat();
            if (L.m_pSplit != nullptr) L.m_pSplit->m_bThreat.store(true, std::memory_order_relaxed);
        }
        // Plain mate scores from the child get this node's ply as their distance.
        if (v == kMate) {
            v = kMate - ply;
        } else if (v == -kMate) {
            v = ply - kMate;
        }

        // The comparison is strict, so among equal scores the earliest move stays best, and its
        // cost becomes the reference.
        if (side == 0 ? v > L.m_nBestScore : v < L.m_nBestScore) {
            L.m_nBestScore = v;
            L.m_BestSST = m;
            L.m_nRefCost = cost;
            L.m_pBestTree = c.m_pTree;
        }
        if (L.m_pSplit != nullptr) {
            L.m_pSplit->Narrow(L.m_nBestScore, L.m_nAlpha, L.m_nBeta);
        } else if (side == 0) {
            if (L.m_nBestScore > L.m_nAlpha) L.m_nAlpha = L.m_nBestScore;
        } else {
            if (L.m_nBestScore < L.m_nBeta) L.m_nBeta = L.m_nBestScore;
        }
        if (L.m_nAlpha >= L.m_nBeta) {
            if (c.m_pTree != nullptr) w.m_pSearch->m_pTree->Append(c.m_pTree, " CUT");
            if (L.m_pSplit != nullptr) w.m_pWorkers->StopSplit(*L.m_pSplit);
            // A cut returns the bound that was crossed (beta for side 0, alpha for side 1), not
            // the best score.
            return side == 0 ? L.m_nBeta : L.m_nAlpha;
        }
    }
    if (L.m_pBestTree != nullptr) w.m_pSearch->m_pTree->Append(L.m_pBestTree, " ★");
    // The window bound is returned, so a loop where no move improved it returns the bound it was
    // given.
    return side == 0 ? L.m_nAlpha : L.m_nBeta;
}

}  // namespace marovan
