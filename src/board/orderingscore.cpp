#include "board/orderingscore.h"

namespace marovan {

// Until the terms are written every move scores alike, so the phases keep their generation order.
void SetOrderingScore(CSST& move, CBoard&, const COrderingInput&) { move.m_nScore = 0; }

}  // namespace marovan
