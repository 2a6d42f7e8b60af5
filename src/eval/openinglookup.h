#pragma once
// What the evaluation reads of the opening position table (序盤局面表): the counts of one side's king
// formation. The application owns the table; the evaluation only asks through this interface.
#include <cstdint>

namespace marovan {

class CBoard;

// The table's counts for one side's king formation.
struct COpeningLookup {
    int m_nBlack = 0;           // 先手-win weight
    int m_nWhite = 0;           // 後手-win weight
    double m_dNormalise = 0.0;  // used cells / total count of the table
};

class IOpeningTable {
public:
    virtual ~IOpeningTable() = default;
    // The cell of the formation round `side`'s king. False when the side has no formation or the
    // table holds no cell for it.
    virtual bool Lookup(const CBoard& board, int side, COpeningLookup& out) const = 0;
};

}  // namespace marovan
