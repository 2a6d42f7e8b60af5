#include "records/recordcut.h"

#include <gtest/gtest.h>

#include "records/record_fixture.h"
#include "records/recordfile.h"

namespace marovan {
namespace {

std::unique_ptr<CGameRecord> Opening(int moves) {
    auto rec =
        test::RecordFromUsi({"7g7f", "3c3d", "2g2f", "8c8d", "2f2e", "8d8e", "6i7h", "4a3b", "2e2d", "2c2d"});
    while (rec->m_Moves.Size() > moves) {
        auto shorter = NewGameRecord();
        for (int i = 0; i < moves; ++i) shorter->m_Moves.Add(rec->m_Moves[i]);
        rec = std::move(shorter);
    }
    return rec;
}

// Cut records keep their winner through the KI2 text the opening table is built from.
TEST(RecordCutTest, ACutGameKeepsItsWinnerThroughKi2) {
    struct Case {
        int moves, end, cut;
        bool cutDone;
        int kept, winner;
    };
    // After an even number of moves 先手 is to move: the closing record is its own.
    const Case cases[] = {
        {10, kStatusTsumi, 6, true, 6, kWinnerGote},       // the loser (先手) is to move after 6
        {10, kStatusTsumi, 7, true, 6, kWinnerGote},       // ... but not after 7
        {10, kStatusTimeUp, 4, true, 4, kWinnerGote},      // a time-out is a loss like a mate
        {9, kStatusResign, 6, true, 5, kWinnerSente},      // 後手 resigned: it is to move after 5
        {10, kStatusSennichite, 6, true, 6, kWinnerNone},  // no winner: suspended after 6
        {10, kStatusTsumi, 10, false, 10, kWinnerGote},    // short enough: as it was
        {10, kStatusTsumi, 0, true, 0, kWinnerGote},       // the loser resigns before the first move
        {9, kStatusResign, 0, true, 0, kWinnerNone},       // the winner is to move at the start
    };
    for (const Case& c : cases) {
        auto rec = Opening(c.moves);
        test::AddEnd(*rec, c.end);
        EXPECT_EQ(CutRecord(*rec, c.cut), c.cutDone) << c.moves << " cut " << c.cut;
        const std::string text = WriteRecordText(*rec, RecordFormat::Ki2);
        auto read = NewGameRecord();
        ASSERT_TRUE(ReadRecordText(text, RecordFormat::Ki2, *read)) << text;
        EXPECT_EQ(read->PlayedMoveCount(), c.kept) << text;
        EXPECT_EQ(GameWinner(*read), c.winner) << text;
        EXPECT_EQ(text.find("以下省略") != std::string::npos, c.cutDone && c.winner != kWinnerNone) << text;
    }
}

}  // namespace
}  // namespace marovan
