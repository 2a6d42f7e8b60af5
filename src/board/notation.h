#pragma once
// Texts of a single move.
#include <string>

#include "board/sst.h"

namespace marovan {

// The internal text used in logs and lists ("歩76-77  "), with optional score, deduct points and phase.
std::string GetString(const CSST& move, bool withScore = false, bool withDeduct = false, bool withPhase = false);

}  // namespace marovan
