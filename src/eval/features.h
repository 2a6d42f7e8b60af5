#pragma once
// The king-safety and piece-activity features behind the evaluation's terms: the king's eight
// neighbours and 5 x 5 box, promotion threats, rook, bishop, lance, silver and knight activity, the
// lance pin, pawn ranks, the king on enemy lines, golds and silvers outside the king, the entering
// king and the pawn drop on the enemy king's file. Each is read from the board and, unless it says
// otherwise, is from 先手's point of view: a 後手 contribution enters negated. A feature that reads a
// king reads it only when it is on the board.
//
// The features that read parameters come for two number types (linearform.h): int64_t, the value,
// and CLinearValue, the value with its linear form in the parameters.
#include <cstdint>
#include <string>

#include "eval/blend.h"

namespace marovan {

class CBoard;
class CShogiParamManager;

// 玉の守り: the eight squares round `side`'s king. Positive is good for 先手, so a good 後手 king
// gives a negative value; 0 without a king. With `detail` the breakdown line is appended to it.
template <class V = int64_t>
V KingDefence(const CBoard& board, const CShogiParamManager& param, int side, std::string* detail);

// 玉の守り 玉周り24近傍: the 5 x 5 box round one king and what the evaluation reads from it.
struct CKingBox {
    static constexpr int kMaxPieces = 24;

    int m_nValue = 0;       // signed like every feature
    int m_nOwnTotal = 0;    // the king's side's attacks on the box squares, capped at 31
    int m_nEnemyTotal = 0;  // the other side's, capped at 31
    int m_bPincer1 = 0;     // 王の両側に相手の利きがある
    int m_bPincer2 = 0;     // 王の両側に相手の利きが勝っている
    int m_nPieceNum = 0;
    uint8_t m_nPieces[kMaxPieces] = {};  // KomaIDs of the non-king pieces in the box, in scan order
};
// Fills the box and returns its value (m_nValue as V).
template <class V = int64_t>
V KingBox(const CBoard& board, const CShogiParamManager& param, int side, CKingBox& box, std::string* detail);

// The two king values from `side`'s own view, larger when its king is safer: what the node analysis
// and the mate-threat estimate read.
int KingDefenceOwnView(const CBoard& board, const CShogiParamManager& param, int side);
int KingBoxOwnView(const CBoard& board, const CShogiParamManager& param, int side);

// 次に成れそう: the weighted promotion threats of both sides.
int PromotionThreats(const CBoard& board);

// 飛車の自由度, 動けない場合, 片方のみ龍がある.
struct CRookFeatures {
    int m_nForward = 0;
    int m_nSideways = 0;
    int m_nBackward = 0;
    int m_nImmobile = 0;
    int m_nOneSideRyu = 0;  // +1, -1 or 0
};
void RookFeatures(const CBoard& board, CRookFeatures& out);

// 角の自由度, 動けない場合, 片方のみ馬がある, 角頭の防御.
struct CBishopFeatures {
    int m_nForward = 0;
    int m_nBackward = 0;
    int m_nImmobile = 0;
    int m_nOneSideUma = 0;  // +1, -1 or 0
    int m_nHead = 0;
};
void BishopFeatures(const CBoard& board, CBishopFeatures& out);

// 香車の自由度.
int LanceFreedom(const CBoard& board);
// 歩の位取り, from the position set's pawn-rank table.
template <class V = int64_t>
V PawnRanks(const CBoard& board, const CShogiParamManager& param);
// 銀の働き, from the position set's silver tables.
template <class V = int64_t>
V Silvers(const CBoard& board, const CShogiParamManager& param);
// 香車でピン.
int LancePin(const CBoard& board);

// 玉が角筋にいる, 玉が飛車筋にいる, 玉が香筋にいる: per king (index = its side), each 0 or less.
struct CKingLines {
    int m_nBishop[2] = {};
    int m_nRook[2] = {};
    int m_nLance[2] = {};
};
void KingLines(const CBoard& board, CKingLines& out);

// 玉の外側の金銀.
int GoldSilverOutside(const CBoard& board);

// 入玉の評価, 入玉(玉のY位置), 玉のY位置. The buckets and per-side sums are kept raw; the breakdown
// prints them divided by 256.
struct CEnteringKing {
    int64_t m_nValue = 0;      // entering-king value
    int64_t m_nRankBonus = 0;  // 入玉(玉のY位置)
    int64_t m_nRankTable = 0;  // 玉のY位置
    int64_t m_nSente = 0;
    int64_t m_nGote = 0;
    int64_t m_nHard = 0;
    int64_t m_nSoft = 0;
};
// The three terms in the number type of the caller; `out` gets their values.
template <class V>
struct CEnteringKingTerms {
    V m_Value = 0;
    V m_RankBonus = 0;
    V m_RankTable = 0;
};
// `defence0` and `defence1` are the two king-defence values (KingDefence of each side): their signs
// choose the buckets.
template <class V = int64_t>
CEnteringKingTerms<V> EnteringKing(const CBoard& board, const CShogiParamManager& param, const CBlend& blend,
                                   int defence0, int defence1, CEnteringKing& out);

// 相手玉の筋に歩打: u per side (index = the side that drops), before the evaluation weights u0 - u1.
void PawnDropOnKingFile(const CBoard& board, int u[2]);

// 桂馬評価, already blended.
template <class V = int64_t>
V Knights(const CBoard& board, const CShogiParamManager& param, const CBlend& blend);

}  // namespace marovan
