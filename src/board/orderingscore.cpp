// The terms of the move ordering score. S is the mover, O the opponent. Every term is worked out
// in floating point and truncated toward zero on its own before it joins the sum, so the breakdown
// adds up to the score.
#include "board/orderingscore.h"

#include <algorithm>
#include <cstdlib>

#include "board/exchange.h"
#include "board/form.h"
#include "board/history.h"
#include "board/material.h"
#include "board/movegen.h"
#include "board/movegen_util.h"
#include "board/newattacks.h"
#include "board/nodeanalysis.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// Converts toward zero, so -2.7 becomes -2 and 2.7 becomes 2. Each term passes through this once,
// so the printed terms add up exactly.
int Trunc(double v) { return static_cast<int>(v); }

int Value(int nari, int kind) { return kBoardValue[nari ? 1 : 0][kind]; }
int Value(const CKoma& k) { return kBoardValue[k.m_bNari][k.m_nKind]; }

// Next to each other: one step of a king apart.
bool Adjacent(int a, int b) {
    // With a row stride of 17, a king step changes the index by 1, 16, 17 or 18.
    const int d = std::abs(a - b);
    return d == 1 || d == 16 || d == 17 || d == 18;
}

// On one diagonal: the mailbox keeps the differences of diagonal squares at multiples of 16 or 18.
bool OnDiagonal(int a, int b) {
    // A geometric test only. Pieces standing between the two squares are not looked at.
    const int d = std::abs(a - b);
    return d != 0 && (d % 16 == 0 || d % 18 == 0);
}

int AttackerCount(const CBoard& b, int side, int sq) {
    // Counts can exceed what the attacker lists hold, so the count is capped before the lists are
    // walked.
    return std::min<int>(b.m_pKiki[side][sq], CBoard::kKikiListSize);
}

// Owner of the piece on a square, -1 for an empty or off-board cell.
int OwnerAt(const CBoard& b, int sq) {
    // Reads the packed code in m_BoardInfo, which the CodeOwner, CodeKind and CodeNari helpers
    // decode.
    const uint8_t c = b.m_BoardInfo[sq];
    return c == kEmpty || c == kOffBoard ? -1 : CodeOwner(c);
}

// Fixed kind term (駒種類) by [promoted][kind] of the piece before the move.
constexpr int kKindBonus[2][kKindNum] = {
    {3, 2, 2, 3, 3, 2, 1, 1},
    {3, 4, 4, 3, 5, 5, 6, 11},
};

// The terms, in the order of the breakdown.
struct CTerms {
    int koukan = 0;          // 駒交換
    int nari = 0;            // 成
    int sengata = 0;         // 戦型
    int ri2 = 0;             // 利2
    int oute = 0;            // 王手
    int outeUke = 0;         // 王手受
    int ouIdou = 0;          // 王移
    int gyokushu = 0;        // 玉周
    int nige = 0;            // 逃
    int uchifu = 0;          // 打歩
    int uchi = 0;            // 打
    int atama = 0;           // 頭
    int chokuzenTori = 0;    // 直前取
    int chokuzenNige = 0;    // 直前逃
    int chokuzenFuuchi = 0;  // 直前歩打
    int fu = 0;              // 歩
    int komaShurui = 0;      // 駒種類
    int kinUchiTop = 0;      // 最上段金打
    int kinzokoFu = 0;       // 金底歩
    int ginNaname = 0;       // 銀斜
    int kakuOu = 0;          // 角打王
    int hishaOu = 0;         // 飛打王
    int fuTsuri = 0;         // 歩吊
    int fuAiteJin = 0;       // 歩相手陣
    int hashiZeme = 0;       // 端攻め
    int kyouUchi = 0;        // 香打
    int kyouIdou = 0;        // 香移
    int hikakuIdou = 0;      // 飛角移
    int keiIdou = 0;         // 桂移
    int idou = 0;            // 移動
    int nerai = 0;           // 狙
    int neraiIdou = 0;       // 狙移
    int rireki = 0;          // 履歴
    int pass = 0;            // パス
    int kinTori = 0;         // 金取
    int hiRidome = 0;        // 飛利止
    int mamori = 0;          // 守
    int nigemichi = 0;       // 玉逃道
    int gyokushuTori = 0;    // 玉周利取
    int kakoi = 0;           // 囲手筋

    // Adds every field, each already truncated, so the breakdown text sums to the score before
    // SetOrderingScore clamps it.
    int Sum() const {
        return koukan + nari + sengata + ri2 + oute + outeUke + ouIdou + gyokushu + nige + uchifu + uchi +
               atama + chokuzenTori + chokuzenNige + chokuzenFuuchi + fu + komaShurui + kinUchiTop +
               kinzokoFu + ginNaname + kakuOu + hishaOu + fuTsuri + fuAiteJin + hashiZeme + kyouUchi +
               kyouIdou + hikakuIdou + keiIdou + idou + nerai + neraiIdou + rireki + pass + kinTori +
               hiRidome + mamori + nigemichi + gyokushuTori + kakoi;
    }
};

// Everything the terms share about one move.
struct CMoveView {
    const CSST& m;
    CBoard& b;
    const COrderingInput& in;
    int me, opp;
    bool drop;
    int kind, src, dst;
    bool nariBefore, nariAfter;
    bool quiet;           // neither promotes nor captures
    // The step toward the opponent, from DirOffset(1, me); dst + fwd is the square in front of the
    // destination.
    int fwd;              // the mover's forward step
    int myKing, oppKing;  // squares, -1 when off the board
    // K is the game progress clamped to 0..180. M = 3.2 - 0.01K scales material, falling from 3.2
    // to 1.4. N = 1 - K/180 fades opening terms out, from 1 to 0.
    double K, M, N;
    // x is the scaled exchange gain of the move from the mover's view (see SetOrderingScore); a
    // negative value means the move loses material.
    int x;
    int ply;
    const CNodeAnalysis* A;  // only a computed analysis
    bool threat, inherited;
    bool check, discovered;

    int Hand(int side, int k) const { return b.m_nMochigomaNum[side][k]; }
    // Mine and Theirs return the raw attack counts, which are not capped like AttackerCount.
    int Mine(int sq) const { return b.m_pKiki[me][sq]; }
    int Theirs(int sq) const { return b.m_pKiki[opp][sq]; }
    int Row(int sq) const { return RankRow(sq); }
    int Col(int sq) const { return FileColumn(sq); }
    // The mover's own last rank (row 8 for side 0).
    bool OwnLastRank(int sq) const { return FarRow(me, sq) == 8; }
};

// Scores checks only. Example with x = -100: a discovered check gives 40 + 70 = 110, and a direct
// check gives 30 + 60 = 90, rising to 110 before ply 4. Any check with x of 0 or more starts at a
// flat 150.
void Check(const CMoveView& v, CTerms& t) {
    if (!v.check) return;
    const int x = v.x;
    double s;
    if (x < 0) {
        if (v.discovered) {
            s = 40 - 0.7 * x;
        } else {
            s = 30 - 0.6 * x;
            if (v.ply < 4) s += -0.2 * x;
            // A direct check that captures nothing scores 10 less when the opponent's king safety
            // is above 40.
            if (v.A != nullptr && v.A->m_nKingSafety[v.opp] > 40 && !v.m.IsCapture()) s -= 10;
        }
    } else {
        s = 150;
    }
    // Golds and silvers in hand keep the attack going where the king cannot simply take.
    if (v.Theirs(v.dst) < 2) {
        // A dropped gold or silver no longer counts as being in hand.
        const int golds = v.Hand(v.me, kGold) - (v.drop && v.kind == kGold ? 1 : 0);
        const int silvers = v.Hand(v.me, kSilver) - (v.drop && v.kind == kSilver ? 1 : 0);
        s += 7 * golds + 4 * silvers;
    }
    // An unsafe opponent king adds a fifth of its deficit: a safety of -50 adds 10.
    if (v.A != nullptr && v.A->m_nKingSafety[v.opp] < 0) s += 0.2 * -v.A->m_nKingSafety[v.opp];
    if (v.inherited) s += 20;
    if (v.kind == kSilver && v.m.m_bAfterNari) s += 100;
    t.oute = Trunc(s);
}

void Promotion(const CMoveView& v, CTerms& t) {
    if (!v.m.m_bAfterNari) return;
    // Example: with a gain of 10 and M at 3.2 the base is 32. A move that does not lose material
    // makes it 48, while a losing move with no threat to weigh makes it 6.
    double g = PromotionGain(v.kind) * v.M;
    if (v.x >= 0) {
        g *= 1.5;
    } else if (v.A != nullptr && v.A->m_nThreatTarget >= 0 && v.A->m_nThreatTarget != v.m.m_nSrcIndex) {
        // Applies when a threat exists against a piece other than the mover. The factor is 0.8
        // when x - g exceeds the threat value, otherwise 0.5.
        g *= v.x - g > v.A->m_nThreatValue ? 0.8 : 0.5;
    } else {
        g *= 0.2;
    }
    t.nari = Trunc(g);
}

void Form(const CMoveView& v, CTerms& t) {
    const CForm* f = v.in.m_pForm;
    if (f == nullptr || f->m_nTotalWeight == 0) return;
    // The form's weight for this kind is taken at the destination minus the weight at the source;
    // drops have no source weight.
    const int w = f->m_nWeight[v.me][v.kind][v.dst] - (v.drop ? 0 : f->m_nWeight[v.me][v.kind][v.src]);
    // The weight difference is normalised by the form's total weight and fades to 0 as N falls to
    // 0 late in the game.
    t.sengata = Trunc(static_cast<double>(w) / f->m_nTotalWeight * 0.1953125 * v.N * 5);
}

void CheckAnswer(const CMoveView& v, CTerms& t) {
    if (v.myKing < 0 || v.Theirs(v.myKing) == 0) return;
    // Applies only while the mover's king is attacked. The index is 0, 1 or 2 by the sign of x,
    // and king moves use the larger kByKing row.
    const int i = v.x < 0 ? 0 : v.x == 0 ? 1 : 2;
    static constexpr int kByPiece[3] = {10, 20, 60}, kByKing[3] = {20, 30, 70};
    t.outeUke = v.kind == kKing && !v.drop ? kByKing[i] : kByPiece[i];
}

void History(const CMoveView& v, CTerms& t) {
    const CHistoryTable* h = v.in.m_pHistory;
    if (h == nullptr) return;
    // The count is at least 1, so an empty or zero history count never divides by zero.
    const int count = std::max(1, v.in.m_nHistoryCount);
    const int n = h->Value(v.ply, v.m.m_bSrcNari, v.kind, CHistoryTable::SquareIndex81(v.dst));
    // Example: a value of 3 with a count of 6 gives 24.
    t.rireki = Trunc(static_cast<double>(n) / count * 48);
}

void NearEnemyKing(const CMoveView& v, CTerms& t) {
    // Checks are left to the 王手 term, so they never get this score as well.
    if (v.check || v.oppKing < 0 || !Adjacent(v.dst, v.oppKing)) return;
    // A board move's own attack on the destination is already in Mine(dst), so below 2 means no
    // other supporter. A drop needs at least one.
    const bool unsupported = v.drop ? v.Mine(v.dst) == 0 : v.Mine(v.dst) < 2;
    double s = v.x < 0 && unsupported ? 8 : 16;
    // A silver beside the king on its rank works at its sides and its back.
    if (v.kind == kSilver && !v.nariAfter && std::abs(v.dst - v.oppKing) == 1) {
        if (v.x >= 0) {
            s += 20;
        } else if (v.ply <= 8) {
            s += 20 - 0.3 * v.x;
        }
        if (v.ply <= 8) s += 6 * v.Hand(v.me, kGold) + 4 * v.Hand(v.me, kSilver) - (v.drop ? 4 : 0);
    }
    // The result is scaled by K/180, so this term is 0 at progress 0 and full at 180.
    t.gyokushu = Trunc(s * v.K / 180);
}

void Drop(const CMoveView& v, CTerms& t) {
    if (!v.drop) return;
    const int n = v.Hand(v.me, v.kind);
    // n is kept in 1..18 so that kHandValue[kind][n - 1] and [n] stay inside the table.
    if (n < 1 || n > 18) return;
    // What the hand loses against what the piece is worth on the board.
    double s = (kHandValue[v.kind][n - 1] + kBoardValue[0][v.kind] - kHandValue[v.kind][n]) * (9 - v.K / 60);
    // Only a loss is scored; a drop that gains value or breaks even adds nothing.
    if (s >= 0) return;
    if ((v.kind == kRook || v.kind == kBishop) && v.ply == 1) s *= 0.6;
    t.uchi = Trunc(s);
}

void LastMove(const CMoveView& v, CTerms& t) {
    const CSST* last = v.in.m_pLastSST;
    if (last == nullptr || !last->IsOrdinary()) return;
    const int piece = last->m_nSrcIndex;
    // Capturing the piece that just moved scores 16. Otherwise 8 goes to moving a piece that the
    // last mover now attacks directly.
    if (!v.drop && v.m.IsCapture() && v.m.m_nGetIndex == piece) {
        t.chokuzenTori = 16;
    } else if (!v.drop && piece < v.b.m_nKomaNum && v.b.m_Koma[piece].m_nOwner == v.opp &&
               v.b.m_Koma[piece].OnBoard() && IsDirectEntry(v.b.m_pKomaKiki[piece][v.src])) {
        t.chokuzenNige = 8;
    }
    // A pawn landing just behind the square where the last move ended, so that the pawn faces that
    // square.
    if (v.kind == kPawn && v.dst + v.fwd == last->m_nAfterPos) t.chokuzenFuuchi = 4;
}

void ThreatMove(const CMoveView& v, CTerms& t) {
    const CSST* th = v.in.m_pThreatSST;
    // The threat move is the opponent's expected move. Pass, records and off-board destinations
    // are ignored.
    if (th == nullptr || !th->IsOrdinary() || !IsBoardSquare(th->m_nAfterPos)) return;
    const int td = th->m_nAfterPos;
    if (v.dst == td) {
        // Occupying the threat's destination scores 20 if the threat was a drop, and -4 if it was
        // a board move.
        t.pass = th->IsDrop() ? 20 : -4;
    } else if (v.m.IsCapture() && v.m.m_nGetIndex == th->m_nSrcIndex) {
        t.pass = 20;
    } else if (!v.drop && v.b.m_Board[td] == v.m.m_nSrcIndex) {
        // The mover is the piece standing on the threat's destination, so the move takes it out of
        // reach.
        t.pass = 16;
    } else if (th->IsCapture() && !v.check && th->m_nGetKind < kKindNum) {
        const double value = (Value(th->m_bGetNari, th->m_nGetKind) + kBoardValue[0][th->m_nGetKind]) * v.M;
        double p = v.Mine(td) > 0 ? -0.15 * value : -0.3 * value;
        // Example with p = -30: x = -10 gives p - x = -20, while p = -5 with x = -10 halves to
        // -2.5 and truncates to -2.
        if (v.x < 0) p = p < v.x ? p - v.x : p / 2;
        t.pass = Trunc(p);
    }
}

void OnHead(const CMoveView& v, CTerms& t) {
    // Only golds, silvers, lances and pawns score, against an unpromoted opposing knight or bishop
    // directly in front.
    if (v.kind != kGold && v.kind != kSilver && v.kind != kLance && v.kind != kPawn) return;
    const int f = v.dst + v.fwd;
    if (OwnerAt(v.b, f) != v.opp) return;
    const uint8_t code = v.b.m_BoardInfo[f];
    if (CodeNari(code)) return;
    if (CodeKind(code) == kKnight) {
        t.atama = v.kind == kSilver ? 10 : 4;
    } else if (CodeKind(code) == kBishop) {
        double s = 16;
        // A lance behind the bishop also threatens what stands beyond it on the file.
        if (v.kind == kLance && !v.nariAfter && v.x >= 0) {
            // Walks the file past the bishop to the first non-empty cell. An off-board cell has no
            // owner, so the walk ends with no bonus.
            int sq = f + v.fwd;
            while (v.b.m_Board[sq] == kEmpty) sq += v.fwd;
            if (OwnerAt(v.b, sq) == v.opp) {
                const CKoma& k = v.b.m_Koma[v.b.m_Board[sq]];
                // A king counts as 80. A defended piece loses the lance's value (floored at 0); an
                // undefended one in the mover's zone gains the lance's promotion gain.
                double u = k.m_nKind == kKing ? 80 : Value(k);
                if (v.Theirs(sq) > 0) {
                    u = std::max(0.0, u - kBoardValue[0][kLance]);
                } else if (InZone(v.me, sq)) {
                    u += PromotionGain(kLance);
                }
                s += 0.5 * u * v.M;
            }
        }
        t.atama = Trunc(s);
    }
}

void PawnIntoAttack(const CMoveView& v, CTerms& t) {
    double s = 0;
    if (v.kind == kPawn && !v.nariBefore && v.Theirs(v.dst) > 0) {
        int sliders = 0;
        bool rookToKing = false;
        const int n = AttackerCount(v.b, v.opp, v.dst);
        for (int i = 0; i < n; ++i) {
            const int a = v.b.m_pKikiKomaList[v.opp][v.dst][i];
            const uint8_t e = v.b.m_pKomaKiki[a][v.dst];
            // Only sliding attackers count; stepping attackers only add 2 through the
            // Theirs(v.dst) > sliders test.
            if (!IsSlideEntry(e)) continue;
            ++sliders;
            // A rook along the rank that the pawn would block on its way to the mover's king.
            if (v.b.m_Koma[a].m_nKind == kRook && (e == 2 + 3 || e == 2 + 4) && v.myKing >= 0) {
                // The entry minus 2 is passed to DirOffset as a direction. For entries 5 and 6 the
                // step's sign decides which side of the pawn the king must be on.
                const int step = DirOffset(e - 2, v.opp);
                if (step < 0 ? v.Col(v.myKing) < v.Col(v.dst) : v.Col(v.myKing) > v.Col(v.dst))
                    rookToKing = true;
            }
        }
        if (sliders > 0) {
            s = sliders > 1 ? 10 : 4;
            if (v.Theirs(v.dst) > sliders) s += 2;
            if (rookToKing) s += v.OwnLastRank(v.dst) ? 20 : 14;
            if (v.x >= 0) {
                // A pawn move that does not lose material doubles the whole bonus. Otherwise a
                // square the mover also defends adds 4.
                s *= 2;
            } else if (v.Mine(v.dst) > 0) {
                s += 4;
            }
        }
    }
    // A pawn arriving two steps in front of the opponent's king scores 40 if the move does not
    // lose material.
    if (v.kind == kPawn && v.x >= 0 && v.oppKing >= 0 && v.oppKing == v.dst + 2 * v.fwd) s += 40;
    t.uchifu = Trunc(s);
}

void PawnPush(const CMoveView& v, CTerms& t) {
    if (v.kind != kPawn || v.nariBefore) return;
    int s = 0;
    // Applies when a slider of the mover reaches the pawn's source, so the push opens that line.
    if (!v.drop && v.b.m_pTobiKiki[v.me][v.src] != 0) {
        // The pawn steps off a line of the mover's own slider.
        if (v.Mine(v.dst) >= 2) {
            // Walks backward from the source to the first piece. Off-board cells are not empty, so
            // the walk stops at the board's edge.
            int sq = v.src - v.fwd;
            while (v.b.m_Board[sq] == kEmpty) sq -= v.fwd;
            if (OwnerAt(v.b, sq) == v.me) {
                const uint8_t code = v.b.m_BoardInfo[sq];
                if (CodeKind(code) == kRook) {
                    s += 28;
                } else if (CodeKind(code) == kLance && !CodeNari(code)) {
                    s += 3;
                }
            }
        }
        const int n = AttackerCount(v.b, v.me, v.src);
        for (int i = 0; i < n; ++i) {
            const int a = v.b.m_pKikiKomaList[v.me][v.src][i];
            const uint8_t e = v.b.m_pKomaKiki[a][v.src];
            const int k = v.b.m_Koma[a].m_nKind;
            if (k == kBishop && IsSlideEntry(e)) s += 18;
            // A bishop sliding through the source adds 18, and a rook with entry 5 or 6 adds 10.
            // Each such attacker counts once.
            if (k == kRook && (e == 2 + 3 || e == 2 + 4)) s += 10;
        }
    }
    const int f = v.dst + v.fwd;
    // An opposing non-pawn directly ahead of the destination, with more than one pawn in hand,
    // adds 22.
    if (OwnerAt(v.b, f) == v.opp && CodeKind(v.b.m_BoardInfo[f]) != kPawn && v.Hand(v.me, kPawn) > 1) s += 22;
    t.fu = s;
}

void Escape(const CMoveView& v, CTerms& t) {
    if (v.drop || v.Theirs(v.src) == 0) return;
    // The value of the attacked piece, with a king counted as 20.
    double s = v.kind == kKing ? 20 : Value(v.nariBefore, v.kind);
    if (v.Mine(v.src) > 0) {
        // A defended piece moving onto an attacked square gains nothing. Otherwise it saves its
        // value minus the cheapest attacker's value, floored at 0.
        if (v.Theirs(v.dst) > 0) {
            s = 0;
        } else {
            int cheapest = 1000;
            const int n = AttackerCount(v.b, v.opp, v.src);
            for (int i = 0; i < n; ++i)
                cheapest = std::min(cheapest, Value(v.b.m_Koma[v.b.m_pKikiKomaList[v.opp][v.src][i]]));
            s = std::max(0.0, s - cheapest);
        }
    } else if (v.Theirs(v.dst) > 0) {
        // An undefended piece moving onto an attacked square keeps half its value if at least one
        // other piece of the mover also covers that square, otherwise only 2.
        s = v.Mine(v.dst) >= 2 ? s / 2 : 2;
    }
    t.nige = Trunc(s * v.M);
}

void KingMove(const CMoveView& v, CTerms& t) {
    if (v.kind != kKing || v.drop) return;
    int s = 0;
    // A retreat of one row straight back onto one of the mover's last two rows, judged by the row
    // stride of 17.
    const bool back =
        v.me == 0 ? v.dst == v.src + 17 && v.Row(v.dst) >= 7 : v.dst == v.src - 17 && v.Row(v.dst) <= 1;
    if (back) s -= 8;
    if (v.K > 60) {
        const int gain = KingFreedom(v.b, v.me, v.dst, v.src) - KingFreedom(v.b, v.me, v.src, -1);
        // Only from progress 60 on. Example: K = 180 with a freedom gain of 4 gives Trunc(4 * 180
        // / 360) = 2.
        s += Trunc(gain * v.K / 360);
    }
    // A positive king move is worth four times as much when the king's safety is below -40 or a
    // threat is flagged.
    if (s > 0 && ((v.A != nullptr && v.A->m_nKingSafety[v.me] < -40) || v.threat)) s *= 4;
    t.ouIdou = s;
}

void Threat(const CMoveView& v, CTerms& t) {
    const CNodeAnalysis* A = v.A;
    if (A == nullptr || A->m_nThreatTarget < 0 || A->m_nThreatTarget >= v.b.m_nKomaNum) return;
    // Skipped while the move gives check or the mover's king is attacked; those cases are scored
    // elsewhere.
    if (v.check || (v.myKing >= 0 && v.Theirs(v.myKing) > 0)) return;
    const int x = v.x;
    const double threat = A->m_nThreatValue * v.M;
    double s;
    if (x < 0) {
        // Reads t.ri2, so it must run after NewAttacks. Example with a threat of -100 and x = -20:
        // since -20 > -100, the score is -100 + 20 = -80.
        s = x > threat ? Trunc(threat) - x : 0.1 * threat;
    } else {
        s = 0.3 * t.ri2 * v.M + threat;
    }
    t.nerai = Trunc(s * v.N);
    const int nerai = t.nerai;

    // Does the move answer the threat: take an attacker, move the target away, or step in between.
    const int attackers = std::min(A->m_nThreatAttackerNum, kMaxPieces);
    // Moving the threatened piece itself, or capturing one of its listed attackers, cancels nerai
    // through r = -nerai.
    bool answers = v.drop ? false : v.m.m_nSrcIndex == A->m_nThreatTarget;
    for (int i = 0; i < attackers && v.m.IsCapture(); ++i) {
        if (A->m_nThreatAttacker[i] == v.m.m_nGetIndex) answers = true;
    }
    double r = 0;
    if (answers) {
        r = -nerai;
    } else if (attackers > 0) {
        const int first = A->m_nThreatAttacker[0];
        const int target = v.b.m_Koma[A->m_nThreatTarget].m_nPos;
        if (first < v.b.m_nKomaNum && target != kInHand) {
            const uint8_t et = v.b.m_pKomaKiki[first][target];
            const uint8_t ed = v.b.m_pKomaKiki[first][v.dst];
            // Interposition: the first attacker's entry at the destination matches its entry at
            // the target. Entries below 2 are excluded, and entries of 128 or more match et - 126.
            const bool between = et >= 2 && (ed == et || (et >= 128 && ed == et - 126));
            if (between) {
                // Blocking pays only when nerai is below x. At x = 0 it also adds half the size of
                // nerai.
                if (nerai < x) {
                    r = x - nerai + 6;
                    if (x == 0) r += -0.5 * nerai;
                }
                if (v.kind == kPawn && !v.nariBefore) r += 8;
            }
        }
    }
    // Heavy new attacks (ri2 above 40) soften a negative nerai by a fifth.
    if (nerai < 0 && t.ri2 > 40) r += -0.2 * nerai;
    t.neraiIdou = Trunc(r);
}

void TakeGenerals(const CMoveView& v, CTerms& t) {
    const CNodeAnalysis* A = v.A;
    // Only captures are scored, and only while the opponent's king safety is below -20.
    if (A == nullptr || !v.m.IsCapture() || A->m_nKingSafety[v.opp] >= -20) return;
    const int safety = A->m_nKingSafety[v.opp];
    const int golds = v.Hand(v.me, kGold), silvers = v.Hand(v.me, kSilver);
    const int got = v.m.m_nGetKind;
    double s = 0;
    if (got == kGold && golds == 0) {
        s = silvers > 0 ? 16 : 22;
    } else if (got == kSilver && silvers == 0) {
        s = golds > 0 ? 8 : 12;
    }
    if ((got == kGold || got == kSilver) && golds == 0 && silvers == 0) {
        // Example: with neither golds nor silvers in hand, a safety of -120 adds 0.3 * 40 = 12.
        if (-safety - 80 > 0) s += 0.3 * (-safety - 80);
        if (v.x < 0 && ((v.ply < 3 && safety < -80) || (v.ply == 3 && safety < -100))) s += -v.x / 2.0;
    }
    t.kinTori = Trunc(s);
}

void OwnKingCover(const CMoveView& v, CTerms& t) {
    const CNodeAnalysis* A = v.A;
    if (A == nullptr || v.myKing < 0) return;
    const int safety = A->m_nKingSafety[v.me];
    if (safety >= -20 && !v.threat) return;
    // Example: a safety of -70 gives c = 10. When only the threat flag enables the term, c may be
    // negative: drops then get 0 and the other moves get nothing.
    const int c = Trunc(0.2 * (-safety - 20));
    int s = 0;
    if (v.drop && Adjacent(v.dst, v.myKing)) s += std::max(c, 0);
    if (v.kind == kKing && !v.drop && c >= 0) s += c;
    // A promoted bishop landing within two files and one row of the mover's king.
    if (v.kind == kBishop && v.nariAfter && std::abs(v.Col(v.dst) - v.Col(v.myKing)) <= 2 &&
        std::abs(v.Row(v.dst) - v.Row(v.myKing)) <= 1 && c >= 0) {
        s += c;
    }
    t.hiRidome = s;
}

void Defender(const CMoveView& v, CTerms& t) {
    const CNodeAnalysis* A = v.A;
    // A board move of an unattacked piece standing next to the mover's own king.
    if (A == nullptr || v.drop || v.myKing < 0 || !Adjacent(v.src, v.myKing) || v.Theirs(v.src) > 0) return;
    const int safety = A->m_nKingSafety[v.me];
    if (safety >= -40 && !v.threat) return;
    // Example: a safety of -90 gives 10. With a threat and a safety of -40 or above, the value
    // floors at 0.
    t.mamori = std::max(0, Trunc(0.2 * (-safety - 40)));
}

void KingEscapeRoute(const CMoveView& v, CTerms& t) {
    const CNodeAnalysis* A = v.A;
    if (A == nullptr || v.Mine(v.dst) == 0) return;
    int blocked = 0;
    const int n = std::min(A->m_nEscapeAttackerNum, kMaxPieces);
    for (int i = 0; i < n; ++i) {
        const int a = A->m_nEscapeAttacker[i];
        // Counts escape attackers whose line to the king's neighbour square passes through the
        // destination with the same entry.
        if (a < v.b.m_nKomaNum && v.b.m_pKomaKiki[a][v.dst] == A->m_nEscapeEntry[i]) ++blocked;
    }
    if (blocked == 0) return;
    // The scale is truncated once per count. At K = 100 each blocked line gives Trunc(6.67) = 6.
    t.nigemichi = blocked * Trunc(12 * v.K / 180) + (v.threat ? 6 : 0);
}

void TakeKingAttacker(const CMoveView& v, CTerms& t) {
    const CNodeAnalysis* A = v.A;
    if (A == nullptr || !v.m.IsCapture()) return;
    const int n = std::min(A->m_nNeighbourAttackerNum, kMaxPieces);
    for (int i = 0; i < n; ++i) {
        // The loop returns at the first match, so duplicate list entries cannot add twice.
        if (A->m_nNeighbourAttacker[i] == v.m.m_nGetIndex) {
            t.gyokushuTori = 24 + (v.threat ? 6 : 0);
            return;
        }
    }
}

void SmallTerms(const CMoveView& v, CTerms& t) {
    // The kind bonus uses the piece before the move and fades with N.
    t.komaShurui = Trunc(kKindBonus[v.nariBefore ? 1 : 0][v.kind] * v.N);
    if (v.drop && v.kind == kGold && FarRow(v.me, v.dst) == 0) t.kinUchiTop = -8;
    if (v.kind == kPawn && v.OwnLastRank(v.dst)) {
        const int f = v.dst + v.fwd;
        if (OwnerAt(v.b, f) == v.me && CodeKind(v.b.m_BoardInfo[f]) == kGold) t.kinzokoFu = 4;
    }
    if (!v.drop && v.kind == kSilver &&
        (v.dst - v.src == DirOffset(0, v.me) || v.dst - v.src == DirOffset(2, v.me))) {
        t.ginNaname = Trunc(v.N * 10);
    }
    // The king-line bonuses need the opponent's king on the board and a move that is not a check.
    if (v.oppKing < 0 || v.check) return;
    const int k = v.oppKing;
    if (v.kind == kBishop && OnDiagonal(v.dst, k) && (v.drop || !OnDiagonal(v.src, k))) t.kakuOu = 12;
    if (v.kind == kRook) {
        int s = 0;
        // A rook newly reaching the king's file or rank scores 8. Leaving either costs 4, so
        // moving from the king's file onto its rank nets 4.
        if (v.Col(v.dst) == v.Col(k) && (v.drop || v.Col(v.src) != v.Col(k))) {
            s = 8;
        } else if (v.Row(v.dst) == v.Row(k) && (v.drop || v.Row(v.src) != v.Row(k))) {
            s = 8;
        }
        if (!v.drop) {
            if (v.Col(v.src) == v.Col(k) && v.Col(v.dst) != v.Col(k)) s -= 4;
            if (v.Row(v.src) == v.Row(k) && v.Row(v.dst) != v.Row(k)) s -= 4;
        }
        t.hishaOu = s;
    }
}

void LanceDrop(const CMoveView& v, CTerms& t) {
    if (!v.drop || v.kind != kLance) return;
    double s = 0;
    const int k = v.oppKing;
    const int row = v.Row(v.dst);
    // Only drops on a row behind the opponent's king from the mover's view.
    if (k >= 0 && (v.me == 0 ? row > v.Row(k) : row < v.Row(k))) {
        // Backed on the file by a rook or lance of the mover.
        bool backed = false;
        if (v.b.m_pTobiKiki[v.me][v.dst] != 0) {
            const int n = AttackerCount(v.b, v.me, v.dst);
            for (int i = 0; i < n; ++i) {
                const int a = v.b.m_pKikiKomaList[v.me][v.dst][i];
                const int kind = v.b.m_Koma[a].m_nKind;
                // Only a rook or lance with entry 3 at the destination counts as a backer.
                if ((kind == kRook || kind == kLance) && v.b.m_pKomaKiki[a][v.dst] == 2 + 1) backed = true;
            }
        }
        if (backed) s += 12;
        if (v.Col(v.dst) == v.Col(k) && !v.check) {
            if (backed) s += 10;
            // 18 when the opponent has no pawn in hand and none on the king's file, so no pawn can
            // block; otherwise 8.
            s += v.Hand(v.opp, kPawn) == 0 && !v.b.m_nFuFile[v.opp][v.Col(k)] ? 18 : 8;
            if (v.Mine(k + DirOffset(1, v.opp)) > 0) s += 10;
        }
        // For side 0, row 8 gives +16 and row 2 gives -8; side 1 is mirrored.
        s += v.me == 0 ? 4 * row - 16 : 16 - 4 * row;
    }
    const int f = v.dst + v.fwd;
    // A target directly ahead adds 0.6 of its value times M, if the drop does not lose material.
    if (v.x >= 0 && OwnerAt(v.b, f) == v.opp) s += 0.6 * Value(v.b.m_Koma[v.b.m_Board[f]]) * v.M;
    t.kyouUchi = Trunc(s);
}

void PawnFacing(const CMoveView& v, CTerms& t) {
    if (v.kind != kPawn || v.nariBefore) return;
    const int f = v.dst + v.fwd;
    if (OwnerAt(v.b, f) == v.opp) {
        double s = v.x < 0 ? 8 - 0.8 * v.x : 8;
        if (v.b.m_pTobiKiki[v.me][f] != 0) {
            s += 10;
        } else if (v.Mine(f) > 0) {
            s += 4;
        }
        // The factor 7K/900 - 0.1 is negative early and 1.3 at K = 180. Example: s = 8 gives -0.8,
        // which truncates to 0, at K = 0 and 10 at K = 180.
        t.fuTsuri = Trunc(s * (7 * v.K / 900 - 0.1));
    }
    // Adding 0.5 before truncating rounds the value: N = 1 gives 16.
    if (!v.m.m_bAfterNari && v.x >= 0 && FarRow(v.me, v.dst) <= 3) t.fuAiteJin = Trunc(16 * v.N + 0.5);
}

void EdgeAttack(const CMoveView& v, CTerms& t) {
    const int k = v.oppKing;
    if (k < 0) return;
    const int col = v.Col(v.dst);
    // The destination must be on an edge file, with the opponent's king within three files of that
    // edge.
    if (!((col == 0 && v.Col(k) <= 2) || (col == 8 && v.Col(k) >= 6))) return;
    if (FarRow(v.me, v.dst) > 4) return;
    if (v.kind == kKing) return;
    // Quiet, unpromoted lance board moves and bishop or knight moves do not count as edge attacks.
    if (!v.drop && v.quiet && v.kind == kLance && !v.nariBefore) return;
    if (v.quiet && (v.kind == kBishop || v.kind == kKnight) && !v.nariBefore) return;
    t.hashiZeme = v.kind == kSilver && v.x < 0 ? 16 : 7;
}

void Retreats(const CMoveView& v, CTerms& t) {
    if (v.drop) return;
    // Calm moves neither capture nor promote and leave a square the opponent does not attack.
    const bool calm = v.quiet && v.Theirs(v.src) == 0;  // nothing forces the piece to move
    if (calm && v.kind == kLance && !v.nariBefore) t.kyouIdou = -20;
    if (calm && (v.kind == kRook || v.kind == kBishop)) t.hikakuIdou = -10;
    if (v.kind == kKnight && !v.nariBefore) {
        double s = 0;
        if (calm && (v.Row(v.src) == 0 || v.Row(v.src) == 8) && (v.Col(v.dst) == 0 || v.Col(v.dst) == 8))
            s -= 18;
        const int k = v.oppKing;
        // A defended knight standing beside the opponent's king on its rank, or on the square in
        // front of it from the opponent's side.
        if (k >= 0 && v.Mine(v.src) > 0 && ((std::abs(v.src - k) == 1) || v.src == k + DirOffset(1, v.opp))) {
            s += v.Hand(v.me, kGold) == 0 ? 5 : 12;
            if (v.x < 0) s += -0.8 * v.x;
        }
        t.keiIdou = Trunc(s);
    }
    // Moving to a row further from the far side is a retreat. This costs a silver 20N and any
    // other piece 8N.
    if (FarRow(v.me, v.dst) > FarRow(v.me, v.src)) t.idou = Trunc((v.kind == kSilver ? -10 : -4) * v.N * 2);
}

void CastleTechnique(const CMoveView& v, CTerms& t) {
    const CNodeAnalysis* A = v.A;
    // Needs a known castle group with a castle score of at least 30.
    if (A == nullptr || A->m_nGroupID < 0 || A->m_dCastleScore < 30) return;
    const bool toLast = FarRow(v.me, v.dst) == 0;
    int s = 0;
    if (A->m_nGroupID == 1) {  // 美濃囲い
        if (v.kind == kRook && toLast && (v.drop || FarRow(v.me, v.src) != 0)) s += 4;
    } else if (A->m_nGroupID == 0) {  // 矢倉
        if (v.kind == kRook && toLast && (v.drop || FarRow(v.me, v.src) > 1)) s += 4;
        const int row = v.Row(v.dst), col = v.Col(v.dst);
        if (v.kind == kPawn &&
            (v.me == 0 ? col == 7 && (row == 2 || row == 3) : col == 1 && (row == 5 || row == 6))) {
            s += 4;
        }
    }
    // Example: at K = 180 a bonus of 4 gives Trunc(7.6) = 7.
    t.kakoi = Trunc(s * v.K / 180 * 1.9);
}

void AppendBreakdown(const CTerms& t, const std::string& ri2Text, std::string& text) {
    // 成 and 戦型 print as whole numbers: the truncated values that joined the sum.
    text +=
        Format("駒交換:%4d 成:%2.0f 戦型:%2.0f 利:%d 利2:%d%s 王手:%2d 王手受:%d 王移:%2d 玉周:%2d 逃:%2d",
               t.koukan, static_cast<double>(t.nari), static_cast<double>(t.sengata), 0, t.ri2,
               ri2Text.c_str(), t.oute, t.outeUke, t.ouIdou, t.gyokushu, t.nige);
    text += Format(" 打歩:%d 打:%3d 頭:%2d 直前取:%d 直前逃:%d 直前歩打:%d, 歩:%d 駒種類:%d", t.uchifu,
                   t.uchi, t.atama, t.chokuzenTori, t.chokuzenNige, t.chokuzenFuuchi, t.fu, t.komaShurui);
    text += Format(" 最上段金打:%d 金底歩:%d 銀斜:%d 角打王:%d 飛打王:%d 歩吊:%d 歩相手陣:%d 端攻め:%d",
                   t.kinUchiTop, t.kinzokoFu, t.ginNaname, t.kakuOu, t.hishaOu, t.fuTsuri, t.fuAiteJin,
                   t.hashiZeme);
    text += Format(" 香打:%d 香移:%d 飛角移:%2d 桂移:%d 移動:%d 狙:%3d 狙移:%2d", t.kyouUchi, t.kyouIdou,
                   t.hikakuIdou, t.keiIdou, t.idou, t.nerai, t.neraiIdou);
    text += Format(" 履歴:%d パス:%d 金取:%d 飛利止:%d 守:%d 玉逃道:%d 玉周利取:%d 取:%d 囲手筋:%d", t.rireki,
                   t.pass, t.kinTori, t.hiRidome, t.mamori, t.nigemichi, t.gyokushuTori, 0, t.kakoi);
}

}  // namespace

void SetOrderingScore(CSST& move, CBoard& board, const COrderingInput& input) {
    move.m_nScore = 0;
    // Pass, records, unknown kinds and off-board destinations keep a score of 0.
    if (!move.IsOrdinary() || move.m_nSrcKind >= kKindNum || !IsBoardSquare(move.m_nAfterPos)) return;
    const CNodeAnalysis* given = input.m_pAnalysis;
    const int me = move.m_nSrcOwner & 1;
    const bool drop = move.IsDrop();
    const double K = std::clamp(board.m_nProgress, 0, 180);
    const double M = 3.2 - 0.01 * K;
    bool discovered = false;
    const bool check = IsOute(board, move, &discovered);

    int exchange = ExchangeOfMove(board, move);
    // The exchange is negated for side 1, so x is always from the mover's view.
    if (me == 1) exchange = -exchange;
    // Gains are weighted 1.5 times more than losses. Example at K = 0: 10 gives Trunc(62.4) = 62,
    // and -10 gives -41.
    const int x = Trunc(exchange * M * (exchange > 0 ? 1.5 : 1) * 1.3);

    // The analysis is passed on only once it has been computed, while its threat flags are read
    // whenever it is given.
    const CMoveView v{move,
                      board,
                      input,
                      me,
                      me ^ 1,
                      drop,
                      move.m_nSrcKind,
                      drop ? -1 : move.m_nSrcPos,
                      move.m_nAfterPos,
                      move.m_bSrcNari != 0,
                      move.NariAfter(),
                      !move.m_bAfterNari && !move.IsCapture(),
                      DirOffset(1, me),
                      KingSquare(board, me),
                      KingSquare(board, me ^ 1),
                      K,
                      M,
                      1 - K / 180,
                      x,
                      input.m_nPly,
                      given != nullptr && given->m_bComputed ? given : nullptr,
                      given != nullptr && given->m_bThreat,
                      given != nullptr && given->m_bInheritedThreat,
                      check,
                      discovered};

    CTerms t;
    t.koukan = x;
    Check(v, t);
    Promotion(v, t);
    Form(v, t);
    CheckAnswer(v, t);
    History(v, t);
    NearEnemyKing(v, t);
    std::string ri2Text;
    // Threat reads t.ri2, so this call must stay ahead of it. The text is only built when a
    // breakdown is requested.
    t.ri2 = NewAttacks(move, board, x, input.m_pLastSST, M, v.A, static_cast<int>(K),
                       input.m_pText != nullptr ? &ri2Text : nullptr);
    Drop(v, t);
    LastMove(v, t);
    ThreatMove(v, t);
    OnHead(v, t);
    PawnIntoAttack(v, t);
    PawnPush(v, t);
    Escape(v, t);
    KingMove(v, t);
    Threat(v, t);
    TakeGenerals(v, t);
    OwnKingCover(v, t);
    Defender(v, t);
    KingEscapeRoute(v, t);
    TakeKingAttacker(v, t);
    SmallTerms(v, t);
    LanceDrop(v, t);
    PawnFacing(v, t);
    EdgeAttack(v, t);
    Retreats(v, t);
    CastleTechnique(v, t);

    // The sum is clamped to ±kOrderingScoreLimit before the cast to int16_t, so an extreme
    // breakdown can exceed the stored score.
    move.m_nScore = static_cast<int16_t>(std::clamp(t.Sum(), -kOrderingScoreLimit, kOrderingScoreLimit));
    if (input.m_pText != nullptr) AppendBreakdown(t, ri2Text, *input.m_pText);
}

}  // namespace marovan
