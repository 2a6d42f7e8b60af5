/*
 * Estimates what a series of alternating captures on one square wins, with every balance seen from
 * side 0, so side 0 maximises and side 1 minimises. Both sides' capturers are gathered from the
 * board's attack lists, keyed by value plus the penalty of what their departure uncovers, and
 * sorted cheapest first. Exchange::Run then recurses through the lists, letting either side stop
 * when stopping pays better and crediting promotions on the square. ExchangeAt starts this for a
 * standing piece, and ExchangeOfMove starts it for a move, adding the capture, the uncover penalty
 * and opponent sliders that the departure opens onto the destination. BestCapture stores its
 * per-side result in the board's best-capture fields.
 */
#include "board/exchange.h"

#include <algorithm>

#include "board/material.h"
#include "board/movetemplate.h"

namespace marovan {

namespace {

// Square index bounds of the promotion zones: side 0 promotes on ranks 1-3, side 1 on ranks 7-9.
constexpr int kZone0End = 89;     // squares below this are in side 0's zone
constexpr int kZone1Start = 140;  // squares from this on are in side 1's zone

// Value of the first piece of a kind in hand; the king counts here although it never is in hand.
constexpr int kFirstHandValue[kKindNum] = {70, 56, 52, 34, 28, 22, 18, 8};

// The kinds whose exposure UncoverPenalty charges when they stand undefended on a slider's line.
bool IsMajorOrGeneral(int kind) {
    return kind == kRook || kind == kBishop || kind == kGold || kind == kSilver;
}

// As kiki.cpp writes m_pKomaKiki, 0 is no attack, 1 a step, 2 + dir a direct slide and 128 + dir a
// slide backed through a friendly piece. This test keeps only the direct slides.
bool IsDirectSlide(uint8_t entry) { return entry >= 2 && entry < 128; }

// The piece standing on the contested square in the recursion.
struct Occupant {
    int kind;
    int nari;
    bool onBoard;  // false for a piece just dropped
};

// lists[s].m_List[pos[s]] is side s's next capturer; the lists must already be sorted cheapest
// first.
struct Exchange {
    const CBoard& b;
    int sq;
    CAttackerList lists[2];

    // True if piece `id` is among the first `count` capturers of `side`, meaning it has already
    // taken part in this line.
    bool Used(int side, int count, int id) const {
        for (int i = 0; i < count; ++i) {
            if (lists[side].m_List[i].m_nID == id) return true;
        }
        return false;
    }

    // Side `side` takes the piece `v` on the square with its next capturer; pos[s] counts the
    // capturers each side has used. Both sides may stop capturing when that pays better.
    int Run(const Occupant& v, int bal, int side, int pos0, int pos1) const {
        const int pos[2] = {pos0, pos1};
        const int opp = side ^ 1;
        // Requires pos[side] < lists[side].m_nNum. ExchangeAt checks this before the first call,
        // and each recursion happens only when `more` holds for the side that moves next.
        const CExchangeAttacker& c = lists[side].m_List[pos[side]];
        const CKoma& ck = b.m_Koma[c.m_nID];
        // The captured occupant's value, reduced by the capturer's uncover penalty while that
        // penalty still applies.
        int gain = ExchangeValue(v.nari, v.kind);
        // An exposed piece is lost only while the slider that would take it has not joined in here.
        if (c.m_nConcern >= 0 && !Used(opp, pos[opp], c.m_nConcern)) gain -= c.m_nPenalty;
        const Occupant next{ck.m_nKind, ck.m_bNari, true};
        // Whether the opponent still has a capturer to take back on the square.
        const bool more = pos[opp] < lists[opp].m_nNum;

        if (side == 1) {
            int after = bal - gain;
            if (!more) {
                // With no recapture left, side 1's unpromoted capturer may promote on a square of
                // its zone, which lowers the balance further.
                if (sq >= kZone1Start && !ck.m_bNari) after -= PromotionGain(ck.m_nKind);
                // Side 1 may also decline the capture, so it keeps the lower of capturing and the
                // current balance.
                return std::min(after, bal);
            }
            const int r = Run(next, after, 0, pos0, pos1 + 1);
            if (r < bal) return r;
            // If side 1 declines and side 0's unpromoted board piece stays on a square of side 0's
            // zone, the standing balance gains that promotion. Side 1 then takes the lower of that
            // and recapturing.
            if (sq < kZone0End && v.onBoard && !v.nari) {
                bal += PromotionGain(v.kind);
                return std::min(r, bal);
            }
            return bal;
        }
        // Worked example with no penalties or zones: side 0's pawn takes side 1's gold (62), and
        // side 1's silver takes back. The call for the silver gives after = 62 - 12 = 50 with side
        // 0 out of capturers, so it returns min(50, 62) = 50. Here 50 > 0, so the pawn's capture
        // returns 50.
        int after = bal + gain;
        if (!more) {
            if (sq < kZone0End && !ck.m_bNari) after += PromotionGain(ck.m_nKind);
            return std::max(after, bal);
        }
        const int r = Run(next, after, 1, pos0 + 1, pos1);
        if (r > bal) return r;
        // The mirror of side 1's case: declining leaves side 1's unpromoted piece in side 1's zone
        // to promote.
        if (sq >= kZone1Start && v.onBoard && !v.nari) {
            bal -= PromotionGain(v.kind);
            return std::max(bal, r);
        }
        return bal;
    }
};

// Appends piece `id` as a capturer of `sq`; callers make sure the list has room. nariAfter holds
// when an unpromoted piece that can promote starts or lands in its zone, so the penalty sees the
// promoted moves. The key adds the penalty, the exchange value (a king counts half, 70) and 10000
// for a backed entry, so every backed capturer sorts after every direct one.
void AddAttacker(const CBoard& b, int sq, CAttackerList& list, int id, bool backed) {
    const CKoma& k = b.m_Koma[id];
    const bool nariAfter =
        !k.m_bNari && CanPromote(k.m_nKind) && (InZone(k.m_nOwner, k.m_nPos) || InZone(k.m_nOwner, sq));
    const CUncoverPenalty pen = UncoverPenalty(b, id, sq, nariAfter);
    const int value = ExchangeValue(k);
    CExchangeAttacker& a = list.m_List[list.m_nNum++];
    a.m_nID = static_cast<uint8_t>(id);
    a.m_nPenalty = pen.m_nValue;
    a.m_nConcern = pen.m_nConcern;
    a.m_nKey = pen.m_nValue + (k.m_nKind == kKing ? value / 2 : value) + (backed ? 10000 : 0);
}

// Selection sort taking the first smallest key, so equal keys keep the order they were listed in.
void SortList(CAttackerList& list) {
    for (int i = 0; i < list.m_nNum; ++i) {
        int best = i;
        for (int j = i + 1; j < list.m_nNum; ++j) {
            if (list.m_List[j].m_nKey < list.m_List[best].m_nKey) best = j;
        }
        if (best != i) std::swap(list.m_List[i], list.m_List[best]);
    }
}

// Reads at most kKikiListSize listed attackers per side even when m_pKiki counts more, and skips
// `exclude`. Entries of 128 and above are marked as backed. The lists are left unsorted so that
// ExchangeOfMove can add sliders before sorting.
void CollectAttackers(const CBoard& b, int sq, CAttackerList lists[2], int exclude) {
    for (int s = 0; s < 2; ++s) {
        lists[s].m_nNum = 0;
        const int n = std::min<int>(b.m_pKiki[s][sq], CBoard::kKikiListSize);
        for (int i = 0; i < n; ++i) {
            const int id = b.m_pKikiKomaList[s][sq][i];
            if (id == exclude || lists[s].m_nNum >= kMaxPieces) continue;
            AddAttacker(b, sq, lists[s], id, b.m_pKomaKiki[id][sq] >= 128);
        }
    }
}

}  // namespace

// Board value of the kind in the given promoted state plus the value of its first piece in hand.
int ExchangeValue(int nari, int kind) { return kBoardValue[nari ? 1 : 0][kind] + kFirstHandValue[kind]; }

int PromotionGain(int kind) { return kBoardValue[1][kind] - kBoardValue[0][kind]; }

// Walks every direction of the piece's move class from `sq`. A step direction tests only the next
// square. A sliding direction runs until the edge or the first occupied square other than the
// piece's old square, so the square it leaves never blocks. `other` is tested before the block
// check, so an occupied `other` still counts as reached.
bool SupportTest(const CBoard& b, int id, int side, int kind, int sq, bool nari, int other) {
    const int cls = MoveClass(nari ? 1 : 0, kind);
    const int oldSq = b.m_Koma[id].m_nPos;
    for (const int8_t* dp = kDirList[cls]; *dp >= 0; ++dp) {
        const int off = DirOffset(*dp, side);
        if (kMovePower[cls][*dp] == 1) {
            if (sq + off == other) return true;
            continue;
        }
        for (int t = sq + off; b.m_Board[t] != kOffBoard; t += off) {
            if (t == other) return true;
            if (b.m_Board[t] != kEmpty && t != oldSq) break;
        }
    }
    return false;
}

// Scans each opponent slider that reaches `from` directly, looking beyond `from` along that
// slider's direction. An unguarded enough major or general at `to`, the own king, or an unguarded
// major or general that the mover will not guard from `to` returns at once. Otherwise the largest
// promotion that the opened line hands the slider on an unguarded zone square is kept, and an
// empty result means nothing is exposed.
CUncoverPenalty UncoverPenalty(const CBoard& b, int id, int to, bool nariAfter) {
    const CKoma& p = b.m_Koma[id];
    if (!p.OnBoard()) return {};
    const int a = p.m_nOwner;
    const int from = p.m_nPos;
    const int opp = a ^ 1;
    // No opponent slide crosses the source square, so leaving it opens nothing.
    if (b.m_pTobiKiki[opp][from] == 0) return {};

    CUncoverPenalty best;
    const int n = std::min<int>(b.m_pKiki[opp][from], CBoard::kKikiListSize);
    for (int i = 0; i < n; ++i) {
        const int x = b.m_pKikiKomaList[opp][from][i];
        const uint8_t entry = b.m_pKomaKiki[x][from];
        if (!IsDirectSlide(entry)) continue;
        const CKoma& xk = b.m_Koma[x];
        // Moving along the slider's line toward it, or taking it, keeps the line shut.
        if (xk.m_nPos == to || b.m_pKomaKiki[x][to] == entry) continue;
        const int off = DirOffset(entry - 2, xk.m_nOwner);
        // `off` points away from the slider, so the walk covers the squares that the piece's
        // departure opens to it.
        for (int sq = from + off; b.m_Board[sq] != kOffBoard; sq += off) {
            if (sq == to) {
                // The piece moves further along the same line and stays attacked there. Fewer than
                // two own attacks on `to` count it as lost.
                if (IsMajorOrGeneral(p.m_nKind) && b.m_pKiki[a][to] < 2) return {ExchangeValue(p), x};
                break;
            }
            const int q = b.m_Board[sq];
            if (q == kEmpty) {
                // An empty square that opens to the slider becomes a candidate when the slider is
                // unpromoted, can promote, the square is in its zone and the mover's side does not
                // guard it. The walk continues, so a larger hit further on can still return.
                if (!xk.m_bNari && CanPromote(xk.m_nKind) && b.m_pKiki[a][sq] == 0 &&
                    InZone(xk.m_nOwner, sq)) {
                    const int gain = PromotionGain(xk.m_nKind);
                    if (gain > best.m_nValue) best = {gain, x};
                }
                continue;
            }
            const CKoma& qk = b.m_Koma[q];
            // An opponent's piece closes the line, and the slider would take it rather than gain
            // by the opening.
            if (qk.m_nOwner != a) break;
            if (qk.m_nKind == kKing) return {70, x};
            if (IsMajorOrGeneral(qk.m_nKind)) {
                // The moving piece's own guard leaves with it.
                const int guards = b.m_pKiki[a][sq] - (b.m_pKomaKiki[id][sq] != 0 ? 1 : 0);
                if (guards == 0 && !SupportTest(b, id, a, p.m_nKind, to, p.m_bNari || nariAfter, sq)) {
                    return {ExchangeValue(qk), x};
                }
            }
            // Any other own piece closes the line without a penalty.
            break;
        }
    }
    return best;
}

void BuildAttackerLists(const CBoard& b, int sq, CAttackerList lists[2], int exclude) {
    CollectAttackers(b, sq, lists, exclude);
    SortList(lists[0]);
    SortList(lists[1]);
}

// Returns 0 for an empty or off-board square, a piece of `side` itself, or a square `side` does
// not attack. Otherwise side `side` captures first from balance 0.
int ExchangeAt(const CBoard& b, int sq, int side) {
    const int v = b.m_Board[sq];
    if (v == kEmpty || v == kOffBoard) return 0;
    const CKoma& vk = b.m_Koma[v];
    if (vk.m_nOwner == side) return 0;
    Exchange ex{b, sq, {}};
    BuildAttackerLists(b, sq, ex.lists);
    if (ex.lists[side].m_nNum == 0) return 0;
    return ex.Run(Occupant{vk.m_nKind, vk.m_bNari, true}, 0, side, 0, 0);
}

int ExchangeOfMove(const CBoard& b, const CSST& m) {
    if (!m.IsOrdinary()) return 0;
    const int a = m.m_nSrcOwner;
    const int opp = a ^ 1;
    const int to = m.m_nAfterPos;
    const bool drop = m.IsDrop();
    const int mover = m.m_nSrcIndex;

    // The captured piece's exchange value with side 0's sign: positive for side 0's capture,
    // negative for side 1's.
    int bal = 0;
    if (m.IsCapture()) {
        const int v = ExchangeValue(m.m_bGetNari, m.m_nGetKind);
        bal = a == 0 ? v : -v;
    }
    // A drop leaves no square, so it uncovers nothing.
    const CUncoverPenalty pen = drop ? CUncoverPenalty{} : UncoverPenalty(b, mover, to, m.m_bAfterNari);
    const int penalty = a == 0 ? -pen.m_nValue : pen.m_nValue;

    int count[2] = {b.m_pKiki[0][to], b.m_pKiki[1][to]};
    // The mover's own attack on its destination does not count as a defender, since the mover now
    // stands there.
    if (!drop && b.m_pKomaKiki[mover][to] != 0) --count[a];
    const bool opened = !drop && b.m_pTobiKiki[opp][m.m_nSrcPos] != 0;
    // With no opponent attacker and no opened slider, nothing can recapture, so the result is the
    // capture and the penalty alone.
    if (count[opp] == 0 && !opened) return bal + penalty;

    Exchange ex{b, to, {}};
    // The mover is left out because it is the occupant, not a capturer.
    CollectAttackers(b, to, ex.lists, drop ? -1 : mover);
    // A slider that follows the piece down its line takes part in the recaptures below; charging
    // its penalty as well would count the same loss twice.
    bool concernJoins = false;
    if (opened) {
        // Opponent sliders through the source square reach the destination once the piece has left.
        const int from = m.m_nSrcPos;
        const int n = std::min<int>(b.m_pKiki[opp][from], CBoard::kKikiListSize);
        for (int i = 0; i < n; ++i) {
            const int x = b.m_pKikiKomaList[opp][from][i];
            const uint8_t entry = b.m_pKomaKiki[x][from];
            if (!IsDirectSlide(entry)) continue;
            const int off = DirOffset(entry - 2, b.m_Koma[x].m_nOwner);
            int sq = from + off;
            while (sq != to && b.m_Board[sq] == kEmpty) sq += off;
            if (sq != to) continue;
            if (x == pen.m_nConcern) concernJoins = true;
            CAttackerList& list = ex.lists[opp];
            bool listed = false;
            // A slider already listed through a backed entry is not added twice.
            for (int j = 0; j < list.m_nNum; ++j) listed = listed || list.m_List[j].m_nID == x;
            if (!listed && list.m_nNum < kMaxPieces) AddAttacker(b, to, list, x, false);
        }
    }
    if (!concernJoins) bal += penalty;
    SortList(ex.lists[0]);
    SortList(ex.lists[1]);
    if (ex.lists[opp].m_nNum == 0) return bal;
    // A drop is marked off the board, so Run never credits promoting the dropped piece where it
    // stands.
    const Occupant v{m.m_nSrcKind, m.NariAfter() ? 1 : 0, !drop};
    // The opponent recaptures first, starting from the balance built so far.
    return ex.Run(v, bal, opp, 0, 0);
}

int BestCapture(CBoard& b, int side, int* target) {
    // A negative stored target means the cache is empty for this side, and only then is the search
    // repeated.
    if (b.m_nBestCaptureTarget[side] < 0) {
        const int opp = side ^ 1;
        const CKoma* king = b.King(side);
        const int kingSq = king != nullptr && king->OnBoard() ? king->m_nPos : -1;
        const bool inCheck = kingSq >= 0 && b.m_pKiki[opp][kingSq] != 0;
        int best = 0;
        int bestTarget = -1;
        for (int id = 0; id < b.m_nKomaNum; ++id) {
            const CKoma& k = b.m_Koma[id];
            if (k.m_nOwner != opp || !k.OnBoard()) continue;
            // In check, only the opponent pieces that give a direct check, with attack entries 1
            // to 127 on the king, are targets. Out of check, every opponent piece except the king
            // is a target.
            if (inCheck) {
                const uint8_t e = b.m_pKomaKiki[id][kingSq];
                if (e == 0 || e >= 128) continue;
            } else if (k.m_nKind == kKing) {
                continue;
            }
            if (b.m_pKiki[side][k.m_nPos] == 0) continue;
            const int v = ExchangeAt(b, k.m_nPos, side);
            if (v == 0) continue;
            // The first non-zero result always wins the first comparison. Later ones win only if
            // they are better in the side's own sign, higher for side 0 and lower for side 1.
            if (bestTarget < 0 || (side == 0 ? v > best : v < best)) {
                best = v;
                bestTarget = id;
            }
        }
        b.m_nBestCaptureValue[side] = best;
        b.m_nBestCaptureTarget[side] = bestTarget;
    }
    if (target != nullptr) *target = b.m_nBestCaptureTarget[side];
    // With no target the stored value is ignored and 0 is returned.
    return b.m_nBestCaptureTarget[side] < 0 ? 0 : b.m_nBestCaptureValue[side];
}

bool CaptureWinsMaterial(CBoard& board) {
    const int g = BestCapture(board, board.m_nSide);
    // Reads the side-0 balance in the sign of the side to move.
    return board.m_nSide == 0 ? g > 0 : g < 0;
}

}  // namespace marovan
