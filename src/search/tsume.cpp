// AlphaBetaTsume, the node procedure of the mate search; the root's mate-threat test; the mate line
// read back from the mate tables.
#include "search/tsume.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "board/killermoves.h"
#include "board/mate1.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/positiontext.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

constexpr int kMate = kMateScore;

// Every leaf is counted. Leaf-depth statistics are gathered only in mate-solving mode.
void CountTsumeLeaf(CSearchWorker& w, int ply) {
    CSearchStats& st = w.m_pSearchData->m_Stats;
    ++st.m_nTsumeLeaves;
    if (w.m_pControl->m_bTsumeMode.load(std::memory_order_relaxed)) {
        st.m_nTsumeMaxLeafPly = std::max(st.m_nTsumeMaxLeafPly, ply);
        st.m_nTsumeLeafPlySum += static_cast<uint64_t>(ply);
    }
}

// Reads the clock at most once per 501 nodes; true when the search ran out of time.
bool TsumeTimeUp(CSearchWorker& w, CSearchStats& st) {
    CSearchControl& c = *w.m_pControl;
    // The counter must pass 500, so the clock is read on the 501st node. It is reset only when a
    // time limit is active.
    if (st.m_nTsumeNodesSinceClock <= 500) return false;
    const double searchLimit = c.ActiveTimeLimit();
    if (searchLimit <= 0) return false;
    st.m_nTsumeNodesSinceClock = 0;
    // The mate-solving root has no pondering allowance.
    const double limit = searchLimit + (c.m_bTsumeMode.load(std::memory_order_relaxed)
                                            ? 0.0
                                            : c.m_dPonderAllowance.load(std::memory_order_relaxed));
    if (c.CountedSeconds() <= limit) return false;
    // The shared timeout flag makes every other node of every thread return kScoreTimeOut at its
    // first check.
    c.m_bTimeOut.store(1, std::memory_order_relaxed);
    Output(Format("AlphaBetaTsumeでタイムアウト ThreadID : %d\r\n", w.m_nThreadID));
    return true;
}

// The same board came back on the mate path with hands no worse for the side to move: a loop.
bool RepeatsOnPath(const CSearchData& sd, const CBoard& b, int ply) {
    // Only even distances back are checked, since only there is the same side to move. A hit also
    // needs an equal hash and a CompareHands result of 0, or 1 for side 0 and -1 for side 1.
    for (int p = ply - 2; p >= 0; p -= 2) {
        const CPathEntry& e = sd.m_TsumePath[p];
        if (e.m_nSide != b.m_nSide || e.m_nHash != b.m_nHash) continue;
        const int cmp = CompareHands(b.m_nMochigomaPack, e.m_nMochigomaPack);
        if (cmp == 0 || (b.m_nSide == 0 ? cmp == 1 : cmp == -1)) return true;
    }
    return false;
}

// Appends the moves the generator still holds: after the moves tried, the node's list in its new order.
void AppendRemaining(const CSSTGen& gen, CSSTBase& list) {
    for (int i = 0; i < gen.Remaining(); ++i) {
        // Slots the generator cannot return as moves are skipped.
        if (const CSST* m = gen.RemainingMove(i)) list.Add(*m);
    }
}

// The node's list (the moves tried, then the rest) goes to the list store; the cell points at it
// when it fits.
void StoreNewList(const CSSTGen& gen, CSSTBase& tried, CCacheSST& store, CCacheTsumeCell& cell) {
    // The untried moves are appended to `tried` first. If the store cannot take the list, the cell
    // keeps no list reference.
    AppendRemaining(gen, tried);
    uint32_t start = kNoListStart;
    int count = 0;
    if (store.Append(tried, start, count)) {
        cell.m_nListStart = start;
        cell.m_nListCount = static_cast<uint8_t>(count);
    }
}

}  // namespace

// Attacker nodes fall on even plies and defender nodes on odd ones. A proven mate returns
// TsumeMateScore of the attacker, and 0 means no mate was proven within the budget. Abort scores
// are passed up unchanged and nothing is stored for them.
int AlphaBetaTsume(CSearchWorker& w, CBoard& board, const CSST* lastSST, int alpha, int beta, int budget,
                   int ply, CSSTKillerMoves& callerKillers, CSST& mateMove, void* tree) {
    CSearch& s = *w.m_pSearch;
    CSearchControl& ctl = *w.m_pControl;
    CSearchData& sd = *w.m_pSearchData;
    CSearchStats& st = sd.m_Stats;
    CSearchTables& t = s.m_Tables;
    mateMove = CSST::Invalid();

    // 1. Count, stop, clock.
    ++st.m_nTsumeNodes;
    ++st.m_nTsumeNodesSinceClock;
    // Every 4096th node adds 4096 to the shared live count, so the count moves in whole batches.
    if ((st.m_nTsumeNodes & 4095) == 0) ctl.m_nLiveNodes.fetch_add(4096, std::memory_order_relaxed);
    // The order of these tests sets which abort score the caller sees: a timeout first, then a
    // stop request, which also raises m_bAbort, then a split cut-off, then the rate-limited clock.
    if (ctl.m_bTimeOut.load(std::memory_order_relaxed) != 0) return kScoreTimeOut;
    if (ctl.m_bStopRequest.load(std::memory_order_relaxed) != 0) {
        ctl.m_bAbort.store(1, std::memory_order_relaxed);
        return kScoreStopped;
    }
    // A share of a split point that was cut off above.
    if (sd.m_bStop.load(std::memory_order_relaxed) != 0) return kScoreSplitStop;
    if (TsumeTimeUp(w, st)) return kScoreTimeOut;

    // 2. No budget left.
    if (budget < 1) {
        CountTsumeLeaf(w, ply);
        return 0;
    }

    // 3. Attacker or defender. A defender not in check was not checked: no mate this way.
    const int side = board.m_nSide;
    // The root (ply 0) is the attacker's move; TsumeThreatCheck calls it with the attacker to
    // move.
    const bool attacker = (ply & 1) == 0;
    const bool inCheck = board.InCheck();
    if (!attacker && !inCheck) {
        CountTsumeLeaf(w, ply);
        return 0;
    }
    const int attackerSide = attacker ? side : side ^ 1;
    const int mateScore = TsumeMateScore(attackerSide);
    const CCacheKey key = CCacheKey::Of(board);
    CCacheTsume& table = attacker ? t.m_CacheTsumeOute : t.m_CacheTsumeUke;
    const bool tableReady = table.IsReady();

    // 4. Mate in one.
    if (attacker && !inCheck) {
        CSST mate;
        // Tsume1 is tried only when the attacker is not in check. A hit is stored at the current
        // budget and given to the caller as a killer and as mateMove.
        if (Tsume1(board, side, mate) != 0) {
            CountTsumeLeaf(w, ply);
            if (tableReady) {
                CCacheTsumeCell cell;
                cell.Set(key.m_nHash, key.m_nMochigomaPack, mateScore, alpha, beta, side, kCacheTsumeOute,
                         budget, false, mate);
                table.Store(cell);
            }
            callerKillers.AddUniq(mate);
            mateMove = mate;
            return mateScore;
        }
    }

    // 5. Too deep.
    if (ply > kTsumeMaxPly) {
        CountTsumeLeaf(w, ply);
        return 0;
    }

    // 6. A position of the game: the attacker would only repeat it.
    if (attacker && t.m_CacheSennichite.IsReady()) {
        CCacheCell rep;
        if (t.m_CacheSennichite.Probe(key, rep)) {
            CountTsumeLeaf(w, ply);
            return 0;
        }
    }

    // 7. A loop on the mate path.
    if (RepeatsOnPath(sd, board, ply)) {
        CountTsumeLeaf(w, ply);
        return 0;
    }
    // The node is recorded after the loop test, so it is compared only with its ancestors. Only
    // plies inside the path array are recorded.
    if (ply < CSearchData::kPathSize) {
        sd.m_TsumePath[ply] = {board.m_nHash, board.m_nMochigomaPack, static_cast<uint8_t>(side),
                               uint8_t(inCheck)};
    }

    ISearchTree* view =
        ctl.m_bTsumeMode && ctl.m_bTreeOutput.load(std::memory_order_relaxed) != 0 ? s.m_pTree : nullptr;
    // Without tree output the tree is set to null, so every Append and AddChild below is skipped.
    if (view == nullptr) tree = nullptr;

    // 9. The table.
    const int alpha0 = alpha, beta0 = beta;
    CCacheTsumeCell cell;
    const CCacheCell* orderCell = nullptr;
    uint32_t listStart = kNoListStart;
    int listCount = 0;
    bool probedFlag5 = false;
    if (tableReady && table.ProbeDominant(key, cell)) {
        ++st.m_nTsumeHashHits;
        // A cell that holds ±kMate is final at any budget; its move, when it can be rebuilt, still
        // goes to the caller.
        if (cell.m_nScore == kMate || cell.m_nScore == -kMate) {
            CSST move;
            if (cell.ToMove(board, move) && move.IsValid()) {
                mateMove = move;
                callerKillers.AddUniq(move);
                if (tree != nullptr) view->Append(tree, " ,ハ:" + GetString(move));
            }
            return cell.m_nScore;
        }
        orderCell = &cell;
        // A cell searched with at least this budget may narrow the window by its bound. A cut
        // returns the stored score.
        if (cell.m_nDepth >= budget) {
            CSST move;
            if (!cell.ToMove(board, move)) {
                OutputStarredError("CSSTGen::AlphaBeta() で指し手生成エラー6********************** \r\n");
            } else {
                const int score = cell.m_nScore;
                const bool cut = NarrowByBound(cell.Bound(), score, alpha, beta);
                if (tree != nullptr) {
                    view->Append(tree, cell.Bound() == CacheBound::kUpper   ? " ,ハB"
                                       : cell.Bound() == CacheBound::kLower ? " ,ハA"
                                                                            : " ,ハ真");
                }
                if (cut) {
                    callerKillers.AddUniq(move);
                    if (score == mateScore) mateMove = move;
                    return score;
                }
            }
        }
        // A cell that did not settle the node still gives its stored move list. Its Flag5 is kept
        // so the list store is handled the same way at the end.
        if (cell.HasList()) {
            listStart = cell.m_nListStart;
            listCount = cell.m_nListCount;
            probedFlag5 = cell.Flag5();
            if (tree != nullptr) view->Append(tree, Format(" 指リ(%u,%d) ", listStart, listCount));
        }
    }

    // 10. The candidates: the stored list, or the evasions, or every check.
    CSSTList8 killers;
    callerKillers.CopyTo(killers);
    CSSTGenParam gp;
    gp.m_bInCheck = inCheck;
    gp.m_nPly = ply;
    gp.m_pLastSST = lastSST;
    gp.m_pCacheCell = orderCell;
    gp.m_eMode = attacker ? GenMode::kTsumeOute : GenMode::kTsumeUke;
    gp.m_nLevel = s.m_nLevel;
    // The move that last settled a sibling position is tried early here too.
    if (killers.Size() > 0) gp.m_pRefSST = &killers[0];
    if (listStart != kNoListStart) {
        gp.m_pCacheSST = &t.m_CacheSST;
        gp.m_nListStart = listStart;
        gp.m_nListCount = listCount;
    }
    CSSTGen gen(board, gp);

    // Raw storage: a node does not pay for initialising 600 records it may never use.
    alignas(CSST) unsigned char triedStorage[kTsumeTriedMax * sizeof(CSST)];
    CSSTBase tried(reinterpret_cast<CSST*>(triedStorage), kTsumeTriedMax);

    // 11. The defender's options against the budget.
    int childBudget = budget;
    if (!attacker) {
        // The defender's options come from the stored list when there is one; otherwise the
        // generator counts them.
        const int evasions = listStart != kNoListStart ? listCount : gen.EvasionCount();
        // No evasion means the defender is mated. More evasions than the budget means the node is
        // not searched and counts as no mate.
        if (evasions == 0 || evasions > budget) {
            CountTsumeLeaf(w, ply);
            const int result = evasions == 0 ? mateScore : 0;
            if (tableReady) {
                CCacheTsumeCell leaf;
                leaf.Set(key.m_nHash, key.m_nMochigomaPack, result, alpha0, beta0, side, kCacheTsumeUke,
                         budget, evasions == 0, CSST::Invalid());
                if (listStart != kNoListStart) {
                    leaf.m_nListStart = listStart;
                    leaf.m_nListCount = static_cast<uint8_t>(listCount);
                    if (probedFlag5) leaf.m_nFlags |= kCacheFlag5;
                } else if (evasions > 0 && t.m_CacheSST.IsReady()) {
                    StoreNewList(gen, tried, t.m_CacheSST, leaf);
                }
                table.Store(leaf);
            }
            if (tree != nullptr) view->Append(tree, " 末端");
            return result;
        }
        // Each evasion beyond the first costs one unit of budget. Worked example: a budget of 5
        // with 3 evasions gives children a budget of 5 + 1 - 3 = 3.
        childBudget = budget + 1 - evasions;
    }

    // 12. The move loop.
    CSSTKillerMoves childKillers;
    // Side 0 maximises and side 1 minimises. best starts at the extreme so that the first move
    // always replaces it.
    int best = side == 0 ? INT_MIN : INT_MAX;
    CSST bestSST;
    int result = 0;
    bool cut = false;
    int handed = 0;
    for (;;) {
        const CSST m = gen.Next(&board);
        if (!m.IsValid()) break;
        ++handed;
        tried.Add(m);
        void* child = tree != nullptr
                          ? view->AddChild(tree, std::string(static_cast<size_t>(ply), ' ') + GetString(m))
                          : nullptr;
        const CUndoInfo undo = board.SaveUndo();
        board.Move(m);
        int v;
        bool legal = true;
        // When Oute reports nonzero for the side now to move, the move is treated as illegal. It
        // scores as the worst result for the mover and is never kept as bestSST.
        if (board.Oute(board.m_nSide) != 0) {
            legal = false;
            v = side == 0 ? -kMate : kMate;
        } else {
            CSST childMate;
            v = AlphaBetaTsume(w, board, &m, alpha, beta, childBudget, ply + 1, childKillers, childMate,
                               child);
        }
        board.Undo(undo, m);
        // An abort score returns at once, after the board is restored and before anything is
        // stored.
        if (IsAbortScore(v)) return v;
        if (child != nullptr) view->Append(child, Format(" ,%3d", v));
        if (side == 0) {
            if (v > best) {
                best = v;
                if (legal) bestSST = m;
            }
            if (best > alpha) alpha = best;
        } else {
            if (v < best) {
                best = v;
                if (legal) bestSST = m;
            }
            if (best < beta) beta = best;
        }
        if (alpha >= beta) {
            if (child != nullptr) view->Append(child, " CUT");
            // The result is fail-hard: a cut returns the bound that was crossed, and a loop
            // without a cut returns the narrowed bound.
            result = side == 0 ? beta : alpha;
            cut = true;
            break;
        }
    }
    if (!cut) result = side == 0 ? alpha : beta;

    // 13. No check at all: no mate whatever the budget.
    if (attacker && handed == 0) {
        CountTsumeLeaf(w, ply);
        if (tableReady) {
            CCacheTsumeCell leaf;
            leaf.Set(key.m_nHash, key.m_nMochigomaPack, 0, alpha0, beta0, side, kCacheTsumeOute,
                     kTsumeNoCheckDepth, true, CSST::Invalid());
            table.Store(leaf);
        }
        if (tree != nullptr) view->Append(tree, " 末端");
        return 0;
    }

    // 14. Store, with the list in the order it was tried.
    if (tableReady) {
        CCacheTsumeCell nc;
        nc.Set(key.m_nHash, key.m_nMochigomaPack, result, alpha0, beta0, side,
               attacker ? kCacheTsumeOute : kCacheTsumeUke, budget, true, bestSST);
        // A list probed without Flag5 is rewritten in the order tried only when the generator
        // reached its last phase; otherwise Flag5 is cleared in the new cell. A new list is stored
        // only when the generator reached its last phase.
        if (listStart != kNoListStart) {
            nc.m_nListStart = listStart;
            nc.m_nListCount = static_cast<uint8_t>(listCount);
            if (!probedFlag5) {
                if (gen.IsLastPhase()) {
                    AppendRemaining(gen, tried);
                    t.m_CacheSST.Rewrite(tried, listStart, listCount);
                } else {
                    nc.m_nFlags &= static_cast<uint8_t>(~kCacheFlag5);
                }
            }
        } else if (gen.IsLastPhase() && t.m_CacheSST.IsReady()) {
            StoreNewList(gen, tried, t.m_CacheSST, nc);
        }
        table.Store(nc);
    }

    // 15. The caller learns the best move.
    if (bestSST.IsValid()) {
        callerKillers.AddUniq(bestSST);
        // mateMove is set only when the result is a proven mate; any valid best move still becomes
        // a killer.
        if (result == mateScore) mateMove = bestSST;
        if (tree != nullptr) view->Append(tree, " ,★" + GetString(bestSST));
    }
    return result;
}

// The side to move passes, and the opponent then searches for a mate from ply 0 with the
// opponent's own window. The line is filled only for a proven mate with a valid first move. It is
// read before the pass is undone, because it starts from the position after the pass.
int TsumeThreatCheck(CSearchWorker& w, CBoard& board, int budget, CSSTBase* line) {
    const int opp = board.m_nSide ^ 1;
    const CSST pass = CSST::Pass(board.m_nSide);
    const CUndoInfo undo = board.SaveUndo();
    board.Move(pass);
    CSSTKillerMoves killers;
    CSST mate;
    const int r = AlphaBetaTsume(w, board, &pass, TsumeAlpha(opp), TsumeBeta(opp), budget, 0, killers, mate);
    if (line != nullptr) {
        line->Clear();
        if (r == TsumeMateScore(opp) && mate.IsValid()) GetTsumeLine(*w.m_pSearch, board, mate, *line);
    }
    board.Undo(undo, pass);
    return r;
}

// Follows the mate tables from `first`, taking at each position only a cell that holds the
// attacker's mate score. The board is restored move by move in reverse before returning.
void GetTsumeLine(CSearch& search, CBoard& board, const CSST& first, CSSTBase& line) {
    line.Clear();
    if (!first.IsValid()) return;
    CSearchTables& t = search.m_Tables;
    const int attacker = first.m_nSrcOwner;
    line.Add(first);
    int made = 0;
    CUndoInfo undo[601];
    CSST moves[601];
    std::vector<CCacheKey> seen;
    seen.push_back(CCacheKey::Of(board));
    while (made < line.Capacity() && made < 600) {
        const CSST m = line[made];
        undo[made] = board.SaveUndo();
        moves[made] = m;
        // A move for which Move returns nonzero is kept in the line and ends it.
        if (board.Move(m) != 0) {
            ++made;
            break;
        }
        ++made;
        const CCacheKey key = CCacheKey::Of(board);
        // A position seen before ends the line, so a table loop cannot make the walk cycle.
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) break;
        seen.push_back(key);
        CCacheTsume& table = board.m_nSide == attacker ? t.m_CacheTsumeOute : t.m_CacheTsumeUke;
        CCacheTsumeCell cell;
        // Only proven cells: an unproven one may point off the mating tree.
        if (!table.IsReady() || !table.ProbeDominant(key, cell) || cell.m_nScore != TsumeMateScore(attacker))
            break;
        CSST next;
        if (!cell.ToMove(board, next) || !next.IsOrdinary()) break;
        line.Add(next);
        // Add leaves the size unchanged when the list is full, which ends the walk.
        if (line.Size() <= made) break;  // the list is full
    }
    // Every move played, including the one that ended the walk, is undone in reverse order.
    while (made > 0) {
        --made;
        board.Undo(undo[made], moves[made]);
    }
}

}  // namespace marovan
