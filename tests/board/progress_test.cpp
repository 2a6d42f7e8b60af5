#include "board/progress.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/handicap.h"
#include "platform/infowindow.h"
#include "support/board_fixture.h"

namespace marovan {
namespace {

// The even-game position with both bishops taken off the board and put in their owners' hands.
constexpr const char* kBishopsInHand =
    "+OU59 -OU51 +HI28 -HI82 +KA00 -KA00 +KI69 +KI49 -KI61 -KI41 +GI79 +GI39 -GI71 -GI31 +KE89 +KE29 -KE81 "
    "-KE21 +KY99 +KY19 -KY91 -KY11 +FU97 +FU87 +FU77 +FU67 +FU57 +FU47 +FU37 +FU27 +FU17 -FU93 -FU83 -FU73 "
    "-FU63 -FU53 -FU43 -FU33 -FU23 -FU13";

std::string ProgressLog(CBoard& b) {
    COutputCapture capture;
    CalcProgress(b, true);
    return capture.Text();
}

TEST(Progress, EvenStartIsTheOpeningAtZero) {
    auto b = std::make_unique<CBoard>();
    ASSERT_TRUE(SetHandicap(*b, 0));
    EXPECT_EQ(b->m_nProgress, 0);
    EXPECT_EQ(b->m_eStage, Stage::kJoban);
}

// On the start position only the move number counts: the sum passes the stage limits 60 and 120
// and is compressed above 140 (a sum of 200 gives 140 + (60^0.88 + 0.5) = 177).
TEST(Progress, MoveNumberSetsStageAndCompressesAbove140) {
    struct Case {
        int tesuu, progress;
        Stage stage;
    };
    const Case cases[] = {
        {0, 0, Stage::kJoban},        {100, 5, Stage::kJoban},      {1100, 62, Stage::kChuuban},
        {2200, 125, Stage::kShuuban}, {2461, 140, Stage::kShuuban}, {2480, 141, Stage::kShuuban},
        {3515, 177, Stage::kShuuban},
    };
    auto b = std::make_unique<CBoard>();
    ASSERT_TRUE(SetHandicap(*b, 0));
    for (const Case& c : cases) {
        b->m_nTesuu = c.tesuu;
        EXPECT_EQ(CalcProgress(*b), c.stage) << c.tesuu;
        EXPECT_EQ(b->m_nProgress, c.progress) << c.tesuu;
        EXPECT_EQ(b->m_eStage, c.stage) << c.tesuu;
    }
}

// Hands: (52 + 52) x 286 x 1.2 = 35692; at move 0 a sum above 10000 is raised by 20% to 42830.
TEST(Progress, HandsAndTheSetUpRaiseShowInTheLogLine) {
    auto b = std::make_unique<CBoard>();
    ASSERT_TRUE(test::SetupFromTokens(*b, kBishopsInHand));
    EXPECT_EQ(ProgressLog(*b),
              "進行度：42(42830) / 手数:0 駒得:0(0,0) 持駒:35 侵攻:0 敵陣:0 駒利:0 双方の利:0 駒落:0\r\n");
    EXPECT_EQ(b->m_nProgress, 42);
    EXPECT_EQ(b->m_eStage, Stage::kJoban);
}

TEST(Progress, PartsOfASetUpPositionAndTheHandicapAdjustment) {
    struct Case {
        const char* tokens;
        const char* log;
    };
    const Case cases[] = {
        // A dragon in the enemy camp two files from the enemy king: camp (6000 + 3 x 500) x 2.5,
        // advance 5 x 1059 x 1.5, one contested square (2二), material 66; then 38 missing pieces
        // take the sum below zero.
        {"+OU59 -OU31 +RY13",
         "進行度：0(57580) / 手数:0 駒得:18(66,0) 持駒:0 侵攻:7 敵陣:18 駒利:0 双方の利:2 駒落:-168\r\n"},
        // 先手 to move can take the loose gold with the rook (62): the gold is left out of the
        // advance and attacked-piece parts, and the capture counts 6340 in the advance part.
        {"+OU59 -OU51 +HI28 -KI24",
         "進行度：0(41784) / 手数:0 駒得:22(18,62) 持駒:0 侵攻:9 敵陣:0 駒利:0 双方の利:2 駒落:-160\r\n"},
    };
    for (const Case& c : cases) {
        auto b = std::make_unique<CBoard>();
        ASSERT_TRUE(test::SetupFromTokens(*b, c.tokens)) << c.tokens;
        EXPECT_EQ(ProgressLog(*b), c.log) << c.tokens;
    }
}

// 二枚落ち at move 1100: 62 for the moves, 25 for the material 上手 lacks, -19 for the missing rook
// and bishop.
TEST(Progress, HandicapLowersProgress) {
    auto b = std::make_unique<CBoard>();
    ASSERT_TRUE(SetHandicap(*b, 6));
    b->m_nTesuu = 1100;
    EXPECT_EQ(CalcProgress(*b), Stage::kChuuban);
    EXPECT_EQ(b->m_nProgress, 68);
}

// A set-up with one king is a mating problem: full endgame weights.
TEST(Progress, OneKingGivesTheEndgameAt180) {
    auto b = std::make_unique<CBoard>();
    ASSERT_TRUE(test::SetupFromTokens(*b, "+OU59 +KI58 -KI00"));
    EXPECT_EQ(b->m_nProgress, 180);
    EXPECT_EQ(b->m_eStage, Stage::kShuuban);
}

}  // namespace
}  // namespace marovan
