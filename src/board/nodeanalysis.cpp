// The node analysis, step by step. S is the side to move, O the opponent.
#include "board/nodeanalysis.h"

#include <algorithm>

#include "board/exchange.h"
#include "board/form.h"
#include "board/material.h"
#include "board/movegen_util.h"
#include "board/positiontext.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// Offsets of the eight squares around a square, the same set Square tests for king nearness.
constexpr int kNeighbourOffset[8] = {-18, -17, -16, -1, +1, +16, +17, +18};

// Weights of the 5 x 5 box round O's king: rows from two ranks in front of it to two behind.
constexpr int kBoxWeight[5][5] = {
    {2, 3, 4, 3, 2}, {4, 9, 10, 9, 4}, {3, 8, 0, 8, 3}, {2, 6, 4, 6, 2}, {1, 1, 2, 1, 1},
};

// This Value indexes kBoardValue by m_bNari directly.
int Value(const CKoma& k) { return kBoardValue[k.m_bNari][k.m_nKind]; }

// The attacker list holds at most kKikiListSize ids, so counts are clamped before the list is
// read.
int Attackers(const CBoard& b, int side, int sq) {
    return std::min<int>(b.m_pKiki[side][sq], CBoard::kKikiListSize);
}

bool Holds(const CBoard& b, int side, int sq) {
    const uint8_t c = b.m_BoardInfo[sq];
    return c != kEmpty && c != kOffBoard && CodeOwner(c) == side;
}

bool Listed(const uint8_t* ids, int n, int id) { return std::find(ids, ids + n, id) != ids + n; }

// BestCapture picks O's best capture. The stored value is negated when S is side 1, so it is
// always seen from side 0.
void Threat(CNodeAnalysis& a, CBoard& b, int me, int opp) {
    int target = -1;
    const int value = BestCapture(b, opp, &target);
    if (target < 0) return;
    a.m_nThreatTarget = target;
    // MakeNodeAnalysis later adds the negated value, capped at 16, to the importance of this
    // piece's square.
    a.m_nThreatValue = me == 0 ? value : -value;
    const int sq = b.m_Koma[target].m_nPos;
    const int n = Attackers(b, opp, sq);
    int key[kMaxPieces];
    for (int i = 0; i < n; ++i) {
        const int id = b.m_pKikiKomaList[opp][sq][i];
        a.m_nThreatAttacker[i] = static_cast<uint8_t>(id);
        // Sliding attackers (entry 2 or more) get 10000 subtracted from their key, so they sort
        // before every step attacker.
        key[i] = Value(b.m_Koma[id]) - (b.m_pKomaKiki[id][sq] >= 2 ? 10000 : 0);
    }
    a.m_nThreatAttackerNum = n;
    // Selection sort: sliders first, then the cheapest.
    for (int i = 0; i < n; ++i) {
        int best = i;
        for (int j = i + 1; j < n; ++j) {
            if (key[j] < key[best]) best = j;
        }
        std::swap(key[i], key[best]);
        std::swap(a.m_nThreatAttacker[i], a.m_nThreatAttacker[best]);
    }
}

void FormValues(CNodeAnalysis& a, const CBoard& b, int opp, const CForm* form,
                const INodeKnowledge* knowledge) {
    if (form == nullptr) return;
    a.m_nFormID = form->m_nFormID;
    // A group id outside 0..kCastleGroupNum-1 is stored as -1, and the text then omits the group
    // name.
    a.m_nGroupID = form->m_nGroupID >= 0 && form->m_nGroupID < kCastleGroupNum ? form->m_nGroupID : -1;
    if (knowledge != nullptr) a.m_dCastleScore = knowledge->CastleScore(*form, b, opp) * 0.1953125;
}

// This runs only when S's king stands on the board and O attacks it. Each O piece with a direct
// step or slide on the king is listed and adds 5 importance at its own square.
void Checkers(CNodeAnalysis& a, const CBoard& b, int opp, int kingSq) {
    if (kingSq < 0 || b.m_pKiki[opp][kingSq] == 0) return;
    for (int id = 0; id < b.m_nKomaNum; ++id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_nOwner != opp || !k.OnBoard() || !IsDirectEntry(b.m_pKomaKiki[id][kingSq])) continue;
        a.m_nOuteKoma[a.m_nOuteKomaNum++] = static_cast<uint8_t>(id);
        a.m_nImportance[k.m_nPos] += 5;
    }
}

void KingNeighbours(CNodeAnalysis& a, const CBoard& b, int me, int opp, int kingSq) {
    if (kingSq < 0) return;
    for (const int off : kNeighbourOffset) {
        const int t = kingSq + off;
        // Squares off the board or held by O are skipped, and so are neighbours O does not attack.
        if (!IsBoardSquare(t) || Holds(b, opp, t)) continue;
        const bool empty = b.m_BoardInfo[t] == kEmpty;
        const int o = b.m_pKiki[opp][t];
        const int s = b.m_pKiki[me][t];
        if (o == 0) continue;
        const int n = Attackers(b, opp, t);
        for (int i = 0; i < n; ++i) {
            const uint8_t id = b.m_pKikiKomaList[opp][t][i];
            const uint8_t entry = b.m_pKomaKiki[id][t];
            // Entries below 2 are steps. Each sliding O attacker is recorded once per entry value,
            // up to kMaxPieces.
            if (entry < 2) continue;
            bool seen = false;
            for (int j = 0; j < a.m_nEscapeAttackerNum && !seen; ++j)
                seen = a.m_nEscapeAttacker[j] == id && a.m_nEscapeEntry[j] == entry;
            if (!seen && a.m_nEscapeAttackerNum < kMaxPieces) {
                a.m_nEscapeAttacker[a.m_nEscapeAttackerNum] = id;
                a.m_nEscapeEntry[a.m_nEscapeAttackerNum++] = entry;
            }
        }
        // The weight depends on who outnumbers whom: when S is outnumbered, 14 empty or 10
        // occupied; on equal counts, 12 or 6; when S has more, 2.
        a.m_nImportance[t] += s < o ? (empty ? 14 : 10) : s == o ? (empty ? 12 : 6) : 2;
        // Only neighbours where O has at least S's count add their attackers to the neighbour
        // list.
        if (o < s) continue;
        for (int i = 0; i < n; ++i) {
            const uint8_t id = b.m_pKikiKomaList[opp][t][i];
            if (!Listed(a.m_nNeighbourAttacker, a.m_nNeighbourAttackerNum, id) &&
                a.m_nNeighbourAttackerNum < kMaxPieces)
                a.m_nNeighbourAttacker[a.m_nNeighbourAttackerNum++] = id;
        }
    }
}

// Squares of O's zone where an O piece could promote and S cannot hold it.
void PromotionSquares(CNodeAnalysis& a, const CBoard& b, int me, int opp, int kingSq, double K) {
    // The squares kept lie in O's zone, are not S's king square, are not held by O, and have fewer
    // S attackers than O attackers.
    for (const uint8_t t : kBoardSquares.sq) {
        if (!InZoneOf(opp, t) || t == kingSq || Holds(b, opp, t) || b.m_pKiki[me][t] >= b.m_pKiki[opp][t])
            continue;
        double gain = 0;
        const int n = Attackers(b, opp, t);
        for (int i = 0; i < n; ++i) {
            const int id = b.m_pKikiKomaList[opp][t][i];
            const CKoma& k = b.m_Koma[id];
            // Only unpromoted O pieces with a direct step or slide could promote there.
            if (k.m_bNari || !IsDirectEntry(b.m_pKomaKiki[id][t])) continue;
            double g = PromotionGain(k.m_nKind);
            // A rook or bishop already inside O's zone gets only 40% of its gain.
            if ((k.m_nKind == kRook || k.m_nKind == kBishop) && InZoneOf(opp, k.m_nPos)) g *= 0.4;
            gain = std::max(gain, g);
        }
        // The factor shrinks with progress: K = 0 gives 1.2 times the gain, K = 180 gives 0.6
        // times.
        a.m_nImportance[t] += static_cast<int>(0.6 * gain * (2 - K / 180));
    }
}

// Adds the box weights round O's king. Each weight is scaled by how weakly O holds the square and
// whether S reaches it, then by progress.
void EnemyKingBox(CNodeAnalysis& a, const CBoard& b, int me, int opp, double K) {
    const int kingSq = KingSquare(b, opp);
    if (kingSq < 0) return;
    const int forward = DirOffset(1, opp);
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            const int col = FileColumn(kingSq) + c - 2;
            // The column test keeps the box from wrapping round the board edge. IsBoardSquare
            // rejects ranks that fall off.
            if (col < 0 || col > 8) continue;
            const int t = kingSq + forward * (2 - r) + (c - 2);
            if (!IsBoardSquare(t)) continue;
            const int o = b.m_pKiki[opp][t];
            const int s = b.m_pKiki[me][t];
            double w = kBoxWeight[r][c];
            // For example, weight 10 with o = 1 and s = 1 becomes 10 * 1.5 * 1.2 * 1.2 = 21.6,
            // which is 22 at K = 180.
            if (o == 0) w *= 1.8;
            if (o == 1) w *= 1.5;
            if (s != 0) {
                w *= 1.2;
                if (s == o) w *= 1.2;
            }
            const uint8_t code = b.m_BoardInfo[t];
            // O's golds and silvers inside the box weigh 2.2 times more.
            if (Holds(b, opp, t) && (CodeKind(code) == kGold || CodeKind(code) == kSilver)) w *= 2.2;
            a.m_nImportance[t] += static_cast<int>(w * K / 180 + 0.5);
        }
    }
}

// O's rooks and bishops with few safe squares: S may trap them.
void ShutInSliders(CNodeAnalysis& a, const CBoard& b, int me, int opp) {
    for (int id = 0; id < b.m_nKomaNum; ++id) {
        const CKoma& k = b.m_Koma[id];
        if (k.m_nOwner != opp || !k.OnBoard() || (k.m_nKind != kRook && k.m_nKind != kBishop)) continue;
        int free = 0;
        for (const int8_t* d = kDirList[k.m_nKind]; *d >= 0; ++d) {
            const int off = DirOffset(*d, opp);
            int t = k.m_nPos + off;
            while (b.m_BoardInfo[t] == kEmpty) {
                if (b.m_pKiki[me][t] == 0) ++free;
                t += off;
            }
            // An S piece ending the line counts as a free square too, unless S defends it.
            if (Holds(b, me, t) && b.m_pKiki[me][t] == 0) ++free;
        }
        // Zero free squares add 24, one adds 14, two add 8; three or more add nothing.
        if (free <= 2) a.m_nImportance[k.m_nPos] += free == 0 ? 24 : free == 1 ? 14 : 8;
    }
}

// Looks at the square in front of each unpromoted board piece and weighs pawn pushes and bishop
// moves by side and progress.
void PawnsAndBishops(CNodeAnalysis& a, const CBoard& b, int me, int opp, double K) {
    for (int id = 0; id < b.m_nKomaNum; ++id) {
        const CKoma& k = b.m_Koma[id];
        if (!k.OnBoard() || k.m_bNari) continue;
        const int side = k.m_nOwner;
        const int t = k.m_nPos + DirOffset(1, side);
        if (!IsBoardSquare(t)) continue;
        const int own = b.m_pKiki[side][t];
        const int other = b.m_pKiki[side ^ 1][t];
        // The range counts as far within 3 rows of the far edge for S and within 4 for O.
        const bool far = FarRowOf(side, k.m_nPos) <= (side == me ? 3 : 4);
        if (k.m_nKind == kPawn && side == me && own == other) {
            a.m_nImportance[t] += far ? 5 : 2;
        } else if (k.m_nKind == kPawn && side == opp && K < 120 && own > other) {
            a.m_nImportance[t] += far ? 6 : 3;
        } else if (k.m_nKind == kBishop && side == me && K < 120) {
            // The weight falls with progress: K = 60 gives 5, and K = 119 gives 1 after
            // truncation.
            a.m_nImportance[t] += static_cast<int>(10 - K / 12);
        }
    }
}

// "NAME：" and the pieces' texts, or "なし".
std::string PieceLine(const char* name, const CBoard& b, const uint8_t* ids, int n) {
    // Each piece's text is followed by ", ", the last one included.
    std::string text = name;
    if (n == 0) return text + "なし\r\n";
    for (int i = 0; i < n; ++i) text += GetKomaText(b.m_Koma[ids[i]]) + ", ";
    return text + "\r\n";
}

const char* const kRankKanji[9] = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};

}  // namespace

// Must run before MakeNodeAnalysis, which only adds to m_nImportance and appends to the lists. -1
// marks no threat target and no form.
void CNodeAnalysis::Reset() {
    m_bComputed = 0;
    m_nOuteKomaNum = 0;
    m_nThreatValue = 0;
    m_nThreatTarget = -1;
    m_nThreatAttackerNum = 0;
    m_nKingSafety[0] = m_nKingSafety[1] = 0;
    m_nEscapeAttackerNum = 0;
    m_nNeighbourAttackerNum = 0;
    m_nFormID = -1;
    m_nGroupID = -1;
    m_dCastleScore = 0.0;
    std::fill(std::begin(m_nImportance), std::end(m_nImportance), 0);
    m_bThreat = 0;
    m_bInheritedThreat = 0;
}

// Threat runs first because its target feeds the importance step below. m_bComputed is set last,
// and NewAttacks and the text ignore the analysis until it is set.
void MakeNodeAnalysis(CNodeAnalysis& a, CBoard& b, const CForm* oppForm, const INodeKnowledge* knowledge) {
    const int me = b.m_nSide;
    const int opp = me ^ 1;
    // Progress is clamped to 0..180, the range the K / 180 factors assume.
    const double K = std::clamp(b.m_nProgress, 0, 180);
    const int kingSq = KingSquare(b, me);
    Threat(a, b, me, opp);
    FormValues(a, b, opp, oppForm, knowledge);
    Checkers(a, b, opp, kingSq);
    if (knowledge != nullptr) {
        a.m_nKingSafety[0] = knowledge->KingSafety(b, 0);
        a.m_nKingSafety[1] = knowledge->KingSafety(b, 1);
    }
    KingNeighbours(a, b, me, opp, kingSq);
    PromotionSquares(a, b, me, opp, kingSq, K);
    if (a.m_nThreatTarget >= 0)
        a.m_nImportance[b.m_Koma[a.m_nThreatTarget].m_nPos] += std::min(16, -a.m_nThreatValue);
    EnemyKingBox(a, b, me, opp, K);
    ShutInSliders(a, b, me, opp);
    PawnsAndBishops(a, b, me, opp, K);
    a.m_bComputed = 1;
}

std::string NodeAnalysisText(const CNodeAnalysis& a, const CBoard& b, const CForm* oppForm) {
    std::string text = "局面解析結果 ====================\r\n";
    // An analysis not yet computed prints only its header and one line.
    if (!a.m_bComputed) return text + "未解析\r\n";
    const int me = b.m_nSide;
    text += PieceLine("王手をかけている駒：", b, a.m_nOuteKoma, a.m_nOuteKomaNum);
    if (a.m_nThreatTarget < 0) {
        text += "相手からの駒交換：なし\r\n";
    } else {
        text += Format("相手からの駒交換値：%d  対象の駒：", a.m_nThreatValue) +
                GetKomaText(b.m_Koma[a.m_nThreatTarget]) + "\r\n";
    }
    // Names are printed only when a form was given and a form id was stored.
    const bool named = oppForm != nullptr && a.m_nFormID >= 0;
    text += Format("相手玉の囲い:%s  相手玉の囲いグループ:%s  囲いスコア:%.1f \r\n",
                   named ? oppForm->m_strName.c_str() : "",
                   named && a.m_nGroupID >= 0 ? oppForm->m_strGroup.c_str() : "", a.m_dCastleScore);
    text += PieceLine("駒交換の対象になっている駒に利きをつけている駒：", b, a.m_nThreatAttacker,
                      a.m_nThreatAttackerNum);
    text += Format("相手玉の守り評価：%d\r\n", a.m_nKingSafety[me ^ 1]);
    text += Format("　自玉の守り評価：%d\r\n", a.m_nKingSafety[me]);
    text += PieceLine("自玉の周辺に利いている相手の飛び駒：", b, a.m_nEscapeAttacker, a.m_nEscapeAttackerNum);
    text += PieceLine("自玉の周辺で利きが負けている位置に利いている相手駒：", b, a.m_nNeighbourAttacker,
                      a.m_nNeighbourAttackerNum);
    text += "相手からみて位置の評価がもっとも高い位置で利きが負けている場所：なし\r\n";
    text += "利き評価テーブル\r\n  ９ ８ ７ ６ ５ ４ ３ ２ １\r\n+---------------------------+\r\n";
    // Ranks 1 to 9 top to bottom, files 9 down to 1: the same order as kBoardSquares.
    for (int y = 1; y <= 9; ++y) {
        text += "|";
        for (int x = 9; x >= 1; --x) text += Format("%3d", a.m_nImportance[SquareIndex(x, y)]);
        text += std::string("|") + kRankKanji[y - 1] + "\r\n";
    }
    return text + "+---------------------------+\r\n\r\n=================================\r\n";
}

}  // namespace marovan
