#pragma once
// Strategy forms (戦型): one castle (囲い) a side may build, with the weights of its pieces' squares,
// its worth and its group. The evaluation rewards progress toward the forms chosen for the two sides.
#include <atomic>
#include <cstdint>
#include <string>

#include "board/types.h"

namespace marovan {

class CBoard;
class CShogiParamManager;
struct CBlend;

// Castle groups (group id 0..5), the rows of the phase sets' king-square-per-group table.
inline constexpr int kCastleGroupNum = 6;

// Reports something once per holder, however many threads ask how often. Copies start unreported.
class COnceFlag {
public:
    COnceFlag() = default;
    COnceFlag(const COnceFlag&) {}
    COnceFlag& operator=(const COnceFlag&) { return *this; }
    // True for the first caller only.
    bool First() const {
        return !m_bDone.load(std::memory_order_relaxed) && !m_bDone.exchange(true, std::memory_order_relaxed);
    }

private:
    mutable std::atomic<bool> m_bDone{false};
};

struct CForm {
    int16_t m_nWeight[2][kKindNum][kMailboxCells] = {};  // [side][kind][square]; 後手's is the point mirror
    int32_t m_nTotalWeight = 0;                          // value of the complete castle
    int32_t m_nFormID = -1;
    std::string m_strName;
    int32_t m_bStartForm = 0;
    int32_t m_nBasePoint = 0;
    int32_t m_nOuPos = 0;
    int32_t m_nHishaPos = 0;
    int32_t m_nAiteHishaPos = 0;
    int32_t m_nOuEndPos = -1;
    std::string m_strNext;
    std::string m_strBigGroup;
    int32_t m_nBigGroupID = 2;
    std::string m_strGroup;
    int32_t m_nGroupID = 6;  // 0..5; 6 not set; -1 unknown name

    // The evaluation's "が見つからない" line for a form without a castle group, written once.
    COnceFlag m_NoGroupReported;
};

// Castle score of `form` for `side` on the board: the weights of the side's pieces on their squares,
// x 256 / total weight, so 256 when the marked pieces all stand on their squares. 0 for a form
// without marked squares.
int CastleScore(const CForm& form, const CBoard& board, int side);

// 相手玉の囲いに対応した攻め: both sides' attacks against the other's castle, from the forms (either
// may be null), their castle scores and the blend weights; already blended. 0 until it is scored.
int64_t CastleAttack(const CBoard& board, const CShogiParamManager& param, const CForm* form0,
                     const CForm* form1, int score0, int score1, const CBlend& blend);

}  // namespace marovan
