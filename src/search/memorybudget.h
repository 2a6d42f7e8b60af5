#pragma once
// How much memory the position tables get, and how it is shared out among them.
#include <cstddef>

namespace marovan {

inline constexpr int kCacheCellBytes = 24;
inline constexpr int kCacheTsumeCellBytes = 32;
inline constexpr int kMinBudgetMB = 32;
inline constexpr int kMaxBudgetMB = 1200;

// Budget in MB from the installed memory and the HASH_SIZE setting (0 = automatic: half the memory,
// at most 400). At least 256 MB stay free for the rest of the machine; the result is kept within
// 32..1200.
int HashBudgetMB(int installedMB, int settingMB);

// Bytes of each table for a budget of whole MB: a quarter for each normal table, a tenth for the
// mate-attack table, a quarter for the mate-defence table, 15 % for the move-list store (each
// truncated to whole MB), one cell for the similar-mate table and 1 MB for the repetition table.
struct CTableSizes {
    size_t m_nNormal = 0;  // each of the two
    size_t m_nTsumeOute = 0;
    size_t m_nTsumeUke = 0;
    size_t m_nSimilar = 0;
    size_t m_nSennichite = 0;
    size_t m_nSST = 0;
};
CTableSizes DivideBudget(int budgetMB);

}  // namespace marovan
