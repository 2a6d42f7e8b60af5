#pragma once
// The opening position table (序盤局面表): how often, and with which result, each king formation
// occurred in a collection of game records. The evaluation reads one cell per king.
namespace marovan {

class CBoard;

// The table's counts for one side's king formation.
struct COpeningLookup {
    int m_nBlack = 0;           // 先手-win weight
    int m_nWhite = 0;           // 後手-win weight
    double m_dNormalise = 0.0;  // used cells / total count of the table
};

// Looks up the formation round `side`'s king. False when the side has no formation or the table
// holds no cell for it. The table is not built yet: always false.
bool LookupOpeningTable(const CBoard& board, int side, COpeningLookup& out);

}  // namespace marovan
