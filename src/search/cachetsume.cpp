#include "search/cachetsume.h"

#include "platform/spinlock.h"

namespace marovan {

bool CCacheTsume::ProbeDominant(const CCacheKey& key, CCacheTsumeCell& out) {
    if (m_pCells == nullptr) return false;
    // Black attacks in the attack table with Black to move, and in the defence table with White to move.
    const int attacker = m_nProbeMode == kProbeTsumeUke ? key.m_nSide ^ 1 : key.m_nSide;
    const int wantScore = attacker == 0 ? kMateScore : -kMateScore;
    const int wantOrder = attacker == 0 ? 1 : -1;
    bool found = false;
    // The exact look-up and the dominance scan walk the same chain, so one pass serves both: the
    // exact cell wins wherever it stands, else the first dominated proof met on the way.
    uint32_t slot = SlotOf(key);
    for (uint32_t n = 0; n < m_nCells; ++n) {
        CCacheTsumeCell& c = m_pCells[slot];
        {
            CSpinGuard guard(c.m_nLock);
            if (!c.IsValid()) break;
            if (c.Matches(key)) {
                out = c;
                return true;
            }
            if (c.m_nHash != key.m_nHash) {
                CountCollision();
            } else if (!found && c.m_nSide == key.m_nSide && c.m_nScore == wantScore) {
                const int order = CompareHands(key.m_nMochigomaPack, c.m_nMochigomaPack);
                if (order == 0 || order == wantOrder) {
                    out = c;
                    found = true;
                }
            }
        }
        if (++slot == m_nCells) slot = 0;
    }
    return found;
}

}  // namespace marovan
