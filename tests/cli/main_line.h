#pragma once
// The moves of a record as comparable text, without its closing record.
#include <string>
#include <vector>

#include "records/record.h"

namespace marovan::test {

inline std::vector<std::string> MainLine(const CGameRecord& rec) {
    std::vector<std::string> moves;
    for (int i = 0; i < rec.m_Moves.Size(); ++i)
        if (rec.m_Moves[i].IsOrdinary())
            moves.push_back(std::to_string(rec.m_Moves[i].m_nSrcPos) + "-" +
                            std::to_string(rec.m_Moves[i].m_nAfterPos));
    return moves;
}

}  // namespace marovan::test
