/*
 * Asks ChooseForm for the kAnyForm choice, using a linear congruential generator whose state
 * restarts at 1 on each call.
 */
#include "cli/anyform.h"

#include <cstdint>

#include "eval/formchoice.h"

namespace marovan::cli {

const CForm* AnyForm(const CBoard& board, int side, const CFormList& forms) {
    uint32_t state = 1;
    auto random = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7fff);
    };
    return ChooseForm(board, side, forms, kAnyForm, false, random);
}

}  // namespace marovan::cli
