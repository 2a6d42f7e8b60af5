#pragma once
// The rows of the move list. A row is kept as fields and rendered by one formatter, so that a row
// appended during a game, a rebuilt row and a row whose time the server corrected share one layout.
#include <string>
#include <vector>

#include "board/sst.h"

namespace marovan {

class CMarovanDoc;

struct CMoveListRow {
    int m_nPly = 0;             // 0: the start row
    int m_nSide = 0;            // the mover
    std::string m_Move;         // the KIF text (12 wide) or the special move's word
    int m_nSeconds = 0;         // this move's thinking time
    int m_nTotal = 0;           // the mover's total after it
    bool m_bCorrected = false;  // the time was corrected by the server
    std::string m_Eval;         // " %6d" / " %6s", or empty
    std::string m_Marks;        // " 悪", " 疑", " 好", "        定"

    bool operator==(const CMoveListRow&) const = default;
};

std::string RowText(const CMoveListRow& row);
// The row of a move made now; `eval` shown when not 0.
CMoveListRow MoveRow(int ply, const CSST& move, int seconds, int total, int eval);
// Every row of the record up to its last ply, the start row first. The evaluations that comments
// carry are stored as the moves' evaluations.
std::vector<CMoveListRow> BuildMoveListRows(CMarovanDoc& doc);

}  // namespace marovan
