#pragma once
// Choosing the strategy form a side builds toward, before each think.
#include <functional>
#include <string_view>

#include "eval/formlist.h"

namespace marovan {

class CBoard;

// Big group of a wanted name: "全戦型", "居飛車" (居飛車 and its castle groups) or "振り飛車".
std::string_view WantedBigGroup(std::string_view wanted);

// How many times a side's castle counts in the evaluation. A side asked for a particular strategy
// (anything but kAnyForm) weighs its castle three times: the learned numbers pull toward the camps
// that played best in the games they were fitted on, which need not be the castle asked for.
inline constexpr int kWantedCastleFactor = 3;
inline int CastleFactorFor(std::string_view wanted) { return wanted == kAnyForm ? 1 : kWantedCastleFactor; }

// The form `side` builds toward, or null. `wanted` is a form, castle group or big group name, or
// "全戦型"; `random` gives 0..32767 for the choice among start forms. A completed castle hands over
// to its follow-up form outside the endgame. With `log` the scores of every form are written.
const CForm* ChooseForm(const CBoard& board, int side, const CFormList& forms, std::string_view wanted,
                        bool log, const std::function<int()>& random);

}  // namespace marovan
