#pragma once
// The static evaluation: one position to one score, from 先手's (side 0's) point of view whatever
// side is to move. About fifty table-driven terms, each blended over the three phase sets by the
// board's progress.
#include <cstdint>
#include <string>

namespace marovan {

class CBoard;
class CEvalTPT;
class CLinearValue;
class CShogiParamManager;
class IOpeningTable;
struct CForm;
struct CKingBox;
struct CShogiParamPosition;

inline constexpr int kEvalMate = 30000;    // the side to move is checkmated (signed against it)
inline constexpr int kEvalLimit = 29999;   // every other full evaluation lies within +-kEvalLimit
inline constexpr int kEvalLevelFull = 37;  // the highest thinking level

// What an evaluation reads besides the board: the parameter sets, the shared cache, the thinking
// level of the current search (its level gates stop lower levels after the cheaper terms) and the
// opening position table.
struct CEvalContext {
    const CShogiParamManager* m_pParam = nullptr;
    CEvalTPT* m_pCache = nullptr;  // null: no cache
    int m_nLevel = kEvalLevelFull;
    const IOpeningTable* m_pOpening = nullptr;  // null: T18 is 0
    // How many times each side's castle counts in T4: a side asked to build a particular strategy
    // weighs its castle more (CastleFactorFor), so that it builds the castle it was asked for.
    int m_nCastleFactor[2] = {1, 1};
};

// Every term of one evaluation, as the breakdown shows it (T-numbers are the order of addition).
struct CEvalTerms {
    int m_nProgress = 0, m_nW[3] = {};
    int64_t m_nT1 = 0, m_nT2 = 0, m_nT3 = 0;
    int m_nCaptureTarget = -1;  // KomaID the best capture takes, -1 none
    int64_t m_nT4 = 0, m_nT5 = 0, m_nK[2] = {};
    int64_t m_nT6 = 0, m_nT7 = 0, m_nT8 = 0, m_nB[2] = {};
    int64_t m_nT9a = 0, m_nT9b = 0, m_nT9c = 0;
    int64_t m_nT10 = 0, m_nT11 = 0, m_nT12 = 0, m_nT13 = 0, m_nT14 = 0, m_nT15 = 0, m_nT16 = 0, m_nT17 = 0;
    int m_nH[2] = {}, m_nG[2] = {};
    int m_nCastle[2] = {};  // castle scores of the two forms
    int64_t m_nT18Score = 0, m_nT18Freq = 0, m_nO[2] = {};
    int64_t m_nT19[8] = {};  // 王手, 1..4 and 5+ replies, capturable checker, interposable checker
    int m_nReplies = -1;     // legal replies to check; -1 when not in check
    int64_t m_nT20 = 0, m_nKP[4] = {};  // m, e1, e2, a after their factors
    int64_t m_nT21 = 0, m_nT22 = 0, m_nT23 = 0, m_nT24 = 0, m_nT25 = 0, m_nT26 = 0, m_nT27 = 0, m_nT28 = 0,
            m_nT29 = 0, m_nT30 = 0;
    int64_t m_nT31[3] = {};  // freedom, immobile, one-side dragon
    int64_t m_nT32 = 0;
    int64_t m_nT33[4] = {};  // freedom, immobile, one-side horse, head
    int64_t m_nT34 = 0, m_nT35 = 0, m_nT36 = 0, m_nT37 = 0, m_nT38 = 0;
    int64_t m_nT39 = 0, m_nT40 = 0, m_nT41 = 0;
    int m_nLines[3][2] = {};  // bishop, rook, lance line values per king
    int64_t m_nT42 = 0, m_nT43 = 0;
    int64_t m_nT44[3] = {};       // entering king, king-rank bonus, king-rank table
    int64_t m_nEntering[4] = {};  // 先手, 後手, hard, soft (raw)
    int64_t m_nT45 = 0;
    int m_nU[2] = {};
    int64_t m_nT46 = 0, m_nT47 = 0, m_nT48 = 0;
    int64_t m_nTotal = 0;  // before the clamp
    int m_nScore = 0;
};

// The score of the position. Pure apart from the board's best-capture cache, which it may fill.
// form0 / form1: the strategy forms chosen for 先手 and 後手, either may be null. With `breakdown`
// every term is computed whatever the level, the cache is not read, and the breakdown is written
// to the output.
int Evaluate(const CEvalContext& ctx, CBoard& board, const CForm* form0, const CForm* form1, bool breakdown);

// Breakdown mode with the text appended to `text` instead of written to the output; `terms`, when
// given, receives every term.
int EvaluateBreakdown(const CEvalContext& ctx, CBoard& board, const CForm* form0, const CForm* form1,
                      std::string& text, CEvalTerms* terms = nullptr);

// The score at the full level without the cache, as a linear form of the parameters (linearform.h):
// its value is what Evaluate returns, its terms every parameter the score read, times its coefficient.
// The switches that hang on parameters (the entering-king buckets chosen by the king-defence signs,
// the clamp) are taken at the current values; a clamped score or a mate is a constant.
CLinearValue EvaluateLinear(const CEvalContext& ctx, CBoard& board, const CForm* form0, const CForm* form1);

// KPP24 of one king: every pair of the pieces in its 5 x 5 box, measured from the king in its own
// view, signed by the king's side. For int64_t and CLinearValue.
template <class V = int64_t>
V Kpp24(const CShogiParamPosition& pc, const CBoard& board, int side, const CKingBox& box);

// How likely `attacker` is to have a mate against the other side soon: its hand against the
// defender's hand and king safety. Used to decide whether a node deserves a mate search.
double MateThreat(const CShogiParamManager& param, const CBoard& board, int attacker);

}  // namespace marovan
