#pragma once
// The one line a long solve shows of itself: nodes, time, the root's proof and disproof numbers and
// the path being searched, in USI moves.
#include <string>

#include "search/dfpn.h"

namespace marovan {

std::string DfpnProgressText(const CDfpnProgress& progress);
// The same for the output window and the desktop's status line.
std::string DfpnProgressTextJa(const CDfpnProgress& progress);

}  // namespace marovan
