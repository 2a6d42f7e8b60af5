// CSSTGen: construction, the cut threshold, the common phase processing and the phases of the
// normal search.
#include "board/movegen.h"

#include <algorithm>
#include <cmath>

#include "board/cachecell.h"
#include "board/cachesst.h"
#include "board/killermoves.h"
#include "board/material.h"
#include "board/movegen_util.h"
#include "board/orderingscore.h"
#include "platform/output.h"
#include "platform/spinlock.h"

namespace marovan {

namespace {

// Filters the last-move pointers that the recapture, follow-up and escape phases and
// HashDeductPoint read: a null pointer or a record that IsOrdinary rejects gives false, so the
// caller uses no source or landing square from it.
bool IsRealMove(const CSST* m) { return m != nullptr && m->IsOrdinary(); }

// On-board value by promotion and kind from kBoardValue; for example kBoardValue[1][1] gives 66.
int PieceValue(const CKoma& k) { return kBoardValue[k.m_bNari][k.m_nKind]; }

// The cut threshold of a normal node that is not in check.
int NormalCutScore(const CSSTGenParam& p, int progress) {
    // m is the remaining depth discounted by spent extensions: R=40, E=10 gives m=28, and
    // o=10-2.5*28=-60.
    const double m = p.m_nRestPoint - 1.2 * p.m_nExtPoint;
    const double o = 10 - 2.5 * m;
    const int ply = p.m_nPly;
    int cut = CSSTGen::kNoCut;
    // Without a threat each node type has its own depth and ply gate. For example, a plain node
    // with m=28 at ply 4 gets u=30-1.8*28=-20.4, so cut=-20.
    if (!p.m_bThreat) {
        if (p.m_bPV) {
            const double u = 10 - 5 * m;
            if (m < 45 && ply >= 8) {
                // PV thresholds ease with ply: with m=10, u=-40, so ply 8 gives -80, ply 9 gives
                // -60, plies 10 and 11 give -50, and deeper plies give -40.
                cut = static_cast<int>(ply == 8 ? u - 40 : ply == 9 ? u - 20 : ply <= 11 ? u - 10 : u);
            }
        } else if (p.m_bFirstRootMove) {
            const int oi = static_cast<int>(o);
            if (m < 75 && ply >= 3) cut = ply == 3 ? oi - 20 : oi;
        } else {
            const int u = static_cast<int>(30 - 1.8 * m);
            if (m < 90 && ply >= 2) cut = ply == 2 ? u - 20 : u;
        }
    } else if (!p.m_bPV && !p.m_bFirstRootMove && ply >= 3 && m < 75) {
        // Under a threat only non-PV nodes that are not the first root move, at ply 3 or more with
        // m below 75, get a threshold, namely o.
        cut = static_cast<int>(o);
    }
    // kNoCut is returned before the adjustment so that the progress shift and the cap below cannot
    // turn 'no threshold' into a real one.
    if (cut == CSSTGen::kNoCut) return cut;
    // Early in the game cut more, late less.
    cut += std::min(progress, 180) * 40 / 180 - 40;
    // The part above 40 is squeezed to a fifth: 60 becomes 40+round(4)=44. With the progress term,
    // progress 90 moves the earlier -20 to -40, which this step and the cap leave as it is.
    if (cut > 40) cut = 40 + static_cast<int>(std::lround((cut - 40) * 0.2));
    return std::min(cut, 80);
}

}  // namespace

// All per-node state is fixed here. m_nPhase keeps its default of -1 in normal mode, so the first
// advance in NextForNormal reaches phase 0, the hash move.
CSSTGen::CSSTGen(CBoard& board, const CSSTGenParam& param) : m_Param(param) {
    m_nSide = board.m_nSide;
    m_nExtPoint = param.m_nExtPoint;
    // Floored at 1 because ExtPlies divides by it.
    m_nExtUnit = param.m_nExtUnit > 0 ? param.m_nExtUnit : 1;
    m_bThreat = param.m_bThreat;
    if (m_Param.m_nHistoryCount <= 0) m_Param.m_nHistoryCount = 1;
    m_Analysis.Reset();
    m_Analysis.m_bThreat = param.m_bThreat;
    m_Analysis.m_bInheritedThreat = param.m_bInheritedThreat;
    // The killers are copied into m_Killers here, so the killer phase reads the table as it was
    // when the node began.
    if (param.m_pKillers != nullptr) param.m_pKillers->CopyTo(m_Killers);
    // Only a normal node out of check gets a threshold; evasion and mate-search generators keep
    // kNoCut.
    if (param.m_eMode == GenMode::kNormal && !param.m_bInCheck) {
        m_nCutScore = NormalCutScore(param, board.m_nProgress);
    }
    // A stored list needs both the store and a start; the same test picks NextForSSTList in Next
    // and decides IsLastPhase.
    const bool stored = param.m_pCacheSST != nullptr && param.m_nListStart != kNoListStart;
    if (param.m_eMode == GenMode::kTsumeOute) {
        m_nPhase = 1;  // the first advance goes to the single phase 2
    } else if (param.m_eMode == GenMode::kTsumeUke && !stored) {
        // The mate search counts the evasions before it draws any.
        GenEvasions(board, m_List, param.m_nPly >= 6);
        // Evasions are generated eagerly here (selective from ply 6) so that EvasionCount is known
        // before the first Next.
        m_nEvasionCount = m_List.m_nSize;
        m_bGenerated = true;
        m_nPhase = 0;
        // A negative index makes TakeListed hand nothing out until a later phase resets it, even
        // though the list is already full.
        m_nIndex = -2;
    }
}

// Every call is counted, including a failed one, and SelectiveMin reads that count. Dispatch is by
// mode first, then a stored list, then check, then the normal phases.
CSST CSSTGen::Next(CBoard* board) {
    CSpinGuard guard(m_nLock);
    ++m_nCount;
    if (board == nullptr) {
        OutputError("CSSTGen::NextForNormal() pBoard:NULL <0> \r\n");
        return CSST::Invalid();
    }
    switch (m_Param.m_eMode) {
        case GenMode::kTsumeUke:
            return NextForTsumeUke(*board);
        case GenMode::kTsumeOute:
            return NextForTsumeOute(*board);
        case GenMode::kNormal:
            break;
    }
    // A stored list takes precedence over the in-check generator.
    if (m_Param.m_pCacheSST != nullptr && m_Param.m_nListStart != kNoListStart) return NextForSSTList(*board);
    if (m_Param.m_bInCheck) return NextForEvasion(*board);
    return NextForNormal(*board);
}

// This must follow the same order of tests as Next, or the search would judge the wrong
// generator's phase.
bool CSSTGen::IsLastPhase() const {
    switch (m_Param.m_eMode) {
        case GenMode::kTsumeUke:
            return m_nPhase >= 1;
        case GenMode::kTsumeOute:
            return m_nPhase >= 2;
        case GenMode::kNormal:
            break;
    }
    if (m_Param.m_pCacheSST != nullptr && m_Param.m_nListStart != kNoListStart) return m_nPhase >= 1;
    if (m_Param.m_bInCheck) return m_nPhase >= kLastEvasionPhase;
    return m_nPhase >= kLastNormalPhase;
}

// The 20-point drop is applied once per node, however often a pass shows a threat.
void CSSTGen::SetThreat() {
    CSpinGuard guard(m_nLock);
    m_bThreat = true;
    m_Analysis.m_bThreat = 1;
    if (!m_bThreatCutDone) {
        m_nCutScore -= 20;
        m_bThreatCutDone = true;
    }
}

void CSSTGen::SetThreatSST(const CSST& move) {
    CSpinGuard guard(m_nLock);
    m_ThreatSST = move;
}

void CSSTGen::SetPassScore(int score) {
    CSpinGuard guard(m_nLock);
    m_nPassScore = score;
}

bool CSSTGen::TakeListed(CSST& out, int phaseCode, const char* errorText) {
    // Indexes beyond the size are reported and clamped so that later calls see a used-up list;
    // when the index equals the size the list is simply used up.
    if (m_nIndex < 0) return false;  // a list made at construction waits for its phase
    if (m_nIndex > m_List.m_nSize) {
        OutputError(errorText);
        m_nIndex = m_List.m_nSize;
        return false;
    }
    if (m_nIndex == m_List.m_nSize) return false;
    out = m_List[m_nIndex++];
    // The phase code stamps the move so the logs can tell which phase produced it.
    out.m_nGenPhase = static_cast<uint8_t>(phaseCode);
    return true;
}

// --- common phase processing ------------------------------------------------------------------

void CSSTGen::DropHandedOut() {
    // Compacts the list in place, keeping order, and drops every move that m_Uniq marks as already
    // handed out by an earlier phase.
    int n = 0;
    for (int i = 0; i < m_List.m_nSize; ++i) {
        if (!m_Uniq.isSet(m_List[i])) m_List[n++] = m_List[i];
    }
    m_List.m_nSize = n;
}

void CSSTGen::MarkAndDedupe() {
    int n = 0;
    for (int i = 0; i < m_List.m_nSize; ++i) {
        // Set is true only for a move not yet marked, so this both marks the survivors and drops
        // moves another phase already gave out.
        if (m_Uniq.Set(m_List[i])) m_List[n++] = m_List[i];
    }
    m_List.m_nSize = n;
}

void CSSTGen::ScoreList(CBoard& board) {
    COrderingInput in;
    in.m_pLastSST = m_Param.m_pLastSST;
    // The threat move is offered to the scorer only once SetThreatSST has stored a valid one.
    in.m_pThreatSST = m_ThreatSST.IsValid() ? &m_ThreatSST : nullptr;
    in.m_pForm = m_Param.m_pForm[m_nSide];
    in.m_pAnalysis = &m_Analysis;
    in.m_pHistory = m_Param.m_pHistory;
    in.m_nHistoryCount = m_Param.m_nHistoryCount;
    in.m_nPly = m_Param.m_nPly;
    // Each move is scored against the same input; the form of the side to move is used.
    for (CSST& m : m_List) SetOrderingScore(m, board, in);
}

void CSSTGen::KeepChecks(CBoard& board) {
    int n = 0;
    // IsOute does not count a mating pawn drop as a check, so such a drop is dropped here too.
    for (int i = 0; i < m_List.m_nSize; ++i) {
        if (IsOute(board, m_List[i])) m_List[n++] = m_List[i];
    }
    m_List.m_nSize = n;
}

void CSSTGen::FinishPhase(CBoard& board, int minCount, bool belowRule) {
    // The order matters: handed-out moves go first, then scoring, the optional empty-out rule,
    // in-phase deduplication, sort and cut, and only then marking. Moves removed by the cut stay
    // unmarked and may come back in a later phase.
    DropHandedOut();
    if (m_List.m_nSize == 0) return;
    ScoreList(board);
    if (belowRule) {
        int best = -32768;
        for (const CSST& m : m_List) best = std::max<int>(best, m.m_nScore);
        // With a threshold of -20, a best score of -30 empties the phase, while -10 keeps it; a
        // kNoCut threshold never triggers.
        if (best < m_nCutScore && best < 0) {
            m_List.Clear();
            return;
        }
    }
    // A phase may list a move twice (two targets, two lines); the first copy stays.
    int n = 0;
    // A local set removes duplicates inside the phase without marking them as handed out in
    // m_Uniq.
    CSSTUniq seen;
    for (int i = 0; i < m_List.m_nSize; ++i) {
        if (seen.Set(m_List[i])) m_List[n++] = m_List[i];
    }
    m_List.m_nSize = n;
    m_List.SortAndCut(m_nCutScore, minCount);
    MarkAndDedupe();
    // Every survivor gets the default depth cost of 55; the recapture and killer phases change
    // some of these afterwards.
    m_List.SetDeductPoints(55);
}

void CSSTGen::EnsureAnalysis(CBoard& board) {
    // Computed at most once per node, with the opponent's form. The threat-target phase reads only
    // what an earlier phase computed.
    if (!m_Analysis.m_bComputed)
        MakeNodeAnalysis(m_Analysis, board, m_Param.m_pForm[m_nSide ^ 1], m_Param.m_pKnowledge);
}

int CSSTGen::SelectiveMin() const {
    // A minimum list length that shrinks as moves are handed out: R=100 after 2 moves gives
    // (20-2)*0.5=9, and R=40 after 3 moves gives 2.5, raised to 2.
    const int n = static_cast<int>((0.2 * m_Param.m_nRestPoint - m_nCount) * 0.5);
    return std::max(2, n);
}

// --- the hash move --------------------------------------------------------------------------------

int CSSTGen::HashDeductPoint(CBoard& board, const CSST& m) const {
    const CSST* last = m_Param.m_pLastSST;
    // A safe recapture takes the piece that just moved, on its landing square, where the opponent
    // has no attack afterwards.
    const bool safeRecapture = IsRealMove(last) && m.IsOrdinary() && m.m_nGetIndex == last->m_nSrcIndex &&
                               m.m_nAfterPos == last->m_nAfterPos &&
                               board.m_pKiki[m_nSide ^ 1][m.m_nAfterPos] == 0;
    int d;
    if (m_Param.m_bInCheck) {
        d = safeRecapture ? 7 : 11;
    } else if (IsOute(board, m)) {
        d = m_bThreat ? 9 : 11;
    } else {
        d = safeRecapture || m_bThreat ? 13 : 15;
    }
    const int ply = m_Param.m_nPly;
    if (m_Param.m_bPV) {
        static constexpr int kPV[7] = {10, 10, 6, 5, 4, 3, 2};
        // A PV node subtracts more at shallow plies: a quiet hash move with no threat at ply 2
        // costs 15-6=9, and ply 7 or deeper subtracts 1.
        d -= ply >= 7 ? 1 : kPV[std::max(ply, 0)];
    } else if (ply >= 0 && ply <= 2) {
        static constexpr int kOff[3] = {2, 2, 1};
        d -= kOff[ply];
    }
    d = std::max(d, 0);
    // At levels 1 to 3 without a fixed root move every hash move costs 15, overriding all of the
    // above.
    if (m_Param.m_nLevel >= 1 && m_Param.m_nLevel <= 3 && !m_Param.m_bFixedRootMove) d = 15;
    return d;
}

void CSSTGen::GenCache(CBoard& board, bool tsumeCell) {
    const CCacheCell* cell = m_Param.m_pCacheCell;
    if (cell == nullptr || !cell->IsValid()) return;
    CSST m;
    if (!cell->ToMove(board, m)) {
        // The defence table matches boards with other hands on purpose; that is no error.
        if (tsumeCell && cell->m_nMode == kCacheTsumeUke && board.m_nMochigomaPack != cell->m_nMochigomaPack)
            return;
        OutputStarredError(tsumeCell
                               ? "CSSTGen::GenCacheTsume() で指し手生成エラー ************************ \r\n"
                               : "CSSTGen::GenCache() で指し手生成エラー ************************ \r\n");
        return;
    }
    if (!m.IsValid()) return;
    // A stored pass is not replayed in a PV node or from a mate-search cell.
    if (m.IsPass() && (m_Param.m_bPV || tsumeCell)) return;
    if (m.IsOrdinary() && (!IsValidInPosition(board, m) || IsUchifuzume(board, m))) return;
    m.m_nScore = kNoScore;
    m.m_nDeductPoint = static_cast<uint8_t>(HashDeductPoint(board, m));
    // Marked at once, so the killer and later phases skip the hash move.
    m_Uniq.Set(m);
    m_List.Add(m);
    m_CacheSST = m;
}

// --- the phases of the normal search --------------------------------------------------------------

CSST CSSTGen::NextForNormal(CBoard& board) {
    // Phase numbers advance one at a time, including unused ones that GenPhase ignores, and the
    // loop only returns once some phase yields a move or all phases are done.
    for (;;) {
        CSST m;
        if (TakeListed(m, m_nPhase, "CSSTGen::NextForNormal()  想定外のERROR\r\n")) return m;
        if (m_nPhase >= kLastNormalPhase) {
            // Parking past the last phase keeps IsLastPhase true, and every later call again
            // returns the invalid record.
            m_nPhase = kLastNormalPhase + 1;
            return CSST::Invalid();
        }
        ++m_nPhase;
        m_List.Clear();
        m_nIndex = 0;
        GenPhase(board, m_nPhase);
    }
}

void CSSTGen::GenPhase(CBoard& board, int phase) {
    const int me = m_nSide, opp = me ^ 1;
    const double ext = ExtPlies();
    const bool pv = m_Param.m_bPV;
    const MovePhase named = static_cast<MovePhase>(phase);
    switch (named) {
        case MovePhase::kHashMove:
            GenCache(board, false);
            break;
        case MovePhase::kKillers:
            GenKillers(board);
            break;
        case MovePhase::kBestCapture:
            GenToruMaxKoma(&board);
            FinishPhase(board, 1, false);
            break;
        case MovePhase::kRecapture: {
            const CSST* last = m_Param.m_pLastSST;
            // A recapture needs the side to attack the landing square of the opponent's last move.
            if (!IsRealMove(last) || board.m_pKiki[me][last->m_nAfterPos] == 0) break;
            GenMovesTo(board, last->m_nAfterPos, m_List);
            FinishPhase(board, 1, false);
            // The best recapture, when it scores above 0, costs only 15 depth points instead of
            // 55.
            if (m_List.m_nSize > 0 && m_List[0].m_nScore > 0) m_List[0].m_nDeductPoint = 15;
            break;
        }
        case MovePhase::kPass:
            if (!m_Param.m_bPassAllowed || m_bThreat || pv) break;
            m_List.Add(CSST::Pass(me));
            FinishPhase(board, 0, false);
            break;
        case MovePhase::kCounterMove:
        case MovePhase::kCounterMove2:
            // Counter-move phases 5 and 6 read slots 0 and 1 of the packed counter-moves.
            GenCounterMove(board, phase - static_cast<int>(MovePhase::kCounterMove));
            break;
        case MovePhase::kChecks: {
            GenCheckCandidates(board, m_List, true);
            // The candidates include non-checks, so the candidates are narrowed to real checks
            // before scoring.
            KeepChecks(board);
            FinishPhase(board, 0, false);
            break;
        }
        case MovePhase::kCheckDrops:
            GenCheckDrops(board, m_List, false);
            FinishPhase(board, 0, false);
            break;
        case MovePhase::kThreatAnswers:
            GenThreatAnswers(board);
            FinishPhase(board, 1, true);
            break;
        case MovePhase::kFollowUpCaptures:
            GenFollowUpCaptures(board);
            FinishPhase(board, 0, false);
            break;
        case MovePhase::kCaptures: {
            // At ext 1.0 outside the PV both hold: the analysis is computed and defended captures
            // need a cheaper attacker.
            if (ext < 1.5 || pv) EnsureAnalysis(board);
            const bool selective = ext >= 0.5 && !pv;
            GenCaptures(board, selective);
            FinishPhase(board, 1, selective);
            break;
        }
        case MovePhase::kPromotions:
            GenPromotions(board, m_List, ext >= 1.8 && !pv);
            FinishPhase(board, 0, false);
            break;
        case MovePhase::kDiscoveredChecks: {
            if (ext > 3 && !pv) break;
            GenDiscoveredCheckCandidates(board, m_List);
            KeepChecks(board);
            FinishPhase(board, 0, false);
            break;
        }
        case MovePhase::kEscapes:
            if (ext > 2.6 && !pv) break;
            GenEscapes(board);
            FinishPhase(board, 1, true);
            break;
        case MovePhase::kFormMoves:
            if (ext > 1 || board.m_nProgress > 179) break;
            GenPositionTableMoves(board, m_Param.m_pForm[me], m_List);
            FinishPhase(board, 0, false);
            break;
        case MovePhase::kDefensiveDrops:
            if (!m_bThreat) break;
            GenDefensiveDrops(board);
            FinishPhase(board, 0, false);
            break;
        case MovePhase::kThreatTargetMoves:
            if (ext > 2.6 && !pv) break;
            // This phase does not compute the analysis itself: if the capture phase skipped it
            // (ext of 1.5 or more outside the PV), nothing is generated here.
            if (!m_Analysis.m_bComputed || m_Analysis.m_nThreatTarget < 0) break;
            GenPieceMoves(board, m_Analysis.m_nThreatTarget, m_List, false);
            FinishPhase(board, 1, false);
            break;
        case MovePhase::kKingMoves: {
            const int ksq = KingSquare(board, me);
            // King moves are considered only under a threat and only when the opponent attacks
            // some square next to the king.
            if (!m_bThreat || ksq < 0) break;
            bool attacked = false;
            for (int d = 0; d < 8; ++d) {
                const int t = ksq + kDirOffset[d];
                if (board.m_Board[t] != kOffBoard && board.m_pKiki[opp][t] != 0) attacked = true;
            }
            if (!attacked) break;
            // The king square's m_Board entry is passed as the piece id that GenPieceMoves
            // expects.
            GenPieceMoves(board, board.m_Board[ksq], m_List, false);
            FinishPhase(board, 0, false);
            break;
        }
        case MovePhase::kBoardMoves:
        case MovePhase::kDrops: {
            const double threatLimit = named == MovePhase::kBoardMoves ? 2.5 : 3;
            // For example, a non-PV node at ply 5 with ext 2.3 is closed, but under a threat it
            // opens board moves (limit 2.5) and drops (limit 3).
            const bool open = ext <= 2 || m_Param.m_nPly < 2 || pv || m_Param.m_bFirstRootMove ||
                              (m_bThreat && ext <= threatLimit);
            if (!open) break;
            EnsureAnalysis(board);
            if (named == MovePhase::kBoardMoves) {
                GenAllBoardMoves(board, m_List);
            } else {
                // Drops are restricted to the selective squares except in the PV, on the first
                // root move, or when no extension points are spent.
                const bool selective = !(pv || m_Param.m_bFirstRootMove || m_Param.m_nExtPoint == 0);
                GenAllDrops(board, m_List, selective, false);
            }
            FinishPhase(board, SelectiveMin(), false);
            break;
        }
        default:
            break;  // phases without moves
    }
}

void CSSTGen::GenKillers(CBoard& board) {
    // The first killer that survives gets a depth cost of 25, later ones 55; all of them get a
    // fixed score of 120 and no sort.
    bool first = true;
    for (const CSST& k : m_Killers) {
        if (!k.IsOrdinary()) continue;
        CSST m = k;
        if (!IsValidInPosition(board, m) || IsUchifuzume(board, m)) continue;
        // A record rebuilt from the board: the search's annotations of the stored one do not carry over.
        m = m.IsDrop() ? MakeDropMove(board, m.m_nSrcKind, m.m_nAfterPos)
                       : MakeBoardMove(board, m.m_nSrcPos, m.m_nAfterPos, m.m_bAfterNari != 0);
        // Set fails for the hash move, already marked, and for a killer listed twice.
        if (!m_Uniq.Set(m)) continue;  // the hash move, or a killer listed twice
        m.m_nScore = 120;
        m.m_nDeductPoint = first ? 25 : 55;
        first = false;
        m_List.Add(m);
    }
}

void CSSTGen::GenCounterMove(CBoard& board, int which) {
    const uint32_t packed = m_Param.m_nCounterMove[which];
    // 0 means no counter-move. Unlike FinishPhase, there is no sort and no cut here.
    if (packed == 0) return;
    CSST m;
    if (!CCacheSSTCell::FromPacked(packed).Unpack(board, m, false) || !m.IsOrdinary()) return;
    if (!IsValidInPosition(board, m) || IsUchifuzume(board, m)) return;
    m_List.Add(m);
    DropHandedOut();
    if (m_List.m_nSize == 0) return;
    ScoreList(board);
    MarkAndDedupe();
    m_List.SetDeductPoints(55);
}

void CSSTGen::GenToruMaxKoma(CBoard* board) {
    if (board == nullptr) {
        OutputError("CSSTGen::GenToruMaxKoma() pBoard:NULL \r\n");
        return;
    }
    const CBoard& b = *board;
    const int me = m_nSide, opp = me ^ 1;
    // Picks one target: an enemy non-king that the side attacks and the opponent does not defend.
    // Ties keep the lower id because of the strict comparison.
    int best = -1, bestValue = -1;
    for (int id = 0; id < b.m_nKomaNum; ++id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_nOwner != opp || !k.OnBoard() || k.m_nKind == kKing) continue;
        if (b.m_pKiki[me][k.m_nPos] == 0 || b.m_pKiki[opp][k.m_nPos] != 0) continue;
        // The board value plus the unpromoted value of the kind. For example, kind 1 promoted
        // scores 66+46=112 and unpromoted 46+46=92.
        const int v = PieceValue(k) + kBoardValue[0][k.m_nKind];
        if (v > bestValue) {
            bestValue = v;
            best = id;
        }
    }
    if (best >= 0) GenMovesTo(b, b.m_Koma[best].m_nPos, m_List);
}

void CSSTGen::GenThreatAnswers(CBoard& board) {
    const CSST& t = m_ThreatSST;
    if (!t.IsOrdinary() || !IsBoardSquare(t.m_nAfterPos)) return;
    const int me = m_nSide, opp = me ^ 1;
    const int dest = t.m_nAfterPos;
    const bool empty = board.m_Board[dest] == kEmpty;
    // An empty drop target is blocked by a drop when the side attacks it at least as often; a
    // board move there needs strictly more attackers.
    if (t.IsDrop() && empty && board.m_pKiki[me][dest] >= board.m_pKiki[opp][dest])
        GenDropsOn(board, dest, m_List);
    if (empty && board.m_pKiki[me][dest] > board.m_pKiki[opp][dest]) GenMovesTo(board, dest, m_List);
    // The threatening piece is attacked on its origin square when the opponent does not defend it.
    if (!t.IsDrop() && IsBoardSquare(t.m_nSrcPos) && board.m_pKiki[opp][t.m_nSrcPos] == 0) {
        GenMovesTo(board, t.m_nSrcPos, m_List);
    }
    // When the threat lands on the side's own piece, that piece's moves are offered.
    if (!empty && CodeOwner(board.m_BoardInfo[dest]) == me)
        GenPieceMoves(board, board.m_Board[dest], m_List, false);
}

void CSSTGen::GenFollowUpCaptures(CBoard& board) {
    // The move two plies back was the side's own move. Captures by the same piece are kept when
    // the target is undefended or worth more than the capturer, and king captures are excluded.
    const CSST* before = m_Param.m_pLastLastSST;
    if (!IsRealMove(before)) return;
    const int me = m_nSide, opp = me ^ 1;
    const int id = before->m_nSrcIndex;
    const CKoma& k = board.m_Koma[id];
    if (k.m_nOwner != me || !k.OnBoard()) return;
    const int start = m_List.m_nSize;
    GenPieceMoves(board, id, m_List, false);
    int n = start;
    for (int i = start; i < m_List.m_nSize; ++i) {
        const CSST& m = m_List[i];
        if (!m.IsCapture() || m.m_nGetKind == kKing) continue;
        const int to = m.m_nAfterPos;
        if (board.m_pKiki[opp][to] == 0 || kBoardValue[m.m_bGetNari][m.m_nGetKind] > PieceValue(k))
            m_List[n++] = m;
    }
    m_List.m_nSize = n;
}

void CSSTGen::GenCaptures(CBoard& board, bool selective) {
    const int me = m_nSide, opp = me ^ 1;
    for (int id = 0; id < board.m_nKomaNum; ++id) {
        const CKoma& k = board.m_Koma[id];
        if (k.m_nOwner != opp || !k.OnBoard() || k.m_nKind == kKing) continue;
        const int sq = k.m_nPos;
        if (board.m_pKiki[me][sq] == 0) continue;
        // Unpromoted pawns and undefended pieces are always taken; a larger kind number marks a
        // cheaper piece, since the unpromoted values in kBoardValue fall from 70 to 4 as the kind
        // rises.
        if (selective && board.m_pKiki[opp][sq] != 0 && !(k.m_nKind == kPawn && !k.m_bNari)) {
            // A defended piece is worth taking only with something cheaper.
            bool cheaper = false;
            // Clamped to the list size, so attackers past the list are not examined.
            const int n = std::min<int>(board.m_pKiki[me][sq], CBoard::kKikiListSize);
            for (int i = 0; i < n; ++i) {
                const int a = board.m_pKikiKomaList[me][sq][i];
                if (IsDirectEntry(board.m_pKomaKiki[a][sq]) && board.m_Koma[a].m_nKind > k.m_nKind)
                    cheaper = true;
            }
            if (!cheaper) continue;
        }
        GenMovesTo(board, sq, m_List);
    }
}

// Our non-king pieces directly attacked by the opponent's last-moved piece are moved, except those
// that are defended and worth no more than that attacker.
void CSSTGen::GenEscapes(CBoard& board) {
    const CSST* last = m_Param.m_pLastSST;
    if (!IsRealMove(last)) return;
    const int me = m_nSide, opp = me ^ 1;
    const int att = last->m_nSrcIndex;
    const CKoma& a = board.m_Koma[att];
    if (a.m_nOwner != opp || !a.OnBoard()) return;
    for (int id = 0; id < board.m_nKomaNum; ++id) {
        const CKoma& k = board.m_Koma[id];
        if (k.m_nOwner != me || !k.OnBoard() || k.m_nKind == kKing) continue;
        if (!IsDirectEntry(board.m_pKomaKiki[att][k.m_nPos])) continue;
        if (board.m_pKiki[me][k.m_nPos] > 0 && PieceValue(k) <= PieceValue(a)) continue;
        GenPieceMoves(board, id, m_List, false);
    }
}

void CSSTGen::GenDefensiveDrops(CBoard& board) {
    const int me = m_nSide, opp = me ^ 1;
    const int ksq = KingSquare(board, me);
    if (ksq < 0) return;
    for (int d = 0; d < 8; ++d) {
        const int t = ksq + kDirOffset[d];
        const uint8_t c = board.m_Board[t];
        if (c == kOffBoard || board.m_pKiki[opp][t] == 0) continue;
        const int mine = board.m_pKiki[me][t], theirs = board.m_pKiki[opp][t];
        // A square next to the king counts as weak when it is empty and the opponent attacks it at
        // least as often as the side, or when it holds the side's own piece and the opponent
        // attacks it more often.
        const bool weak =
            c == kEmpty ? theirs >= mine : CodeOwner(board.m_BoardInfo[t]) == me && theirs > mine;
        // Drops covering that square, only on squares the opponent does not attack.
        if (weak) GenAttackingDrops(board, t, m_List, true);
    }
}

}  // namespace marovan
