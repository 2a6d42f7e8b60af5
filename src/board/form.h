#pragma once
// Strategy forms (戦型): one castle (囲い) a side may build, with the weights of its pieces' squares,
// its worth and its group. The evaluation rewards progress toward the forms chosen for the two sides.
#include <atomic>
#include <cstdint>
#include <string>

#include "board/types.h"

namespace marovan {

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

}  // namespace marovan
