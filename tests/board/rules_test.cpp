#include "board/rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/notation.h"
#include "platform/infowindow.h"
#include "support/board_fixture.h"

namespace marovan {
namespace {

// A game played from a position, keeping the position records the way the game document does.
class Game {
public:
    explicit Game(const std::string& tokens, int side = 0) : m_b(std::make_unique<CBoard>()) {
        EXPECT_EQ(test::SetupFromTokens(*m_b, tokens, side), 1) << tokens;
        m_records.push_back(m_b->PositionRecord());
    }

    // Plays a CSA move and returns the repetition class of the new position.
    int Play(const std::string& csa, bool log = false) {
        CSST m;
        EXPECT_EQ(ReadCSAMove(csa, *m_b, m), CsaReadResult::kOk) << csa;
        const uint64_t hash = m_b->m_nHash;
        const int before =
            CheckSennnichiteAfter(*m_b, m, m_records.data(), static_cast<int>(m_records.size()));
        EXPECT_EQ(m_b->m_nHash, hash);
        m_b->Move(m);
        m_b->CommitMoves();
        const int cls = CheckSennnichite(*m_b, m_records.data(), static_cast<int>(m_records.size()), log);
        EXPECT_EQ(cls, before) << csa;
        m_records.push_back(m_b->PositionRecord());
        return cls;
    }

    // Plays the moves and returns the class after each.
    std::vector<int> PlayAll(const std::vector<std::string>& moves) {
        std::vector<int> classes;
        for (const std::string& m : moves) classes.push_back(Play(m));
        return classes;
    }

    CBoard& Board() { return *m_b; }

private:
    std::unique_ptr<CBoard> m_b;
    std::vector<CPositionRecord> m_records;
};

// Rook between 4九 and 3九, king between 5一 and 6一: no checks.
const std::vector<std::string> kQuietCycle = {"+4939HI", "-5161OU", "+3949HI", "-6151OU"};
// Rook checks from 5九 and 4九, the king steps between 5一 and 4一.
const std::vector<std::string> kCheckCycle = {"+4959HI", "-5141OU", "+5949HI", "-4151OU"};

std::vector<std::string> Repeat(const std::vector<std::string>& cycle, int times) {
    std::vector<std::string> moves;
    for (int i = 0; i < times; ++i) moves.insert(moves.end(), cycle.begin(), cycle.end());
    return moves;
}

TEST(Sennnichite, FourthOccurrenceWithoutChecksIsADraw) {
    Game g("+OU99 -OU51 +HI49");
    const std::vector<int> classes = g.PlayAll(Repeat(kQuietCycle, 3));
    // The start position comes back after plies 4, 8 and 12.
    const std::vector<int> expected = {0, 0, 0, -1, -1, -1, -1, -2, -2, -2, -2, 1};
    EXPECT_EQ(classes, expected);
}

TEST(Sennnichite, ThirdOccurrenceByContinuousChecksLosesForTheChecker) {
    Game g("+OU99 -OU51 +HI49");
    const std::vector<int> classes = g.PlayAll(Repeat(kCheckCycle, 3));
    // The position after the first check recurs at plies 5 and 9; the start position (no check for
    // the side to move) at plies 4 and 8 only counts up.
    const std::vector<int> expected = {0, 0, 0, -1, -1, -1, -1, -2, 2};
    EXPECT_EQ(std::vector<int>(classes.begin(), classes.begin() + 9), expected);
}

TEST(Sennnichite, OneQuietMoveOfTheCheckerLeavesOnlyTheFourfoldRule) {
    Game g("+OU99 -OU51 +HI49");
    // Check, then a detour without checks, then checks only.
    const std::vector<std::string> opening = {"+4959HI", "-5141OU", "+5958HI", "-4131OU",
                                              "+5859HI", "-3141OU", "+5949HI", "-4151OU"};
    g.PlayAll(opening);
    const std::vector<int> classes = g.PlayAll(Repeat(kCheckCycle, 2));
    // Ply 9 and 13 bring back the first checked position for the second and third time.
    EXPECT_EQ(classes[0], -1);
    EXPECT_EQ(classes[4], -2);
    // Ply 16 is the fourth occurrence of the start position.
    EXPECT_EQ(classes[7], 1);
}

TEST(Sennnichite, PositionsDifferingInSideOrHandAreDifferent) {
    auto b = std::make_unique<CBoard>();
    ASSERT_EQ(test::SetupFromTokens(*b, "+OU59 -OU51 +FU00"), 1);
    const CPositionRecord now = b->PositionRecord();
    auto other = std::make_unique<CBoard>();
    ASSERT_EQ(test::SetupFromTokens(*other, "+OU59 -OU51 -FU00"), 1);
    // Same board, the pawn in the other hand: only the packed hand tells them apart.
    ASSERT_EQ(other->m_nHash, b->m_nHash);
    CPositionRecord sideFlipped = now;
    sideFlipped.m_nSide ^= 1;
    const CPositionRecord records[] = {other->PositionRecord(), sideFlipped, now};
    EXPECT_EQ(CheckSennnichite(*b, records, 2, false), 0);
    EXPECT_EQ(CheckSennnichite(*b, records, 3, false), -1);
}

TEST(Sennnichite, ReportsTheRepetitionInTheOutputWindow) {
    {
        Game g("+OU99 -OU51 +HI49");
        g.PlayAll(Repeat(kQuietCycle, 2));
        g.PlayAll({"+4939HI", "-5161OU", "+3949HI"});
        COutputCapture capture;
        EXPECT_EQ(g.Play("-6151OU", true), 1);
        EXPECT_TRUE(capture.Contains("■■■■■■■■■■■■■■■■■■■■■■■\r\n"));
        EXPECT_TRUE(capture.Contains("過去に同じ局面があった:4回目\r\n"));
        EXPECT_TRUE(capture.Contains("同じ局面： 0 4 8\r\n"));
        bool redLine = false;
        for (const OutputRun& r : capture.Runs()) {
            redLine |= r.text == "★★★ 千日手(引き分け) ★★★\r\n" && r.colour == colour::kDarkRed;
        }
        EXPECT_TRUE(redLine);
        EXPECT_FALSE(capture.Contains("連続王手"));
    }
    {
        Game g("+OU99 -OU51 +HI49");
        g.PlayAll(Repeat(kCheckCycle, 2));
        COutputCapture capture;
        EXPECT_EQ(g.Play("+4959HI", true), 2);
        EXPECT_TRUE(capture.Contains("過去に同じ局面があった:3回目\r\n"));
        EXPECT_TRUE(capture.Contains("同じ局面： 1 5\r\n"));
        EXPECT_TRUE(capture.Contains("★★★ 連続王手の千日手（負け） ★★★\r\n"));
    }
    {
        // No earlier occurrence, nothing written.
        Game g("+OU99 -OU51 +HI49");
        COutputCapture capture;
        EXPECT_EQ(g.Play("+4939HI", true), 0);
        EXPECT_EQ(capture.Text(), "");
    }
}

struct NyuugyokuCase {
    const char* what;
    const char* tokens;
    int side;
    int expected;
};

// Side 0: king on 5三, two rooks and eight tokins in ranks 1-3 (10 pieces, 18 points); pawns in hand.
#define CAMP0 "+OU53 +HI11 +HI21 +TO31 +TO41 +TO61 +TO71 +TO81 +TO91 +TO12 +TO22 -OU59 "
#define CAMP1 "-OU57 -HI99 -HI89 -TO79 -TO69 -TO49 -TO39 -TO29 -TO19 -TO98 -TO88 +OU51 "
#define PAWNS8 "+FU00 +FU00 +FU00 +FU00 +FU00 +FU00 +FU00 +FU00 "
#define WPAWNS8 "-FU00 -FU00 -FU00 -FU00 -FU00 -FU00 -FU00 -FU00 "

TEST(Nyuugyoku, PointsPiecesInTheCampAndTheKing) {
    const NyuugyokuCase cases[] = {
        {"28 points, ten pieces", CAMP0 PAWNS8 "+FU00 +FU00", 0, 1},
        {"27 points", CAMP0 PAWNS8 "+FU00", 0, 0},
        {"a bishop in hand counts 5", CAMP0 "+FU00 +FU00 +FU00 +FU00 +FU00 +KA00", 0, 1},
        {"king outside the camp",
         "+OU54 +HI11 +HI21 +TO31 +TO41 +TO61 +TO71 +TO81 +TO91 +TO12 +TO22 -OU59 " PAWNS8 "+FU00 +FU00", 0,
         0},
        {"king in check", CAMP0 PAWNS8 "+FU00 +FU00 -KI54", 0, 0},
        {"side 1 needs 27", CAMP1 WPAWNS8 "-FU00", 1, 1},
        {"side 1 with 26", CAMP1 WPAWNS8, 1, 0},
        {"side 0 to move does not declare for side 1", CAMP1 WPAWNS8 "-FU00", 0, 0},
    };
    for (const NyuugyokuCase& c : cases) {
        auto b = std::make_unique<CBoard>();
        ASSERT_EQ(test::SetupFromTokens(*b, c.tokens, c.side), 1) << c.what;
        EXPECT_EQ(CheckNyuugyoku(*b), c.expected) << c.what;
    }
    // Ten pieces in the camp are needed: with one tokin on rank 4 (32 points) it fails.
    auto b = std::make_unique<CBoard>();
    ASSERT_EQ(test::SetupFromTokens(
                  *b, "+OU53 +HI11 +HI21 +TO31 +TO41 +TO61 +TO71 +TO81 +TO91 +TO12 +TO24 -OU59 " PAWNS8
                      "+FU00 +FU00 +KA00"),
              1);
    EXPECT_EQ(CheckNyuugyoku(*b), 0);
}

}  // namespace
}  // namespace marovan
