#include "search/dfpnprogress.h"

#include "board/sfen.h"
#include "platform/strformat.h"

namespace marovan {

std::string DfpnProgressText(const CDfpnProgress& p) {
    // The path can be hundreds of plies; its head says where the search is.
    constexpr int kShownPlies = 24;
    std::string text = Format("nodes %llu time %.1fs pn %u dn %u line",
                              static_cast<unsigned long long>(p.m_nNodes), p.m_dSeconds, p.m_nPn, p.m_nDn);
    for (int i = 0; i < p.m_nLineLength && i < kShownPlies; ++i) {
        text += ' ';
        text += GetUsiMove(p.m_pLine[i]);
    }
    if (p.m_nLineLength > kShownPlies) text += Format(" ... (%d plies)", p.m_nLineLength);
    return text;
}

}  // namespace marovan
