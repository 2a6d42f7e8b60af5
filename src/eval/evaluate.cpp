#include "eval/evaluate.h"

#include <algorithm>
#include <cstdlib>

#include "board/board.h"
#include "board/cachecell.h"
#include "board/exchange.h"
#include "board/legalmoves.h"
#include "board/positiontext.h"
#include "board/progress.h"
#include "eval/blend.h"
#include "eval/castle.h"
#include "eval/evaltpt.h"
#include "eval/features.h"
#include "eval/linearform.h"
#include "eval/openinglookup.h"
#include "eval/param.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

using namespace param;
using Phases = std::array<CShogiParamPhase, 3>;

// Piece class of the position tables by [promoted][kind]: rook 0 .. pawn 6, dragon 7 .. と 12.
constexpr int kClass[2][kKindNum] = {{-1, 0, 1, 2, 3, 4, 5, 6}, {-1, 7, 8, 2, 9, 10, 11, 12}};

// Adjacent pairs (T24) relate a neighbour to a piece as seen from the piece's owner: 0 diagonally in
// front, 1 in front, 2 beside, 3 behind, 4 diagonally behind. Every pair is met once, from the piece
// on the smaller square toward these four steps; kPairRelation[o][k] is the relation, seen from side
// o, of the neighbour one step k away. From the neighbour's side the piece lies a step -k away, which
// for a side is what +k is for the other side.
constexpr int kPairStep[4] = {+1, +16, +17, +18};
constexpr int kPairRelation[2][4] = {{2, 4, 3, 4}, {2, 0, 1, 0}};

// Piece class by board code (owner, promoted, kind); kNoClass for kings, empty and off-board cells.
constexpr int kNoClass = 13;
struct CCodeClassTable {
    uint8_t cls[256];
    constexpr CCodeClassTable() : cls{} {
        for (int code = 0; code < 256; ++code) {
            const int kind = code & 7, nari = (code >> 3) & 1;
            cls[code] = code < 32 && kind != kKing ? static_cast<uint8_t>(kClass[nari][kind]) : kNoClass;
        }
    }
};
constexpr CCodeClassTable kCodeClass;

// Attack state of a piece's square (T25): 0 no attack, 1 own only, 2 both equal, 3 both with own
// more, 4 the enemy's more. Written without branches: the counts vary from piece to piece.
constexpr int AttackState(int own, int enemy) {
    const int more = enemy > own, none = enemy == 0, equal = enemy == own;
    return more * 4 + (1 - more) * (none * (own != 0) + (1 - none) * (3 - equal));
}
static_assert(AttackState(0, 0) == 0 && AttackState(2, 0) == 1 && AttackState(3, 3) == 2 &&
              AttackState(3, 1) == 3 && AttackState(1, 2) == 4 && AttackState(0, 1) == 4);

// Weights of the pieces in hand for the mate-threat estimate, by kind.
constexpr int kMateHandWeight[kKindNum] = {0, 5, 5, 7, 5, 3, 2, 1};

// The fixed bonus for a king left capturable by the side to move: far above any positional term.
constexpr int kCapturableKing = 4000;

constexpr int Chebyshev(int a, int b) {
    return std::max(std::abs(RankRow(a) - RankRow(b)), std::abs(FileColumn(a) - FileColumn(b)));
}

// A king's square and own-view place. An absent king stands, for the tables, on its owner's back
// rank in the middle file.
struct CKingPlace {
    bool m_bOnBoard = false;
    int m_nSq = -1;
    int m_nRow = 8;
    int m_nColumn = 4;
};
CKingPlace KingPlace(const CBoard& b, int side) {
    const CKoma* k = b.King(side);
    if (k == nullptr || !k->OnBoard()) return {};
    return {true, k->m_nPos, OwnRow(side, k->m_nPos), OwnColumn(side, k->m_nPos)};
}

// Where the breakdown goes: the output channel, a caller's string, or nowhere.
struct CTrace {
    bool m_bOn = false;
    std::string* m_pSink = nullptr;

    void Write(const std::string& text) const {
        if (!m_bOn || text.empty()) return;
        if (m_pSink != nullptr) {
            m_pSink->append(text);
        } else {
            Output(text);
        }
    }
};

const CShogiParamManager& NoParams() {
    static const CShogiParamManager none{std::filesystem::path{}};
    return none;
}

// T19's replies to check and checking-piece flags.
//
// 王手の駒を取れる (OUTE_KOMA_CAN_GET): exactly one piece gives check and some legal reply captures it,
// with the king or another piece.
// 王手の駒が飛び駒(合い駒できる) (OUTE_TOBI_KOMA): exactly one piece gives check, no legal reply captures
// it, it checks along a line from a distance (at least one empty square between it and the king),
// and some legal reply by a piece other than the king, moved or dropped, stands on such a square.
// A double check sets neither: only the king can answer it. The two are never both set.
struct CCheckReplies {
    int m_nCount = 0;
    int m_bCanCapture = 0;
    int m_bInterpose = 0;
};
CCheckReplies AnalyseCheck(CBoard& b) {
    CCheckReplies r;
    CSSTList600 moves;
    GenerateLegalMoves(b, moves);
    r.m_nCount = moves.Size();
    if (r.m_nCount == 0) return r;

    const int me = b.m_nSide, opp = me ^ 1;
    const int kingId = b.m_nKingID[me];
    const int kingSq = b.m_Koma[kingId].m_nPos;
    int checker = -1;
    int checkers = 0;
    const int listed = std::min<int>(b.m_pKiki[opp][kingSq], CBoard::kKikiListSize);
    for (int i = 0; i < listed; ++i) {
        const int id = b.m_pKikiKomaList[opp][kingSq][i];
        const uint8_t how = b.m_pKomaKiki[id][kingSq];
        if (how == 0 || how >= 128) continue;  // x-ray through a piece: not a check
        checker = id;
        ++checkers;
    }
    if (checkers != 1) return r;

    const int from = b.m_Koma[checker].m_nPos;
    for (const CSST& m : moves) {
        if (m.IsCapture() && m.m_nGetIndex == checker) {
            r.m_bCanCapture = 1;
            return r;
        }
    }
    const uint8_t how = b.m_pKomaKiki[checker][kingSq];
    if (how < 2) return r;  // a step or a jump: nothing can come between
    const int off = DirOffset(how - 2, opp);
    bool between[256] = {};
    for (int sq = from + off; sq != kingSq; sq += off) between[sq] = true;
    for (const CSST& m : moves) {
        if (m.m_nSrcIndex != kingId && between[m.m_nAfterPos]) {
            r.m_bInterpose = 1;
            break;
        }
    }
    return r;
}

std::string FormText(const char* label, const CForm* form, int score) {
    if (form == nullptr) return Format("  %s:[--] (--)", label);
    return Format("  %s:[%s] (%d)", label, form->m_strName.c_str(), score);
}

using ll = long long;

std::string BreakdownText(const CEvalTerms& t, const CBoard& b, const CForm* form0, const CForm* form1) {
    static const char* const kStageText[3] = {"フェーズ：序盤", "フェーズ：終盤", "フェーズ：中盤"};
    std::string s = "=========================\r\n";
    s += kStageText[static_cast<int>(b.m_eStage)];
    s += Format("(%d) w0:%d w1:%d w2:%d\r\n", t.m_nProgress, t.m_nW[0], t.m_nW[1], t.m_nW[2]);
    s += Format("駒得(盤駒):%lld  駒得(持ち駒):%lld\r\n", ll(t.m_nT2), ll(t.m_nT1));
    s += Format("互いの持ち駒の歩の数の組み合わせ:%lld\r\n", ll(t.m_nT14));
    s += Format("持ち駒の種類の数:%lld\r\n", ll(t.m_nT15));
    s += Format("盤面駒交換値:%lld  ", ll(t.m_nT3));
    if (t.m_nCaptureTarget >= 0)
        s += Format("対象の駒:%s", GetKomaText(b.m_Koma[t.m_nCaptureTarget]).c_str());
    s += "\r\n";
    s += Format("次に成れそう:%lld\r\n", ll(t.m_nT6));
    s += Format("KP(相対/絶対):%lld\r\n", ll(t.m_nT20));
    s += Format("KK絶対:%lld\r\n", ll(t.m_nT21));
    s += Format("KPP24:%lld\r\n", ll(t.m_nT22));
    s += Format("盤上の駒位置:%lld\r\n", ll(t.m_nT23));
    s += Format("隣接する２駒関係:%lld\r\n", ll(t.m_nT24));
    s += Format("駒の種類ごとの利き状態:%lld\r\n", ll(t.m_nT25));
    s += Format("歩を打てる筋の玉とのX軸の相対位置:%lld\r\n", ll(t.m_nT26));
    s += Format("囲いの基本防御点:%lld  囲い毎の玉の位置: %lld  玉囲い:%lld", ll(t.m_nT16), ll(t.m_nT17),
                ll(t.m_nT4));
    s += FormText("先手", form0, t.m_nCastle[0]);
    s += FormText("後手", form1, t.m_nCastle[1]);
    s += "\r\n";
    s += Format("序盤局面表:%lld (先手：%lld  後手: %lld)  序盤局面表出現頻度:%lld\r\n", ll(t.m_nT18Score),
                ll(t.m_nO[0]), ll(t.m_nO[1]), ll(t.m_nT18Freq));
    s += Format("玉の守り:%lld (先手:%lld  後手:%lld)\r\n", ll(t.m_nT5), ll(t.m_nK[0]), ll(t.m_nK[1]));
    s += Format("玉の守り 玉周り24近傍:%lld (先手:%lld  後手:%lld)\r\n", ll(t.m_nT8), ll(t.m_nB[0]),
                ll(t.m_nB[1]));
    s += Format(
        "玉の守り 自分と相手の利き数の総和の組み合わせ:%lld お互いの自分の利き数の総和の組み合わせ:%lld "
        "お互いの相手の利き数の総和の組み合わせ:%lld\r\n",
        ll(t.m_nT9a), ll(t.m_nT9b), ll(t.m_nT9c));
    s += Format("玉の守り 挟み込み1 王の両側に相手の利きがある:%lld (先手:%d  後手:%d)\r\n", ll(t.m_nT10),
                t.m_nH[0], t.m_nH[1]);
    s += Format("玉の守り 挟み込み2 王の両側に相手の利きが勝っている:%lld (先手:%d  後手:%d)\r\n",
                ll(t.m_nT11), t.m_nG[0], t.m_nG[1]);
    s += Format("玉の守り 玉頭の歩の有無:%lld\r\n", ll(t.m_nT12));
    s += Format("相手玉の囲いに対応した攻め:%lld\r\n", ll(t.m_nT13));
    s += Format("手番:%lld\r\n", ll(t.m_nT27));
    s += Format(
        "王手:%lld 王手受け手数(1手:%lld 2手:%lld 3手:%lld 4手:%lld 5手以上:%lld) 王手の駒を取れる:%lld "
        "王手の駒が飛び駒(合い駒できる):%lld\r\n",
        ll(t.m_nT19[0]), ll(t.m_nT19[1]), ll(t.m_nT19[2]), ll(t.m_nT19[3]), ll(t.m_nT19[4]), ll(t.m_nT19[5]),
        ll(t.m_nT19[6]), ll(t.m_nT19[7]));
    s += Format("王手をかけられている時に指し手の数:%d\r\n", t.m_nReplies);
    s += Format("香車持ち駒評価:%lld\r\n", ll(t.m_nT30));
    s += Format("飛車の自由度:%lld 動けない場合:%lld 片方のみ龍がある:%lld\r\n", ll(t.m_nT31[0]),
                ll(t.m_nT31[1]), ll(t.m_nT31[2]));
    s += Format("角の自由度:%lld 動けない場合:%lld 角の位置:%lld 片方のみ馬がある:%lld 角頭の防御:%lld\r\n",
                ll(t.m_nT33[0]), ll(t.m_nT33[1]), ll(t.m_nT32), ll(t.m_nT33[2]), ll(t.m_nT33[3]));
    s += Format("香車の自由度:%lld\r\n", ll(t.m_nT34));
    s += Format("歩の位取り:%lld  相手側に歩がない筋:%lld\r\n", ll(t.m_nT35), ll(t.m_nT36));
    s += Format("銀の働き:%lld\r\n", ll(t.m_nT37));
    s += Format("香車でピン:%lld\r\n", ll(t.m_nT38));
    s += Format("玉が角筋にいる:%lld (%d, %d)\r\n", ll(t.m_nT39), t.m_nLines[0][0], t.m_nLines[0][1]);
    s += Format("玉が飛車筋にいる:%lld (%d, %d)\r\n", ll(t.m_nT40), t.m_nLines[1][0], t.m_nLines[1][1]);
    s += Format("玉が香筋にいる:%lld (%d, %d)\r\n", ll(t.m_nT41), t.m_nLines[2][0], t.m_nLines[2][1]);
    s += Format("王飛接近:%lld\r\n", ll(t.m_nT42));
    s += Format("玉の外側の金銀:%lld\r\n", ll(t.m_nT43));
    s += Format(
        "入玉の評価:%lld(先手:%lld 後手:%lld 玉が堅い:%lld 玉が堅くない:%lld) 入玉(玉のY位置):%lld "
        "玉のY位置:%lld\r\n",
        ll(t.m_nT44[0]), ll(t.m_nEntering[0] / 256), ll(t.m_nEntering[1] / 256), ll(t.m_nEntering[2] / 256),
        ll(t.m_nEntering[3] / 256), ll(t.m_nT44[1]), ll(t.m_nT44[2]));
    s += Format("相手玉の筋に歩打:%lld (先手:%d 後手:%d)\r\n", ll(t.m_nT45), t.m_nU[0], t.m_nU[1]);
    s += Format("守りの金銀の総和:%lld\r\n", ll(t.m_nT46));
    s += Format("桂馬評価:%lld\r\n", ll(t.m_nT47));
    s += Format("歩切れ:%lld\r\n", ll(t.m_nT48));
    s += Format("■■■ 盤面評価値 : %d ■■■\r\n", t.m_nScore);
    return s;
}

// What the pass over the pieces gathers for the terms that use it.
template <class V>
struct CPieceSums {
    V m_nKpOwn = 0, m_nKpEnemyTurn = 0, m_nKpEnemy = 0, m_nKpAbs = 0;  // T20 before its factors
    V m_nPlace = 0, m_nAdjacent = 0;                                   // T23, T24
    V m_nState = 0, m_nOneSide = 0;                                    // T25, T36
    int64_t m_nBishopPos = 0, m_nRookNear = 0;                         // T32, T42
    int m_nGuards[2] = {};                                             // T46
    int m_nPawns[2] = {};                                              // T48: pawns on the board
};

// One evaluation. The terms are added in their fixed order; the level gates return the sum so far.
// V is the number type (linearform.h): int64_t adds the score up, CLinearValue also keeps it as a
// linear form of the parameters.
template <class V>
class CEvaluator {
    using R = CParamRead<V>;

public:
    CEvaluator(const CEvalContext& ctx, CBoard& board, const CForm* form0, const CForm* form1, bool breakdown,
               std::string* sink, CEvalTerms& terms)
        : m_Ctx(ctx),
          m_Param(ctx.m_pParam != nullptr ? *ctx.m_pParam : NoParams()),
          m_Phases(m_Param.Phases()),
          m_Pc(m_Param.Position()),
          m_Board(board),
          m_pForm{form0, form1},
          m_bBreakdown(breakdown),
          m_Trace{breakdown, sink},
          m_T(terms) {}

    int Run();
    // The sum Run returned, in the number type: after a level gate the sum so far.
    const V& Total() const { return m_nSum; }

private:
    V Blended(Named n) const { return R::Named(m_Blend, m_Phases, n); }
    // f x blend(n) / 128, the shape of most terms.
    V Weighted(int64_t f, Named n) const { return f * Blended(n) / 128; }
    bool Stop(bool gate) const { return gate && !m_bBreakdown; }
    // A term: its value for the breakdown, the term itself to the sum.
    void Add(int64_t& shown, const V& term) {
        shown = ValueOf(term);
        m_nSum += term;
    }
    int Result(int64_t score) {
        m_nSum = V(score);
        return static_cast<int>(score);
    }

    void Material();
    void Castle();
    void KingSafety();
    void KingDetail();
    void Hands();
    void Forms();
    void OpeningTable();
    bool Check();  // false: the side to move is mated
    void PieceTerms(int depth);
    void KingPieceTables();
    void KingKing();
    void Kpp24();
    void Placement();
    void Remaining();

    const CEvalContext& m_Ctx;
    const CShogiParamManager& m_Param;
    const Phases& m_Phases;
    const CShogiParamPosition& m_Pc;
    CBoard& m_Board;
    const CForm* m_pForm[2];
    const bool m_bBreakdown;
    const CTrace m_Trace;
    CEvalTerms& m_T;

    CBlend m_Blend;
    int m_nSide = 0;
    CKingPlace m_King[2];
    CKingBox m_Box[2];
    V m_nSum = 0;
    // KomaIDs of the non-king pieces on the board, gathered once for the terms that visit them all.
    uint8_t m_nPiece[kMaxPieces];
    int m_nPieceNum = 0;
    CPieceSums<V> m_Sums;
};

// T1 hand material, T2 board material, T3 the best capture of the side to move.
template <class V>
void CEvaluator<V>::Material() {
    V hand = 0;
    for (int kind = kRook; kind <= kPawn; ++kind) {
        for (int side = 0; side < 2; ++side) {
            const int n = std::min(m_Board.m_nMochigomaNum[side][kind], 18);
            if (n >= 1) hand += Sign(side) * R::Phase(m_Blend, m_Phases, kMochigomaVal, kind, n - 1);
        }
    }
    Add(m_T.m_nT1, hand / 128);

    V board = 0;
    for (int id = 0; id < m_Board.m_nKomaNum; ++id) {
        const CKoma& k = m_Board.m_Koma[id];
        if (!k.OnBoard() || k.m_nKind == kKing) continue;
        m_nPiece[m_nPieceNum++] = static_cast<uint8_t>(id);
        board += Sign(k.m_nOwner) * R::Pc(m_Pc, kKomaVal, k.m_nKind, k.m_bNari);
    }
    Add(m_T.m_nT2, TimesTrunc(board, m_Blend.Opening()));

    const int g = BestCapture(m_Board, m_nSide, &m_T.m_nCaptureTarget);
    Add(m_T.m_nT3, Weighted(g, KOMA_KOKAN_K));
}

// T4 castle, T5 king defence.
template <class V>
void CEvaluator<V>::Castle() {
    for (int side = 0; side < 2; ++side) {
        m_T.m_nCastle[side] = m_pForm[side] != nullptr ? CastleScore(*m_pForm[side], m_Board, side) : 0;
    }
    if (m_Blend.m_nM < 120)
        Add(m_T.m_nT4, (int64_t{m_T.m_nCastle[0]} * m_Ctx.m_nCastleFactor[0] -
                        int64_t{m_T.m_nCastle[1]} * m_Ctx.m_nCastleFactor[1]) *
                           Blended(KAKOI_K) / 32768);
    std::string detail;
    std::string* d = m_bBreakdown ? &detail : nullptr;
    const V k0 = KingDefence<V>(m_Board, m_Param, 0, d);
    const V k1 = KingDefence<V>(m_Board, m_Param, 1, d);
    m_T.m_nK[0] = ValueOf(k0);
    m_T.m_nK[1] = ValueOf(k1);
    m_Trace.Write(detail);
    Add(m_T.m_nT5, TimesTrunc(k0 + k1, m_Blend.Rising225()));
}

// T6 promotion threats, T7 capturable king, T8 king box, T9 attack totals round the kings.
template <class V>
void CEvaluator<V>::KingSafety() {
    Add(m_T.m_nT6, PromotionThreats(m_Board) * Blended(NARI_K) / 32768);
    // The side to move could take the king: the bonus is that side's, so its sign follows the side.
    if (m_Board.Oute(m_nSide) != 0) Add(m_T.m_nT7, V(Sign(m_nSide) * kCapturableKing));

    std::string detail;
    std::string* d = m_bBreakdown ? &detail : nullptr;
    const V b0 = KingBox<V>(m_Board, m_Param, 0, m_Box[0], d);
    const V b1 = KingBox<V>(m_Board, m_Param, 1, m_Box[1], d);
    m_Trace.Write(detail);
    m_T.m_nB[0] = m_Box[0].m_nValue;
    m_T.m_nB[1] = m_Box[1].m_nValue;
    Add(m_T.m_nT8, TimesTrunc(b0 + b1, m_Blend.Rising450()));

    const int own0 = std::min(m_Box[0].m_nOwnTotal, 31), opp0 = std::min(m_Box[0].m_nEnemyTotal, 31);
    const int own1 = std::min(m_Box[1].m_nOwnTotal, 31), opp1 = std::min(m_Box[1].m_nEnemyTotal, 31);
    Add(m_T.m_nT9a, (R::Phase(m_Blend, m_Phases, kKikiSumOwnEnemy, own0, opp0) -
                     R::Phase(m_Blend, m_Phases, kKikiSumOwnEnemy, own1, opp1)) /
                        100);
    Add(m_T.m_nT9b, R::Phase(m_Blend, m_Phases, kKikiSumOwn, own0, own1) / 100);
    Add(m_T.m_nT9c, R::Phase(m_Blend, m_Phases, kKikiSumEnemy, opp1, opp0) / 100);
}

// T10, T11 pincers, T12 pawn at the king's head, T13 attack against the enemy castle.
template <class V>
void CEvaluator<V>::KingDetail() {
    for (int side = 0; side < 2; ++side) {
        m_T.m_nH[side] = m_Box[side].m_bPincer1;
        m_T.m_nG[side] = m_Box[side].m_bPincer2;
    }
    Add(m_T.m_nT10, Weighted(m_T.m_nH[0] - m_T.m_nH[1], OU_DIFFENCE_HASAMI1));
    Add(m_T.m_nT11, Weighted(m_T.m_nG[0] - m_T.m_nG[1], OU_DIFFENCE_HASAMI2));

    // A pawn (or と) of the king's own side on one of the three squares straight in front of it;
    // other pieces do not stop the look.
    int head[2] = {};
    for (int side = 0; side < 2; ++side) {
        if (!m_King[side].m_bOnBoard) continue;
        const int off = DirOffset(1, side);
        int sq = m_King[side].m_nSq;
        for (int i = 0; i < 3; ++i) {
            sq += off;
            if (m_Board.m_Board[sq] == kOffBoard) break;
            const uint8_t code = m_Board.m_BoardInfo[sq];
            if (m_Board.m_Board[sq] != kEmpty && CodeKind(code) == kPawn && CodeOwner(code) == side) {
                head[side] = 1;
                break;
            }
        }
    }
    Add(m_T.m_nT12, Weighted(head[0] - head[1], OU_DIFFENCE_EXIST_FU));

    Add(m_T.m_nT13, CastleAttack<V>(m_Board, m_Param, m_pForm[0], m_pForm[1], m_T.m_nCastle[0],
                                    m_T.m_nCastle[1], m_Blend));
}

// T14 hand pawns, T15 hand variety.
template <class V>
void CEvaluator<V>::Hands() {
    const auto& hand = m_Board.m_nMochigomaNum;
    Add(m_T.m_nT14, R::Phase(m_Blend, m_Phases, kMochigomaFuCount, std::min(hand[0][kPawn], 3),
                             std::min(hand[1][kPawn], 3)) /
                        128);

    V variety = 0;
    for (int side = 0; side < 2; ++side) {
        int kinds = 0;
        for (int kind = kRook; kind <= kLance; ++kind) kinds += hand[side][kind] > 0 ? 1 : 0;
        const int pawns = hand[side][kPawn] > 0 ? 1 : 0;
        variety += Sign(side) * (R::Phase(m_Blend, m_Phases, kMochigomaTypeCount, pawns, kinds) +
                                 R::Phase(m_Blend, m_Phases, kMochigomaTypeCount, 2, kinds + pawns));
    }
    Add(m_T.m_nT15, variety / 128);
}

// T16 castle base points, T17 king square per castle group.
template <class V>
void CEvaluator<V>::Forms() {
    if (m_Blend.m_nM >= 120) return;
    int base[2] = {};
    V place = 0;
    for (int side = 0; side < 2; ++side) {
        const CForm* form = m_pForm[side];
        if (form == nullptr) continue;
        base[side] = form->m_nBasePoint;
        const int group = form->m_nGroupID;
        if (group < 0 || group >= kCastleGroupNum) {
            // Broken form data: say so once, not at every node of every search.
            if (group == -1 && form->m_NoGroupReported.First())
                OutputError(form->m_strName + "が見つからない\r\n");
            continue;
        }
        const int sq = 9 * m_King[side].m_nRow + m_King[side].m_nColumn;
        place += Sign(side) * R::Phase(m_Blend, m_Phases, kKakoiOuPos, group, sq);
    }
    Add(m_T.m_nT16, Weighted(base[0] - base[1], KAKOI_BASE));
    Add(m_T.m_nT17, place / 128);
}

// T18 opening table.
template <class V>
void CEvaluator<V>::OpeningTable() {
    if (m_Blend.m_nM >= 90 || m_Ctx.m_pOpening == nullptr) return;
    int64_t freq[2] = {};
    for (int side = 0; side < 2; ++side) {
        COpeningLookup cell;
        if (!m_Ctx.m_pOpening->Lookup(m_Board, side, cell)) continue;
        const int own = side == 0 ? cell.m_nBlack : cell.m_nWhite;
        const int other = side == 0 ? cell.m_nWhite : cell.m_nBlack;
        const double ratio = other == 0 ? 1.0 : double(own) / other;
        const double d = (cell.m_nBlack + cell.m_nWhite) * cell.m_dNormalise;
        freq[side] = static_cast<int64_t>(std::min(d, 4.0) * 32);
        m_T.m_nO[side] = static_cast<int64_t>(std::min(d * ratio, 30.0) * 256);
    }
    Add(m_T.m_nT18Score, (m_T.m_nO[0] - m_T.m_nO[1]) * Blended(OPENING_TPT_K) / 32768);
    Add(m_T.m_nT18Freq, Weighted(freq[0] - freq[1], OPENING_TPT_FREQ));
}

// T19 check: the replies counted with the complete legal-move generator. The in-check generator of
// the search keeps only supported interpositions and would call positions mate that are not.
template <class V>
bool CEvaluator<V>::Check() {
    if (!m_Board.InCheck()) return true;
    const CCheckReplies r = AnalyseCheck(m_Board);
    if (r.m_nCount == 0) return false;
    m_T.m_nReplies = r.m_nCount;
    const int n = r.m_nCount;
    const int flag[8] = {1, n == 1, n == 2, n == 3, n == 4, n >= 5, r.m_bCanCapture, r.m_bInterpose};
    static constexpr Named kParam[8] = {OUTE,        OUTE_AVOID1,     OUTE_AVOID2,       OUTE_AVOID3,
                                        OUTE_AVOID4, OUTE_AVOID_MANY, OUTE_KOMA_CAN_GET, OUTE_TOBI_KOMA};
    for (int i = 0; i < 8; ++i) Add(m_T.m_nT19[i], Weighted(Sign(m_nSide) * flag[i], kParam[i]));
    return true;
}

// One pass over the pieces on the board for every term that visits them one by one: KP (depth 1),
// placement and adjacent pairs (2), attack states and the per-kind counts of the later terms (3).
template <class V>
void CEvaluator<V>::PieceTerms(int depth) {
    CPieceSums<V>& p = m_Sums;
    const CBoard& b = m_Board;
    for (int i = 0; i < m_nPieceNum; ++i) {
        const CKoma& k = b.m_Koma[m_nPiece[i]];
        const int o = k.m_nOwner, e = o ^ 1, s = Sign(o), sq = k.m_nPos;
        const int cls = kClass[k.m_bNari][k.m_nKind];
        const int ownKiki = b.m_pKiki[o][sq], enemyKiki = b.m_pKiki[e][sq];
        const int attacks = (ownKiki != 0 ? 1 : 0) + (enemyKiki != 0 ? 2 : 0);
        const int row = OwnRow(o, sq), col = OwnColumn(o, sq);  // the enemy sees 8 - row, 8 - col

        // T20 KP.
        const CKingPlace& own = m_King[o];
        const CKingPlace& enemy = m_King[e];
        p.m_nKpOwn += s * R::Pc(m_Pc, kKpRelOwn, cls, std::abs(col - own.m_nColumn), row - own.m_nRow + 8);
        const int fd = std::abs(8 - col - enemy.m_nColumn), rd = 8 - row - enemy.m_nRow + 8;
        p.m_nKpEnemyTurn += s * R::Pc(m_Pc, kKpRelEnemy, o == m_nSide ? 0 : 1, cls, fd, rd, attacks);
        p.m_nKpEnemy += s * R::Pc(m_Pc, kKpRelEnemy, 2, cls, fd, rd, attacks);
        if (own.m_nRow >= 5)
            p.m_nKpAbs += s * R::Pc(m_Pc, kKpAbsOwn, own.m_nRow - 5, own.m_nColumn, cls, 9 * row + col);
        if (depth < 2) continue;

        // T23 placement.
        p.m_nPlace += s * R::Pc(m_Pc, kKomaPosKiki, cls, 9 * row + col, attacks);
        // T24: each adjacent pair once, from the piece on the smaller square, in both pieces' views.
        for (int n = 0; n < 4; ++n) {
            const uint8_t code = b.m_BoardInfo[sq + kPairStep[n]];
            const int ncls = kCodeClass.cls[code];
            if (ncls == kNoClass) continue;  // empty, off the board or a king
            const int no = CodeOwner(code);
            const int relX = kPairRelation[o][n], relY = kPairRelation[no ^ 1][n];
            if (no == o) {
                p.m_nAdjacent +=
                    s * (R::Pc(m_Pc, kAdjOwn, cls, ncls, relX) + R::Pc(m_Pc, kAdjOwn, ncls, cls, relY));
            } else {
                p.m_nAdjacent += s * (R::Pc(m_Pc, kAdjEnemy, o == m_nSide ? 0 : 1, cls, ncls, relX) -
                                      R::Pc(m_Pc, kAdjEnemy, no == m_nSide ? 0 : 1, ncls, cls, relY));
            }
        }
        if (depth < 3) continue;

        // T25 attack state.
        const int st = AttackState(ownKiki, enemyKiki);
        p.m_nState += s * (R::Pc(m_Pc, kKikiState, cls, st) + R::Pc(m_Pc, kKikiStateY, cls, st, row));
        switch (k.m_nKind) {
            case kPawn:  // T48 counts, T36 files without enemy pawns
                ++p.m_nPawns[o];
                if (!k.m_bNari && b.m_nFuFile[e][FileColumn(sq)] == 0) {
                    p.m_nOneSide += s * R::Phase(m_Blend, m_Phases, kFuRankOneSide, row);
                }
                break;
            case kBishop: {  // T32 bishops on edge files and ranks
                const int c = FileColumn(sq), r = RankRow(sq);
                int pen = 0;
                if (c == 0 || c == 8) pen -= 6;
                if (c == 1 || c == 7) pen -= 3;
                if (r == 0 || r == 8) pen -= 6;
                if (r == 1 || r == 7) pen -= 3;
                p.m_nBishopPos += s * pen;
                break;
            }
            case kRook:  // T42 rook near its own king
                if (own.m_bOnBoard) p.m_nRookNear += s * (Chebyshev(sq, own.m_nSq) - 8);
                break;
            case kGold:
            case kSilver:  // T46 defenders near the own king
                if (own.m_bOnBoard && Chebyshev(sq, own.m_nSq) <= 2) ++p.m_nGuards[o];
                break;
            default:
                break;
        }
    }
}

// T20 KP: every piece against its own king and against the enemy king.
template <class V>
void CEvaluator<V>::KingPieceTables() {
    PieceTerms(m_bBreakdown || m_Ctx.m_nLevel >= 7 ? 3 : m_Ctx.m_nLevel == 6 ? 2 : 1);
    const double mm = m_Blend.m_nM;
    const V kp[4] = {
        TimesTrunc(m_Sums.m_nKpOwn, mm / 450 + 0.6), TimesTrunc(m_Sums.m_nKpEnemyTurn, mm / 300 + 0.2),
        TimesTrunc(m_Sums.m_nKpEnemy, mm / 300 + 0.6), TimesTrunc(m_Sums.m_nKpAbs, mm / 900 + 0.8)};
    for (int i = 0; i < 4; ++i) m_T.m_nKP[i] = ValueOf(kp[i]);
    Add(m_T.m_nT20, kp[0] + kp[1] + kp[2] + kp[3]);
    if (m_bBreakdown) {
        m_Trace.Write(
            Format("KP[%lld] 相対(自駒):%lld 相対(相手駒.手番考慮):%lld 相対(相手駒.手番考慮なし):%lld "
                   "絶対(自駒):%lld\r\n",
                   ll(m_T.m_nT20), ll(m_T.m_nKP[0]), ll(m_T.m_nKP[1]), ll(m_T.m_nKP[2]), ll(m_T.m_nKP[3])));
    }
}

// T21 KK: only for kings still at home.
template <class V>
void CEvaluator<V>::KingKing() {
    const CKingPlace& k0 = m_King[0];
    const int row1 = 8 - m_King[1].m_nRow, col1 = 8 - m_King[1].m_nColumn;  // 後手's king, absolute
    if (k0.m_nRow >= 5 && row1 <= 3)
        Add(m_T.m_nT21, R::Pc(m_Pc, kKkAbs, k0.m_nRow - 5, k0.m_nColumn, row1, col1));
}

// T22 KPP24: every pair of pieces inside a king's 5 x 5 box, seen from that king.
template <class V>
void CEvaluator<V>::Kpp24() {
    Add(m_T.m_nT22,
        marovan::Kpp24<V>(m_Pc, m_Board, 0, m_Box[0]) + marovan::Kpp24<V>(m_Pc, m_Board, 1, m_Box[1]));
}

// T23 piece placement, T24 adjacent pairs.
template <class V>
void CEvaluator<V>::Placement() {
    Add(m_T.m_nT23, TimesTrunc(m_Sums.m_nPlace, m_Blend.Fading()));
    Add(m_T.m_nT24, TimesTrunc(m_Sums.m_nAdjacent, m_Blend.Rising900()));
}

// T25 .. T48.
template <class V>
void CEvaluator<V>::Remaining() {
    const CBoard& b = m_Board;
    const int stm = m_nSide, turnSign = Sign(stm);

    const int64_t bishopPos = m_Sums.m_nBishopPos, rookNear = m_Sums.m_nRookNear;
    const int* guards = m_Sums.m_nGuards;
    const int* pawnsOnBoard = m_Sums.m_nPawns;

    // T25 attack state per piece.
    Add(m_T.m_nT25, TimesTrunc(m_Sums.m_nState, m_Blend.Rising450()));

    // T26 pawn-drop files.
    const bool bothKings = m_King[0].m_bOnBoard && m_King[1].m_bOnBoard;
    if (bothKings) {
        V drop = 0;
        for (int side = 0; side < 2; ++side) {
            if (b.m_nMochigomaNum[side][kPawn] == 0) continue;
            const int ownCol = FileColumn(m_King[side].m_nSq), enemyCol = FileColumn(m_King[side ^ 1].m_nSq);
            for (int col = 0; col < 9; ++col) {
                if (b.m_nFuFile[side][col] != 0) continue;
                drop += Sign(side) * (R::Pc(m_Pc, kFuDropOwnKing, std::abs(col - ownCol)) +
                                      R::Pc(m_Pc, kFuDropEnemyKing, std::abs(col - enemyCol)));
            }
        }
        Add(m_T.m_nT26, drop);
    }

    // T27 side to move.
    Add(m_T.m_nT27, Weighted(turnSign, TEBAN_K));

    // T28 knight-drop check, T29 gold drop at the king's head: threats against the side to move.
    const int enemy = stm ^ 1;
    const CKingPlace& king = m_King[stm];
    if (king.m_bOnBoard && b.m_nMochigomaNum[enemy][kKnight] > 0) {
        for (int dir = 8; dir <= 9; ++dir) {
            const int sq = king.m_nSq + DirOffset(dir, stm);
            if (b.m_Board[sq] == kEmpty && b.m_pKiki[enemy][sq] >= b.m_pKiki[stm][sq]) {
                Add(m_T.m_nT28, Weighted(turnSign, KEIMA_OUTE));
                break;
            }
        }
    }
    if (king.m_bOnBoard && b.m_nMochigomaNum[enemy][kGold] > 0 && king.m_nRow == 8) {
        const int sq = king.m_nSq + DirOffset(1, stm);
        if (b.m_pKiki[enemy][sq] > 0 && b.m_pKiki[stm][sq] == 1)
            Add(m_T.m_nT29, Weighted(turnSign, GYOKUTOU_KIN_OUTE));
    }

    // T30 lance in hand against no pawn in hand.
    const auto& hand = b.m_nMochigomaNum;
    const int lance = (hand[0][kPawn] == 0 && hand[1][kLance] > 0 ? 1 : 0) -
                      (hand[1][kPawn] == 0 && hand[0][kLance] > 0 ? 1 : 0);
    Add(m_T.m_nT30, Weighted(lance, FU_KIRE_KYOSHA));

    // T31 rooks.
    CRookFeatures rook;
    RookFeatures(b, rook);
    Add(m_T.m_nT31[0],
        (rook.m_nForward * Blended(HISHA_FREE_FORW) + rook.m_nSideways * Blended(HISHA_FREE_HORZ) +
         rook.m_nBackward * Blended(HISHA_FREE_BACK)) /
            128);
    Add(m_T.m_nT31[1], Weighted(rook.m_nImmobile, HISHA_CANT_MOVE));
    Add(m_T.m_nT31[2], Weighted(rook.m_nOneSideRyu, ONE_SIDE_RYU));

    // T32 bishop position, T33 bishops.
    Add(m_T.m_nT32, Weighted(bishopPos, KAKU_POS));
    CBishopFeatures bishop;
    BishopFeatures(b, bishop);
    Add(m_T.m_nT33[0],
        (bishop.m_nForward * Blended(KAKU_FREE_FORW) + bishop.m_nBackward * Blended(KAKU_FREE_BACK)) / 128);
    Add(m_T.m_nT33[1], Weighted(bishop.m_nImmobile, KAKU_CANT_MOVE));
    Add(m_T.m_nT33[2], Weighted(bishop.m_nOneSideUma, ONE_SIDE_UMA));
    Add(m_T.m_nT33[3], Weighted(bishop.m_nHead, KAKU_HEAD_DIFFENCE));

    // T34 lance freedom, T35 pawn ranks, T36 files without enemy pawns, T37 silvers, T38 lance pin.
    Add(m_T.m_nT34, Weighted(LanceFreedom(b), KYOSHA_FREE_K));
    Add(m_T.m_nT35, TimesTrunc(PawnRanks<V>(b, m_Param), m_Blend.Fading()));
    Add(m_T.m_nT36, m_Sums.m_nOneSide / 128);
    Add(m_T.m_nT37, Silvers<V>(b, m_Param));
    Add(m_T.m_nT38, Weighted(LancePin(b), KYOSHA_PIN_K));

    // T39 .. T41 the kings on enemy lines.
    CKingLines lines;
    KingLines(b, lines);
    for (int side = 0; side < 2; ++side) {
        m_T.m_nLines[0][side] = lines.m_nBishop[side];
        m_T.m_nLines[1][side] = lines.m_nRook[side];
        m_T.m_nLines[2][side] = lines.m_nLance[side];
    }
    Add(m_T.m_nT39, Weighted(lines.m_nBishop[0] - lines.m_nBishop[1], OU_KAKU_SUJI_K));
    Add(m_T.m_nT40, Weighted(lines.m_nRook[0] - lines.m_nRook[1], OU_HISHA_SUJI_K));
    Add(m_T.m_nT41, Weighted(lines.m_nLance[0] - lines.m_nLance[1], OU_KYOSHA_SUJI_K));

    // T42 rook near its own king: only before the endgame.
    if (b.m_eStage == Stage::kJoban || b.m_eStage == Stage::kChuuban)
        Add(m_T.m_nT42, Weighted(rookNear, OU_HISHA_KYORI_K));

    // T43 golds and silvers outside the king, T44 entering king, T45 pawn drop on the king's file.
    Add(m_T.m_nT43, Weighted(GoldSilverOutside(b), OU_KIN_GIN_K));
    CEnteringKing entering;
    // The buckets follow the signs of the king-defence values as they are now.
    const CEnteringKingTerms<V> enteringTerms = EnteringKing<V>(
        b, m_Param, m_Blend, static_cast<int>(m_T.m_nK[0]), static_cast<int>(m_T.m_nK[1]), entering);
    Add(m_T.m_nT44[0], enteringTerms.m_Value);
    Add(m_T.m_nT44[1], enteringTerms.m_RankBonus);
    Add(m_T.m_nT44[2], enteringTerms.m_RankTable);
    m_T.m_nEntering[0] = entering.m_nSente;
    m_T.m_nEntering[1] = entering.m_nGote;
    m_T.m_nEntering[2] = entering.m_nHard;
    m_T.m_nEntering[3] = entering.m_nSoft;
    PawnDropOnKingFile(b, m_T.m_nU);
    Add(m_T.m_nT45, Weighted(m_T.m_nU[0] - m_T.m_nU[1], OU_SUJI_UCHI_FU));

    // T46 defending golds and silvers.
    if (bothKings) {
        Add(m_T.m_nT46, (R::Phase(m_Blend, m_Phases, kKinGinSum, guards[0]) -
                         R::Phase(m_Blend, m_Phases, kKinGinSum, guards[1])) /
                            128);
    }

    // T47 knights, T48 pawn shortage.
    Add(m_T.m_nT47, Knights<V>(b, m_Param, m_Blend));
    if (hand[0][kPawn] > 0 || hand[1][kPawn] > 0) {
        const int f = (hand[0][kPawn] == 0 && pawnsOnBoard[0] < pawnsOnBoard[1] ? 1 : 0) -
                      (hand[1][kPawn] == 0 && pawnsOnBoard[1] < pawnsOnBoard[0] ? 1 : 0);
        Add(m_T.m_nT48, Weighted(f, FU_KIRE));
    }
}

template <class V>
int CEvaluator<V>::Run() {
    CEvalTPT* cache = m_Ctx.m_pCache != nullptr && m_Ctx.m_pCache->IsReady() ? m_Ctx.m_pCache : nullptr;
    const CCacheKey key = CCacheKey::Of(m_Board);
    if (cache != nullptr && !m_bBreakdown) {
        const int hit = cache->Lookup(key);
        if (hit != CEvalTPT::kMiss) return hit;
    }
    m_Trace.Write("\r\n＋＋＋　盤面評価情報　＋＋＋\r\n");

    const int level = m_Ctx.m_nLevel;
    m_nSide = m_Board.m_nSide;
    m_Blend = CBlend::FromProgress(m_Board.m_nProgress);
    m_T.m_nProgress = m_Board.m_nProgress;
    for (int i = 0; i < 3; ++i) m_T.m_nW[i] = m_Blend.m_nW[i];
    m_King[0] = KingPlace(m_Board, 0);
    m_King[1] = KingPlace(m_Board, 1);

    Material();
    if (Stop(level <= 1)) return static_cast<int>(ValueOf(m_nSum));
    Castle();
    if (Stop(level < 4)) return static_cast<int>(ValueOf(m_nSum));
    KingSafety();
    if (Stop(level == 4)) return static_cast<int>(ValueOf(m_nSum));
    KingDetail();
    Hands();
    Forms();
    OpeningTable();
    if (!Check()) return Result(m_nSide == 0 ? -kEvalMate : kEvalMate);
    KingPieceTables();
    if (Stop(level == 5)) return static_cast<int>(ValueOf(m_nSum));
    KingKing();
    Kpp24();
    Placement();
    if (Stop(level == 6)) return static_cast<int>(ValueOf(m_nSum));
    Remaining();

    const int64_t total = ValueOf(m_nSum);
    m_T.m_nTotal = total;
    int score;
    if (total < -kEvalLimit || total > kEvalLimit) {
        OutputError(Format("[ERR] 評価値がオーバーフローした! %lld\r\n", ll(total)));
        // Clamped, the score no longer moves with the parameters.
        score = Result(total < 0 ? -kEvalLimit : kEvalLimit);
    } else {
        score = static_cast<int>(total);
    }
    m_T.m_nScore = score;
    if (m_bBreakdown) m_Trace.Write(BreakdownText(m_T, m_Board, m_pForm[0], m_pForm[1]));
    if (cache != nullptr) cache->Store(key, score);
    return score;
}

}  // namespace

template <class V>
V Kpp24(const CShogiParamPosition& pc, const CBoard& board, int side, const CKingBox& box) {
    const CKingPlace king = KingPlace(board, side);
    if (!king.m_bOnBoard) return 0;
    int cls[CKingBox::kMaxPieces], rank[CKingBox::kMaxPieces], file[CKingBox::kMaxPieces];
    bool enemy[CKingBox::kMaxPieces];
    int n = 0;
    for (int i = 0; i < std::min(box.m_nPieceNum, CKingBox::kMaxPieces); ++i) {
        const CKoma& k = board.m_Koma[box.m_nPieces[i]];
        const int r = OwnRow(side, k.m_nPos) - king.m_nRow, f = OwnColumn(side, k.m_nPos) - king.m_nColumn;
        if (!k.OnBoard() || k.m_nKind == kKing || std::abs(r) > 2 || std::abs(f) > 2)
            continue;  // not in the box
        cls[n] = kClass[k.m_bNari][k.m_nKind];
        rank[n] = r;
        file[n] = f;
        enemy[n] = k.m_nOwner != side;
        ++n;
    }
    V sum = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            // The larger class first; on equal classes the later one in the list.
            const int first = cls[i] > cls[j] ? i : j;
            const int second = first == i ? j : i;
            // Seen with the second piece on the king's file or to its file-1 side.
            int firstFile = file[first], secondFile = file[second];
            if (secondFile < 0) {
                firstFile = -firstFile;
                secondFile = -secondFile;
            }
            sum += CParamRead<V>::Pc(pc, kKpp24, cls[second] + (enemy[second] ? 13 : 0), rank[second] + 2,
                                     secondFile, enemy[first] ? 1 : 0, cls[first], rank[first] + 2,
                                     firstFile + 2);
        }
    }
    return Sign(side) * sum;
}

template int64_t Kpp24<int64_t>(const CShogiParamPosition&, const CBoard&, int, const CKingBox&);
template CLinearValue Kpp24<CLinearValue>(const CShogiParamPosition&, const CBoard&, int, const CKingBox&);

int Evaluate(const CEvalContext& ctx, CBoard& board, const CForm* form0, const CForm* form1, bool breakdown) {
    CEvalTerms terms;
    return CEvaluator<int64_t>(ctx, board, form0, form1, breakdown, nullptr, terms).Run();
}

int EvaluateBreakdown(const CEvalContext& ctx, CBoard& board, const CForm* form0, const CForm* form1,
                      std::string& text, CEvalTerms* terms) {
    CEvalTerms local;
    return CEvaluator<int64_t>(ctx, board, form0, form1, true, &text, terms != nullptr ? *terms : local)
        .Run();
}

CLinearValue EvaluateLinear(const CEvalContext& ctx, CBoard& board, const CForm* form0, const CForm* form1) {
    CEvalContext full = ctx;
    full.m_pCache = nullptr;
    full.m_nLevel = kEvalLevelFull;
    CEvalTerms terms;
    CEvaluator<CLinearValue> evaluator(full, board, form0, form1, false, nullptr, terms);
    evaluator.Run();
    return evaluator.Total();
}

double MateThreat(const CShogiParamManager& param, const CBoard& board, int attacker) {
    const int defender = attacker ^ 1;
    double own = 0, other = 0;
    for (int kind = kRook; kind <= kPawn; ++kind) {
        own += kMateHandWeight[kind] * board.m_nMochigomaNum[attacker][kind];
        other += kMateHandWeight[kind] * board.m_nMochigomaNum[defender][kind];
    }
    return own - 0.3 * other - 0.1 * KingBoxOwnView(board, param, defender) -
           0.1 * KingDefenceOwnView(board, param, defender);
}

}  // namespace marovan
