#pragma once
// The position the window shows before the game logic takes over: an SFEN and USI moves played on it.
#include <string>
#include <vector>

#include "app/boardviewstate.h"

namespace marovan::desktop {

// The state and the move-list rows; false with one error line written when the SFEN or a move is
// refused.
bool BuildViewState(const std::string& sfen, const std::vector<std::string>& moves, bool flip,
                    CBoardViewState& state, std::vector<std::string>& rows);

}  // namespace marovan::desktop
