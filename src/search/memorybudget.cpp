#include "search/memorybudget.h"

#include <algorithm>
#include <cstdint>

namespace marovan {

namespace {
// Left to the engine, the tables take half the memory up to 400 MB; 256 MB always stay for the rest
// of the machine.
constexpr int kAutoMaxMB = 400;
constexpr int kKeepFreeMB = 256;
constexpr size_t kMB = size_t{1} << 20;
}  // namespace

int HashBudgetMB(int installedMB, int settingMB) {
    const int64_t installed = installedMB;
    const int64_t requested = settingMB == 0 ? std::min<int64_t>(installed / 2, kAutoMaxMB) : settingMB;
    int64_t budget = requested;
    if (installed - requested < kKeepFreeMB) budget = installed - kKeepFreeMB;
    return static_cast<int>(std::clamp<int64_t>(budget, kMinBudgetMB, kMaxBudgetMB));
}

CTableSizes DivideBudget(int budgetMB) {
    // Whole MB per share, in integers: the same as truncating 0.25 B etc. without rounding surprises.
    const size_t b = static_cast<size_t>(std::max(budgetMB, 0));
    CTableSizes s;
    s.m_nNormal = b * 25 / 100 * kMB;
    s.m_nTsumeOute = b * 10 / 100 * kMB;
    s.m_nTsumeUke = b * 25 / 100 * kMB;
    s.m_nSimilar = 0;
    s.m_nSennichite = 0x100000;
    s.m_nSST = b * 15 / 100 * kMB;
    return s;
}

}  // namespace marovan
