/*
 * Turns a progress report into one line of text, in English or Japanese, with the node count,
 * seconds, the root's proof and disproof numbers and the head of the path being searched. Both
 * versions share the same path text.
 */
#include "search/dfpnprogress.h"

#include "board/sfen.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// The path can be hundreds of plies; its head says where the search is.
std::string PathText(const CDfpnProgress& p) {
    // Only the first 24 plies are written. A 100-ply path shows 24 moves and then " ... (100)", so
    // the total length is still visible.
    constexpr int kShownPlies = 24;
    std::string text;
    for (int i = 0; i < p.m_nLineLength && i < kShownPlies; ++i) {
        text += ' ';
        text += GetUsiMove(p.m_pLine[i]);
    }
    if (p.m_nLineLength > kShownPlies) text += Format(" ... (%d)", p.m_nLineLength);
    return text;
}

}  // namespace

std::string DfpnProgressText(const CDfpnProgress& p) {
    // The count is cast to unsigned long long so that it matches %llu whatever type uint64_t is on
    // the platform.
    return Format("nodes %llu time %.1fs pn %u dn %u line", static_cast<unsigned long long>(p.m_nNodes),
                  p.m_dSeconds, p.m_nPn, p.m_nDn) +
           PathText(p);
}

std::string DfpnProgressTextJa(const CDfpnProgress& p) {
    return Format("局面数:%llu 時間:%.1f秒 証明数:%u 反証数:%u 探索中:",
                  static_cast<unsigned long long>(p.m_nNodes), p.m_dSeconds, p.m_nPn, p.m_nDn) +
           PathText(p);
}

}  // namespace marovan
