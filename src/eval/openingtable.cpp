#include "eval/openingtable.h"

namespace marovan {

// Placeholder until the table is built and loaded: no formation is known.
bool LookupOpeningTable(const CBoard&, int, COpeningLookup& out) {
    out = COpeningLookup{};
    return false;
}

}  // namespace marovan
