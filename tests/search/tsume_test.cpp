// The mate search: the public problem set, the budget and loop rules, the stored cells, the
// mate-threat test and the mate-solving limits.
#include "search/tsume.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/killermoves.h"
#include "board/legalmoves.h"
#include "board/notation.h"
#include "board/sfen.h"
#include "search/search_harness.h"
#include "search/searchlimits.h"
#include "search/tsumeroot.h"

namespace marovan {
namespace {

using test::LineEndsInMate;

// Black mates at once with G*5b.
constexpr const char* kMateInOne = "4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l16p 1";
// Black mates in five; no mate in one.
constexpr const char* kMateInFive = "9/9/5k3/9/4G4/4P4/9/9/9 b 3G2r2b4s4n4l17p 1";
using test::SearchHarness;

struct Problem {
    std::string sfen;
    int plies = 0;
};

std::vector<Problem> LoadProblems() {
    std::vector<Problem> out;
    std::ifstream in(std::string(MAROVAN_SOURCE_DIR) + "/bench/mate-problems.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Problem p;
        std::string plies;
        std::getline(fields, p.sfen, '\t');
        std::getline(fields, plies, '\t');
        p.plies = std::stoi(plies);
        out.push_back(p);
    }
    return out;
}

std::string UsiLine(const std::vector<CSST>& line) {
    std::string s;
    for (const CSST& m : line) s += GetUsiMove(m) + " ";
    return s;
}

// Every problem of up to 9 plies is solved, and the line read back from the tables is a mate by the
// complete rules. The search keeps the first mate it proves, so the length may exceed the shortest.
TEST(TsumeRoot, SolvesThePublicProblemsUpToNinePlies) {
    const std::vector<Problem> problems = LoadProblems();
    ASSERT_GE(problems.size(), 30u);
    SearchHarness h;
    h.Search().m_nLevel = kLevelConfiguredSeconds;
    h.Search().m_dSecondsPerMove = 10;
    h.Search().m_eRequest = RequestKind::kProblem;
    int solved = 0;
    for (const Problem& p : problems) {
        if (p.plies > 9) continue;
        SCOPED_TRACE(p.sfen);
        ASSERT_TRUE(h.SetPosition(p.sfen));
        CTsumeRootResult r;
        h.Run([&] { r = TsumeRoot(h.Worker()); });
        ASSERT_TRUE(r.m_bMate);
        EXPECT_TRUE(r.m_BestSST.SameMove(r.m_BestLine.front()));
        EXPECT_TRUE(LineEndsInMate(*h.Search().m_pRootBoard, r.m_BestLine)) << UsiLine(r.m_BestLine);
        EXPECT_EQ(r.m_BestLine.size() % 2, 1u);
        int longest = 0;
        EXPECT_TRUE(test::TablesProveMate(h.Search(), *h.Search().m_pRootBoard, r.m_BestSST, &longest));
        // The figures of the report: stated plies, the line read back, the proof's longest defence.
        std::printf("[ mate     ] stated %3d line %3zu longest %3d\n", p.plies, r.m_BestLine.size(), longest);
        // No defence can make a mate shorter than the shortest there is.
        EXPECT_GE(longest, p.plies);
        ++solved;
    }
    EXPECT_EQ(solved, 30);
}

class TsumeNodeTest : public test::SharedHarnessTest<false> {
protected:
    // One mate-search node for the attacker `attacker` at `ply` with `budget`; counters from zero.
    int Node(int attacker, int ply, int budget, CSST* mate = nullptr) {
        int r = 0;
        h().Data().m_Stats = CSearchStats{};
        h().Run([&] {
            CSSTKillerMoves killers;
            CSST m;
            r = AlphaBetaTsume(h().Worker(), h().Board(), nullptr, TsumeAlpha(attacker), TsumeBeta(attacker),
                               budget, ply, killers, m);
            if (mate != nullptr) *mate = m;
        });
        return r;
    }
    bool AttackCell(CCacheTsumeCell& cell) {
        return h().Search().m_Tables.m_CacheTsumeOute.Probe(CCacheKey::Of(h().Board()), cell);
    }
};

TEST_F(TsumeNodeTest, OneEvasionKeepsTheBudgetAndTooManyEndTheLine) {
    // White's king on 1a has one evasion (2a); then G*2b mates. Budget 1 is enough only because the
    // single evasion costs nothing.
    ASSERT_TRUE(h().SetPosition("8k/9/7P1/9/8R/9/9/9/4K4 w G 1"));
    EXPECT_EQ(Node(0, 1, 1), 30000);
    // Without the pawn on 2c the king has two evasions: more than budget 1, no result.
    ASSERT_TRUE(h().SetPosition("8k/9/9/9/8R/9/9/9/4K4 w G 1"));
    EXPECT_EQ(Node(0, 1, 1), 0);

    // The king on 5e, checked along file 5, has five evasions.
    const char* five = "9/9/9/9/4k4/9/3P5/9/4R3K w - 1";
    ASSERT_TRUE(h().SetPosition(five));
    EXPECT_EQ(Node(0, 1, 4), 0);
    EXPECT_EQ(h().Data().m_Stats.m_nTsumeNodes, 1u);
    CCacheTsumeCell cell;
    ASSERT_TRUE(h().Search().m_Tables.m_CacheTsumeUke.Probe(CCacheKey::Of(h().Board()), cell));
    EXPECT_EQ(cell.m_nDepth, 4);
    EXPECT_EQ(cell.m_nListCount, 5);  // the evasions are kept for the next visit
    ASSERT_TRUE(h().SetPosition(five));
    Node(0, 1, 5);
    EXPECT_GT(h().Data().m_Stats.m_nTsumeNodes, 1u);
}

TEST_F(TsumeNodeTest, ABoardRepeatedOnTheMatePathEndsTheLine) {
    ASSERT_TRUE(h().SetPosition(kMateInFive));
    CBoard& b = h().Board();
    const MochigomaPack pack = b.m_nMochigomaPack;
    struct Case {
        MochigomaPack earlier;  // Black's hand when the board was seen two plies up
        bool loop;
    } cases[] = {
        {pack, true},                                         // the same hands
        {PackWithCount(pack, kGold, 2), true},                // Black had less: no progress either
        {PackWithCount(pack, kGold, 3) + (1u << 24), false},  // Black had more: not a loop
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(h().SetPosition(kMateInFive));
        h().Data().m_TsumePath[0] = {b.m_nHash, c.earlier, 0, 0};
        const int r = Node(0, 2, 12);
        if (c.loop) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(h().Data().m_Stats.m_nTsumeNodes, 1u);
        } else {
            EXPECT_EQ(r, 30000);
        }
    }
}

TEST_F(TsumeNodeTest, AnAttackerWithoutAnyCheckIsStoredForEveryBudget) {
    ASSERT_TRUE(h().SetPosition("4k4/9/9/9/9/9/9/9/4K4 b - 1"));
    EXPECT_EQ(Node(0, 0, 3), 0);
    CCacheTsumeCell cell;
    ASSERT_TRUE(AttackCell(cell));
    EXPECT_EQ(cell.m_nDepth, kTsumeNoCheckDepth);
    EXPECT_EQ(cell.m_nScore, 0);
    // A later probe with a far larger budget takes the stored result at once.
    EXPECT_EQ(Node(0, 0, 60), 0);
    EXPECT_EQ(h().Data().m_Stats.m_nTsumeNodes, 1u);
    EXPECT_EQ(h().Data().m_Stats.m_nTsumeHashHits, 1u);
}

TEST_F(TsumeNodeTest, WhiteMatesWithTheMirroredWindow) {
    // The mate-in-one position turned round: White drops the gold on 5h.
    ASSERT_TRUE(h().SetPosition("9/9/9/9/9/9/4p4/9/4K4 w g2R2B3G4S4N4L16P 1"));
    CSST mate;
    EXPECT_EQ(Node(1, 0, 2, &mate), -30000);
    EXPECT_EQ(GetUsiMove(mate), "G*5h");
}

TEST_F(TsumeNodeTest, ThreatCheckFindsTheMateThatAPassWouldAllow) {
    ASSERT_TRUE(h().SetPosition("8k/9/9/9/9/9/P3p4/9/4K4 b 2r2b3g4s4n4l16p 1"));
    CSSTList600 line;
    int r = 0;
    h().Run([&] { r = TsumeThreatCheck(h().Worker(), h().Board(), 3, &line); });
    EXPECT_EQ(r, -30000);
    ASSERT_GT(line.Size(), 0);
    auto afterPass = std::make_unique<CBoard>(h().Board());
    afterPass->Move(CSST::Pass(0));
    EXPECT_TRUE(LineEndsInMate(*afterPass, std::vector<CSST>(line.begin(), line.end())));
    // The start position is under no threat.
    ASSERT_TRUE(h().SetPosition(kStartSFEN));
    h().Run([&] { r = TsumeThreatCheck(h().Worker(), h().Board(), 3); });
    EXPECT_EQ(r, 0);
}

TEST_F(TsumeNodeTest, MateSolvingWithoutAMoveEndsWithMinusOne) {
    // White is already mated: nothing to search.
    ASSERT_TRUE(h().SetPosition(kMateInOne, {"G*5b"}));
    h().Search().m_nLevel = kLevelConfiguredSeconds;
    CTsumeRootResult r;
    h().Run([&] { r = TsumeRoot(h().Worker()); });
    EXPECT_EQ(r.m_eOutcome, SearchOutcome::kNoMove);
    EXPECT_FALSE(r.m_bMate);
}

TEST(MateSearchLimits, ByLevelRequestAndClock) {
    struct Case {
        int level;
        double perMove;
        RequestKind request;
        double consumed;
        int iterations;
        double seconds;
    } cases[] = {
        {34, 10, RequestKind::kProblem, 0, 64, 10},  // the configured seconds, 64 iterations
        {34, 10, RequestKind::kGame, 0, 64, 2},      // a fifth of them in a game
        {24, 10, RequestKind::kGame, 0, 22, 0.26},   // a fifth of the level's 1.3 s
        {35, 10, RequestKind::kGame, 0, 26, 0},      // no limit
        {31, 10, RequestKind::kGame, 700, 12, 1.2},  // the clock has run down
        {31, 10, RequestKind::kGame, 500, 20, 17.7 / 5}, {32, 10, RequestKind::kGame, 1500, 6, 0.3},
        {36, 10, RequestKind::kGame, 845, 10, 1},        {37, 10, RequestKind::kGame, 5500, 18, 4},
        {37, 10, RequestKind::kGame, 5300, 24, 36},
    };
    for (const Case& c : cases) {
        const CMateSearchLimits l = GetMateSearchLimits(c.level, c.perMove, c.request, c.consumed);
        EXPECT_EQ(l.m_nMaxIteration, c.iterations) << c.level << " " << c.consumed;
        EXPECT_NEAR(l.m_dTimeLimit, c.seconds, 1e-9) << c.level << " " << c.consumed;
    }
}

}  // namespace
}  // namespace marovan
