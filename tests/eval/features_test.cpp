#include "eval/features.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/board.h"
#include "eval/param.h"
#include "support/board_fixture.h"

namespace marovan {
namespace {

using namespace param;

std::unique_ptr<CBoard> Board(const std::string& tokens, int side) {
    auto b = std::make_unique<CBoard>();
    EXPECT_TRUE(test::SetupFromTokens(*b, tokens, side)) << tokens;
    return b;
}

TEST(KingDefenceTest, CornerKingHasTwoWallsAndReadsTheCornerRow) {
    CShogiParamManager p("");
    for (int n = 0; n < 6; ++n) p.Position().At(kOuWall, n) = static_cast<int16_t>(10 * n);
    for (int o = 0; o < 16; ++o) {
        p.Position().At(kOuOpen, 0, o) = 5000;
        p.Position().At(kOuOpen, 1, o) = 1000;
    }
    // The three cells behind a king at home are not walls; the two beside and in front are.
    auto sente = Board("+OU99 -OU51", 0);
    EXPECT_EQ(KingDefence(*sente, p, 0, nullptr), 1020);
    auto gote = Board("-OU11 +OU59", 0);
    EXPECT_EQ(KingDefence(*gote, p, 1, nullptr), -1020);
    EXPECT_EQ(KingDefenceOwnView(*gote, p, 1), 1020);
    // Away from home the cells behind count too, and the open row is the other one.
    auto up = Board("+OU95 -OU51", 0);
    EXPECT_EQ(KingDefence(*up, p, 0, nullptr), 5030);
    std::string line;
    KingDefence(*sente, p, 0, &line);
    EXPECT_EQ(line.rfind("玉守評価 先手 [1020] 玉開放度:1000(", 0), 0u) << line;
}

TEST(KingLinesTest, BishopLineCountsTheSquaresBetween) {
    struct Case {
        const char* tokens;
        int expected;
    };
    // 後手 bishop on 9一, 先手 king on 1九: seven squares between, 8二 and 2八 at the two ends.
    const Case cases[] = {
        {"+OU19 -OU51 -KA91", -16},
        {"+OU19 -OU51 -KA91 -FU82", -15},       // an attacker's piece
        {"+OU19 -OU51 -KA91 +KI28", -8},        // a defended own piece
        {"+OU19 -OU51 -KA91 +KI28 +FU82", -4},  // an undefended own piece as well
        {"+OU19 -OU51 -KA91 +KI28 +GI73 +FU82", 0},
        {"-OU51 -KA91", 0},  // no king to aim at
    };
    for (const Case& c : cases) {
        auto b = Board(c.tokens, 0);
        CKingLines lines;
        KingLines(*b, lines);
        EXPECT_EQ(lines.m_nBishop[0], c.expected) << c.tokens;
    }
}

TEST(PromotionThreatsTest, SideToMoveLeadsTheSequence) {
    // 後手's pawn on 5六 threatens to promote on 5七; 先手 has no threat.
    auto senteToMove = Board("+OU19 -OU91 -FU56", 0);
    EXPECT_EQ(PromotionThreats(*senteToMove), -20 * 77);
    auto goteToMove = Board("+OU19 -OU91 -FU56", 1);
    EXPECT_EQ(PromotionThreats(*goteToMove), -20 * 256);
}

TEST(LancePinTest, PinsUnlessTheEnemyCanInterpose) {
    struct Case {
        const char* tokens;
        int expected;
    };
    // 先手's lance on 5九 behind 後手's gold on 5五 and king on 5二; 後手 to move.
    const Case cases[] = {
        {"+OU29 +KY59 -KI55 -OU52 -FU51 -FU00", 28},  // a pawn on the file: it cannot drop one
        {"+OU29 +KY59 -KI55 -OU52 -FU00", 0},         // it can drop a pawn between
        {"+OU29 +KY59 -KI55 -OU52 -FU51 -KE00", 0},   // or a knight
        {"+OU29 +KY59 -FU55 -OU52", 0},               // a pawn in front stops the lance
        {"+OU29 +KY59 -KA55 -OU52 -KE00", 6 + 42},    // a bishop is pinned whatever is in hand
    };
    for (const Case& c : cases) {
        auto b = Board(c.tokens, 1);
        EXPECT_EQ(LancePin(*b), c.expected) << c.tokens;
    }
}

}  // namespace
}  // namespace marovan
