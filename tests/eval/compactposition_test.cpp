/*
 * Packs a board into a CCompactPosition and unpacks it into a second board. After each move, the
 * standard SFEN, the hash and the packed hand must match the original, through a promotion, a
 * recapture and a drop. Bytes altered so that they describe no position must be refused, with a
 * line printed.
 */
#include "eval/compactposition.h"

#include <gtest/gtest.h>

#include <memory>

#include "board/board.h"
#include "board/sfen.h"
#include "platform/infowindow.h"

namespace marovan {
namespace {

TEST(CompactPositionTest, ABoardRebuiltFromItsBytesIsTheSamePosition) {
    auto board = std::make_unique<CBoard>();
    ASSERT_TRUE(ReadSFEN(*board, "startpos"));
    auto rebuilt = std::make_unique<CBoard>();
    // Through a promotion and a capture: pieces in hand, a promoted piece.
    for (const char* usi : {"", "7g7f", "3c3d", "8h2b+", "3a2b", "B*4e"}) {
        // The empty entry checks the start position before any move is played.
        if (*usi != '\0') {
            CSST m;
            ASSERT_TRUE(ReadUsiMove(*board, usi, m)) << usi;
            board->Move(m);
            // Each move is committed before packing, so the round trip is checked on the settled
            // position.
            board->CommitMoves();
        }
        ASSERT_TRUE(UnpackPosition(PackPosition(*board), board->m_nTesuu, *rebuilt, true)) << usi;
        EXPECT_EQ(GetStandardSFEN(*rebuilt), GetStandardSFEN(*board)) << usi;
        EXPECT_EQ(rebuilt->m_nHash, board->m_nHash) << usi;
        EXPECT_EQ(rebuilt->m_nMochigomaPack, board->m_nMochigomaPack) << usi;
    }
}

TEST(CompactPositionTest, BytesThatAreNoPositionAreRefusedWithALine) {
    auto board = std::make_unique<CBoard>();
    ASSERT_TRUE(ReadSFEN(*board, "startpos"));
    const CCompactPosition good = PackPosition(*board);
    // Each bad case is a copy of the good bytes with one byte changed.
    CCompactPosition side = good, count = good, twice = good;
    side[0] = 2;
    count[1] = 41;
    twice[3] = twice[5];  // two pieces on one square
    for (const CCompactPosition& bad : {side, count, twice}) {
        // The capture collects what is printed while it exists, so each refusal has to print its
        // own line.
        COutputCapture out;
        auto scratch = std::make_unique<CBoard>();
        EXPECT_FALSE(UnpackPosition(bad, 0, *scratch, true));
        EXPECT_FALSE(out.Text().empty());
    }
}

}  // namespace
}  // namespace marovan
