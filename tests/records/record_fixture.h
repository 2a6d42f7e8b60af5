#pragma once
// Records for the record-format tests: built from USI moves, compared move by move.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "board/legalmoves.h"
#include "board/sfen.h"
#include "records/record.h"

namespace marovan::test {

inline std::filesystem::path CorpusDir() {
    return std::filesystem::path(MAROVAN_SOURCE_DIR) / ".." / "shared" / "corpus" / "records" / "public";
}

// A record from the even start (or `sfen`) with these USI moves; each must be legal.
inline std::unique_ptr<CGameRecord> RecordFromUsi(std::initializer_list<std::string_view> moves,
                                                  std::string_view sfen = {}) {
    auto rec = NewGameRecord();
    if (!sfen.empty()) {
        EXPECT_TRUE(ReadSFEN(rec->m_StartBoard, sfen));
        rec->m_nStartIdx = rec->m_StartBoard.m_nKomaNum == kMaxPieces ? kStartOtherFull : kStartOtherFewer;
    }
    auto board = std::make_unique<CBoard>(rec->m_StartBoard);
    for (std::string_view usi : moves) {
        CSST m;
        EXPECT_TRUE(ReadUsiMove(*board, usi, m)) << usi;
        rec->m_Moves.Add(m);
        board->Move(m);
        board->CommitMoves();
    }
    return rec;
}

// Appends a game-end record of the side to move after the moves.
inline void AddEnd(CGameRecord& rec, int status) {
    auto board = std::make_unique<CBoard>();
    ASSERT_TRUE(rec.PositionAt(rec.m_Moves.Size(), *board));
    rec.m_Moves.Add(CSST::Special(board->m_nSide, static_cast<SSTStatus>(status)));
}

// The moves as USI texts (game-end records by their status), one string.
inline std::string MovesText(const CGameRecord& rec) {
    std::string s;
    for (const CSST& m : rec.m_Moves) {
        if (!s.empty()) s += ' ';
        if (m.IsOrdinary()) {
            s += GetUsiMove(m);
        } else {
            s += '#';
            s += std::to_string(m.m_nStatus);
            s += '/';
            s += std::to_string(m.m_nSrcOwner);
        }
    }
    return s;
}

}  // namespace marovan::test
