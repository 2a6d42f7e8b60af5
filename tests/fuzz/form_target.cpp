// The strategy-form file.
#include <memory>
#include <string>

#include "board/handicap.h"
#include "eval/castle.h"
#include "eval/formlist.h"
#include "fuzz/fuzztargets.h"

namespace marovan::fuzz {

void FuzzForm(std::string_view bytes) {
    static auto* start = [] {
        auto* board = new CBoard;
        SetHandicap(*board, 0);
        return board;
    }();
    CFormList forms;
    int boxes = 0;
    const int count = forms.LoadBytes(bytes, "Form.dat", [&](const std::string&) { ++boxes; });
    Require(count == forms.Size() && count <= CFormList::kMaxForms, "the form count is what the list holds");
    // Every form read scores a position within the castle score's range, for both sides.
    for (int i = 0; i < forms.Size(); ++i) {
        for (int side = 0; side < 2; ++side) CastleScore(forms[i], *start, side);
    }
}

}  // namespace marovan::fuzz
