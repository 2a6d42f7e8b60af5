// New attacks (利2) of one move. S is the mover, O the opponent. The attack maps are those before
// the move: a square is new when the moving piece does not attack it yet.
#include "board/newattacks.h"

#include <algorithm>
#include <cstdlib>

#include "board/exchange.h"
#include "board/material.h"
#include "board/movegen_util.h"
#include "board/nodeanalysis.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// Any nonzero nari selects the promoted row of kBoardValue.
int Value(int nari, int kind) { return kBoardValue[nari ? 1 : 0][kind]; }
int Value(const CKoma& k) { return Value(k.m_bNari, k.m_nKind); }
// A piece's value plus the unpromoted value of its kind: what capturing it gains.
int Worth(const CKoma& k) { return Value(k) + Value(0, k.m_nKind); }

// Gathers what one move newly attacks. Walk calls Square for each new square, and UncoveredLines
// scans the lines the departure opens. NewAttacks then turns the totals into a score.
struct CNewAttacks {
    const CSST& m;
    const CBoard& b;
    const CNodeAnalysis* A;
    const CSST* last;  // a real move of O, or null
    int me, opp;
    int kind;
    bool nariAfter;
    int oppKing;  // square, -1 without the king
    double support = 0;
    double uncovered = 0;
    int importance = 0;
    // Gains of the attacked O pieces. Only the two largest are used once they are sorted in
    // NewAttacks.
    int targets[kMaxPieces * 2] = {};
    int targetNum = 0;
    bool promotionThreat = false;
    bool near = false;
    bool already = false;

    // Targets beyond the array's capacity are dropped.
    void AddTarget(int a) {
        if (targetNum < static_cast<int>(std::size(targets))) targets[targetNum++] = a;
    }
    // Support on a square that O's last mover attacks is weighted 1.3 times.
    bool LastMoverAttacks(int sq) const {
        return last != nullptr && b.m_pKomaKiki[last->m_nSrcIndex][sq] != 0;
    }
    // Support (自駒) of an S piece: `zero` stands for the value of a held piece that O does not
    // attack, `share` for the part of a held piece that O attacks.
    double Support(int sq, double zero, double share) const {
        // The full value stays only when O has more attackers than S on the square.
        double w = Value(b.m_Koma[b.m_Board[sq]]);
        const int o = b.m_pKiki[opp][sq];
        // If O has no more attackers than S, the piece counts as `zero` when O has none. Otherwise
        // it counts as `share` of its value: with share 0.4, a piece of value 10 gives 4.
        if (o <= b.m_pKiki[me][sq]) {
            // An unpromoted pawn always counts only `zero` here.
            if (kind == kPawn && !nariAfter)
                w = zero;
            else
                w = o == 0 ? zero : share * w;
        }
        return LastMoverAttacks(sq) ? 1.3 * w : w;
    }
    void Square(int sq, bool rookSlide);
    void KnightLookAhead(int sq);
    void Walk(int off, bool slide, bool rookSlide);
    void UncoveredLines();
};

// Handles one square the moved piece newly attacks: importance, nearness to O's king, the
// promotion threat, then support or a target.
void CNewAttacks::Square(int sq, bool rookSlide) {
    if (A != nullptr) importance += A->m_nImportance[sq];
    if (oppKing >= 0) {
        // These differences match the eight king-neighbour offsets ±1, ±16, ±17, ±18.
        const int d = std::abs(sq - oppKing);
        if (d == 1 || d == 16 || d == 17 || d == 18) {
            near = true;
            // `already` marks a king neighbour that S attacked even before the move; it raises
            // kingPoints from 8 to 30.
            if (b.m_pKiki[me][sq] != 0) already = true;
        }
    }
    const int o = b.m_pKiki[opp][sq];
    const int s = b.m_pKiki[me][sq];
    // Once a square sets the flag, later squares leave it set.
    if (!nariAfter && !promotionThreat) {
        switch (kind) {
            case kRook:
            case kBishop:
            case kSilver:
                promotionThreat = o == 0 && (InZoneOf(me, sq) || InZoneOf(me, m.m_nAfterPos));
                break;
            case kKnight:
                promotionThreat = o == 0 && InZoneOf(me, sq);
                break;
            case kLance:
            case kPawn:
                promotionThreat = o <= s && InZoneOf(me, sq);
                break;
            default:
                break;
        }
    }
    const uint8_t code = b.m_BoardInfo[sq];
    // The departure square is skipped because the mover is leaving it.
    if (code == kEmpty || sq == m.m_nSrcPos) return;
    if (CodeOwner(code) == me) {
        if (CodeKind(code) != kKing) support += Support(sq, 0, 0.4);
        return;
    }
    const CKoma& target = b.m_Koma[b.m_Board[sq]];
    // Slides of a rook or promoted rook score a target at its plain value; every other move uses
    // Worth.
    int a = rookSlide ? Value(target) : Worth(target);
    // On a square O defends, the mover's own worth is subtracted, and the target is dropped when
    // nothing is left. For example, a target of 30 against a mover worth 10+10 keeps 10. An
    // unpromoted lance backed by at least as many S attackers skips this step.
    if (o != 0 && !(kind == kLance && !nariAfter && s >= o)) {
        a -= Value(nariAfter, kind) + Value(0, kind);
        if (a <= 0) return;
    }
    AddTarget(a);
}

// An unpromoted knight on a safe square threatens to jump on: a big piece one jump further is
// a target too, on either side, so that a fork counts both pieces.
void CNewAttacks::KnightLookAhead(int sq) {
    // The look-ahead runs only when O does not attack the square, so the knight could stand there.
    if (b.m_pKiki[opp][sq] != 0) return;
    const int own = Value(0, kKnight) * 2;
    for (const int dir : {8, 9}) {
        const int t = sq + DirOffset(dir, me);
        const uint8_t code = b.m_BoardInfo[t];
        if (code == kEmpty || code == kOffBoard || CodeOwner(code) != opp) continue;
        const int v = Value(b.m_Koma[b.m_Board[t]]);
        // Only the surplus over twice the knight's value counts, at 80%: an O piece of value 50
        // against a knight of 10 adds 24.
        if (v > own) AddTarget(static_cast<int>((v - own) * 0.8));
    }
}

// Steps from the destination along one direction. A step covers one square; a slide runs until
// something blocks it.
void CNewAttacks::Walk(int off, bool slide, bool rookSlide) {
    const int id = m.m_nSrcIndex;
    const bool drop = m.IsDrop();
    for (int sq = m.m_nAfterPos + off; b.m_BoardInfo[sq] != kOffBoard; sq += off) {
        const uint8_t code = b.m_BoardInfo[sq];
        const bool passable = code == kEmpty || sq == m.m_nSrcPos;
        // A slide stops at S's own king without scoring it.
        if (slide && !passable && CodeOwner(code) == me && CodeKind(code) == kKing) return;
        // A dropped piece attacked nothing before, so each square counts. A board move counts only
        // squares its piece did not already attack.
        if (drop || b.m_pKomaKiki[id][sq] == 0) {
            Square(sq, rookSlide);
            if (kind == kKnight && !nariAfter) KnightLookAhead(sq);
        }
        if (!slide) return;
        if (passable) continue;
        // A lance looks through its own unpromoted lance on the file.
        if (kind == kLance && !nariAfter && CodeOwner(code) == me && CodeKind(code) == kLance &&
            !CodeNari(code))
            continue;
        return;
    }
}

// The lines the departure opens for S's sliders (飛利).
void CNewAttacks::UncoveredLines() {
    const int src = m.m_nSrcPos;
    const int dst = m.m_nAfterPos;
    // A drop leaves no square behind, and with no S slide crossing the source square no line can
    // open.
    if (m.IsDrop() || b.m_pTobiKiki[me][src] == 0) return;
    const int n = std::min<int>(b.m_pKiki[me][src], CBoard::kKikiListSize);
    for (int i = 0; i < n; ++i) {
        const int slider = b.m_pKikiKomaList[me][src][i];
        const uint8_t entry = b.m_pKomaKiki[slider][src];
        // Steps are skipped. A slider whose entry on the destination equals its entry on the
        // source is skipped as well: the move stays on its line.
        if (!IsSlideEntry(entry) || b.m_pKomaKiki[slider][dst] == entry) continue;
        const int off = DirOffset(entry - 2, me);
        // The scan beyond the source stops at the board edge or at the destination, which the
        // moved piece blocks again.
        for (int sq = src + off; b.m_BoardInfo[sq] != kOffBoard && sq != dst; sq += off) {
            if (A != nullptr) importance += A->m_nImportance[sq];
            const uint8_t code = b.m_BoardInfo[sq];
            if (code == kEmpty) continue;
            if (CodeOwner(code) == me) {
                if (CodeKind(code) != kKing) support += Support(sq, 2, 0.2);
                break;
            }
            const CKoma& target = b.m_Koma[b.m_Board[sq]];
            const int a = Worth(target);
            // An undefended O piece adds its full worth. It adds the moved kind's PromotionGain
            // too when the target is unpromoted and inside S's zone.
            if (b.m_pKiki[opp][sq] == 0) {
                uncovered += a;
                if (!target.m_bNari && InZoneOf(me, sq)) uncovered += PromotionGain(kind);
            } else {
                // A defended O piece counts only by how much it outworths the slider.
                const int gain = a - Worth(b.m_Koma[slider]);
                if (gain > 0) uncovered += gain;
            }
            break;
        }
    }
}

}  // namespace

int NewAttacks(const CSST& move, const CBoard& board, int x, const CSST* last, double M,
               const CNodeAnalysis* analysis, int K, std::string* text) {
    // A move that is not ordinary scores 0; the text gets a blank placeholder of the same shape.
    if (!move.IsOrdinary()) {
        if (text != nullptr) *text += "( 0                                                   )";
        return 0;
    }
    const int me = move.m_nSrcOwner;
    // `last` is used only when it is ordinary and its piece index is below the board's piece
    // count.
    const bool realLast = last != nullptr && last->IsOrdinary() && last->m_nSrcIndex < board.m_nKomaNum;
    CNewAttacks w{move,
                  board,
                  analysis != nullptr && analysis->m_bComputed ? analysis : nullptr,
                  realLast ? last : nullptr,
                  me,
                  me ^ 1,
                  move.m_nSrcKind,
                  move.NariAfter(),
                  KingSquare(board, me ^ 1)};
    const int cls = MoveClass(w.nariAfter, w.kind);
    const bool rookKind = w.kind == kRook;
    // kDirList ends at a negative entry. A kMovePower of 2 marks a sliding direction.
    for (const int8_t* d = kDirList[cls]; *d >= 0; ++d) {
        const bool slide = kMovePower[cls][*d] == 2;
        w.Walk(DirOffset(*d, me), slide, slide && rookKind);
    }
    w.UncoveredLines();

    // The sort is descending, so targets[0] and targets[1] are the two largest gains.
    std::sort(w.targets, w.targets + w.targetNum, [](int p, int q) { return p > q; });
    const double s2 = std::min(16.0, 0.7 * w.support);
    // One target of 50 gives min(12, 20) = 12. Targets 50 and 20 give min(40, 20 + 14) = 34.
    const double attack = w.targetNum == 0   ? 0
                          : w.targetNum == 1 ? std::min(12.0, 0.4 * w.targets[0])
                                             : std::min(40.0, 0.4 * w.targets[0] + 0.7 * w.targets[1]);
    const double promotion = w.promotionThreat ? 0.9 * PromotionGain(w.kind) : 0;
    const int kingPoints = w.near && w.already ? 30 : w.near ? 8 : 0;
    // Progress raises the importance weight: K = 0 gives 0.8 times the total, K = 90 gives 1.8
    // times.
    const int importancePart = static_cast<int>((K / 90.0 + 0.8) * w.importance);
    int t = static_cast<int>(M * (s2 + attack + promotion) + 0.5) + importancePart;
    // A negative exchange factor scales this part by 0.6. It does not touch uncovered or kingPart.
    if (x < 0) t = static_cast<int>(0.6 * t);
    // At K = 180, 30 king points become 48.
    const int kingPart = static_cast<int>(kingPoints * K / 112.5);
    // Two slots are always printed as 0, and the uncovered part appears last.
    if (text != nullptr) {
        *text +=
            Format("(自駒:%2.0f 敵駒:%2.0f 成:%2.0f 敵飛利:%2.0f 敵玉周利:%2d 良利:%2d 利T:%2d 飛利:%2.0f)",
                   M * s2, M * attack, M * promotion, 0.0, kingPart, 0, importancePart, M * w.uncovered);
    }
    // The opened lines are scaled by M but are added outside the 0.6 reduction.
    return static_cast<int>(M * w.uncovered) + t + kingPart;
}

}  // namespace marovan
