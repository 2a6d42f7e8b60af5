#include "board/newattacks.h"

#include "board/nodeanalysis.h"

namespace marovan {

// Until the attacks are valued every move gains nothing from them; the text keeps its shape so that
// the ordering breakdown reads the same before and after.
int NewAttacks(const CSST& move, const CBoard&, int, const CSST*, double, const CNodeAnalysis*, int,
               std::string* text) {
    if (text != nullptr) {
        *text += move.IsPass() ? "( 0                                                   )"
                               : "(自駒: 0 敵駒: 0 成: 0 敵飛利: 0 敵玉周利: 0 良利: 0 利T: 0 飛利: 0)";
    }
    return 0;
}

}  // namespace marovan
