// The normal search's node procedure: the worked figures, the level gates of the mate tests,
// repetition, table cut-offs, losses by mate, the null move's threat, aborts and the horizon tests.
#include "search/alphabeta.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "board/killermoves.h"
#include "board/legalmoves.h"
#include "board/movetemplate.h"
#include "board/notation.h"
#include "board/sfen.h"
#include "search/rootsearch.h"
#include "search/search_harness.h"
#include "search/searchdata.h"
#include "search/searchlimits.h"
#include "support/board_fixture.h"

namespace marovan {
namespace {

using test::Sq;

// Black to move mates at once with G*5b (the pawn on 5c holds the gold); progress is at its cap.
constexpr const char* kMateInOne = "4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l16p 1";
// Black mates in five; no mate in one.
constexpr const char* kMateInFive = "9/9/5k3/9/4G4/4P4/9/9/9 b 3G2r2b4s4n4l17p 1";

class AlphaBetaTest : public test::SharedHarnessTest<true> {
protected:
    void SetUp() override {
        h().Search().m_nLevel = 24;
        h().Search().m_bRandom = false;
        h().Search().m_pTree = nullptr;
        h().Control().m_bTreeOutput.store(0);
        h().Control().m_dTimeLimit = 0;
    }

    // One node at ply 1 with R points and the given window; the counters start from zero.
    int Node(int rest, int alpha = -30000, int beta = 30000, bool pv = false, CAlphaBetaResult* out = nullptr,
             int ply = 1) {
        CAlphaBetaResult r;
        int score = 0;
        h().Data().m_Stats = CSearchStats{};
        h().Run([&] {
            CSSTKillerMoves killers;
            CAlphaBetaArgs a;
            a.m_nAlpha = alpha;
            a.m_nBeta = beta;
            a.m_nRestPoint = rest;
            a.m_nPly = ply;
            a.m_pKillers = &killers;
            a.m_bPV = pv;
            a.m_bFirstRoot = pv;
            score = AlphaBeta(h().Worker(), h().Board(), a, r);
        });
        if (out != nullptr) *out = r;
        return score;
    }
    const CSearchStats& Stats() { return h().Data().m_Stats; }
};

TEST(AlphaBetaFigures, NullMoveReductionStaticMarginAndMateDepth) {
    // R = 45: reduction 30, child at 45 - 30 - 40.
    EXPECT_EQ(NullMoveRestPoint(45), -25);
    EXPECT_EQ(NullMoveRestPoint(6), 6 - 17 - 40);
    EXPECT_EQ(NullMoveRestPoint(300), 300 - 30 - 40);
    EXPECT_EQ(StaticCutMargin(120, 180), 1600);
    EXPECT_EQ(StaticCutMargin(120, 400), 1600);  // progress is capped
    EXPECT_EQ(StaticCutMargin(106, 0), 80 * 106 / 15);
    struct Case {
        int rest;
        bool pv;
        int ply;
        int depth;
    } cases[] = {
        {0, false, 3, 4}, {30, false, 3, 5}, {45, false, 1, 6},
        {30, true, 1, 9}, {45, true, 3, 8},  {30, true, 3, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NodeMateDepth(c.rest, c.pv, c.ply), c.depth) << c.rest << " " << c.pv;
}

TEST_F(AlphaBetaTest, MateInOneIsTestedFromLevelTenButTheNodeMateSearchOnlyFromLevelFifteen) {
    ASSERT_TRUE(h().SetPosition(kMateInOne));
    // Level 14: the one-move test answers at the node itself; no mate search.
    h().Search().m_nLevel = 14;
    CAlphaBetaResult r;
    EXPECT_EQ(Node(60, -30000, 30000, true, &r), 30000 - 1);
    EXPECT_EQ(Stats().m_nNodes, 1u);
    EXPECT_EQ(Stats().m_nTsumeCalls, 0u);
    EXPECT_EQ(GetUsiMove(r.m_BestSST), "G*5b");
    // Level 9: no mate test at all; the search itself finds the mate a ply below.
    ASSERT_TRUE(h().SetPosition(kMateInOne));
    h().Search().m_nLevel = 9;
    EXPECT_EQ(Node(60, -30000, 30000, true), 30000 - 1);
    EXPECT_GT(Stats().m_nNodes, 1u);
    EXPECT_EQ(Stats().m_nTsumeCalls, 0u);
    EXPECT_EQ(Stats().m_nTsumeNodes, 0u);

    ASSERT_TRUE(h().SetPosition(kMateInFive));
    h().Search().m_nLevel = 14;
    Node(60, -30000, 30000, true);
    EXPECT_EQ(Stats().m_nTsumeCalls, 0u);
    ASSERT_TRUE(h().SetPosition(kMateInFive));
    h().Search().m_nLevel = 15;
    EXPECT_EQ(Node(60, -30000, 30000, true, &r), 30000 - 1);
    EXPECT_EQ(Stats().m_nTsumeCalls, 1u);
    EXPECT_EQ(Stats().m_nTsumeSuccess, 1u);
    // The node's answer is the mate search's first move, a legal one.
    CSST first = r.m_BestSST;
    EXPECT_TRUE(IsLegalMove(h().Board(), first));
}

TEST_F(AlphaBetaTest, RepetitionDrawsAtExactlyFourEarlierOccurrences) {
    // Kings step out and back: the start position comes back after every four moves.
    const std::vector<std::string> cycle = {"5i5h", "5a5b", "5h5i", "5b5a"};
    for (int cycles : {3, 4, 5}) {
        std::vector<std::string> moves;
        for (int i = 0; i < cycles; ++i) moves.insert(moves.end(), cycle.begin(), cycle.end());
        ASSERT_TRUE(h().SetPosition(kStartSFEN, moves));
        const int score = Node(30);
        if (cycles == 4) {
            EXPECT_EQ(score, 0);
            EXPECT_EQ(Stats().m_nNodes, 1u);
        } else {
            EXPECT_GT(Stats().m_nNodes, 1u) << cycles << " earlier occurrences are not a repetition";
        }
    }
    // Three in the game and one more on the search path, two plies up, make four.
    std::vector<std::string> moves;
    for (int i = 0; i < 3; ++i) moves.insert(moves.end(), cycle.begin(), cycle.end());
    ASSERT_TRUE(h().SetPosition(kStartSFEN, moves));
    const CBoard& b = h().Board();
    h().Data().m_Path[1] = {b.m_nHash, b.m_nMochigomaPack, static_cast<uint8_t>(b.m_nSide), 0};
    EXPECT_EQ(Node(30, -30000, 30000, false, nullptr, 3), 0);
    EXPECT_EQ(Stats().m_nNodes, 1u);
}

TEST_F(AlphaBetaTest, PerpetualCheckWinsForTheCheckedSideAtThreeEarlierOccurrences) {
    // White's rook checks along files 5 and 4 while Black's king steps between 5i and 4i.
    const std::vector<std::string> cycle = {"5i4i", "5b4b", "4i5i", "4b5b"};
    for (int cycles : {2, 3}) {
        std::vector<std::string> moves;
        for (int i = 0; i < cycles; ++i) moves.insert(moves.end(), cycle.begin(), cycle.end());
        ASSERT_TRUE(h().SetPosition("8k/4r4/9/9/9/9/9/9/4K4 b - 1", moves));
        ASSERT_TRUE(h().Board().InCheck());
        const int score = Node(30);
        if (cycles == 3) {
            EXPECT_EQ(score, 30000);
            EXPECT_EQ(Stats().m_nNodes, 1u);
        } else {
            EXPECT_GT(Stats().m_nNodes, 1u);
        }
    }
}

// Records the texts the search hands to the search-tree window.
class RecordingTree : public ISearchTree {
public:
    void* AddChild(void* parent, const std::string& text) override {
        if (parent == &m_Root) m_Children.push_back(text);
        return &m_Other;
    }
    void Append(void*, const std::string&) override {}
    std::vector<std::string> m_Children;
    int m_Root = 0;
    int m_Other = 0;
};

TEST_F(AlphaBetaTest, TableCellCutsOnlyWithDepthInTheCurrentIteration) {
    struct Case {
        int depth;
        int iteration;
        bool cuts;
    } cases[] = {{60, 3, true}, {0, 3, false}, {60, 2, false}, {20, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " iteration " << c.iteration);
        ASSERT_TRUE(h().SetPosition(kStartSFEN));
        CBoard& b = h().Board();
        const CSST hashMove = MakeBoardMove(b, Sq(1, 7), Sq(1, 6), false);
        CCacheCell cell;
        cell.Set(b.m_nHash, b.m_nMochigomaPack, 777, -30000, 30000, 0, kCacheNormal, c.depth, c.iteration,
                 false, hashMove);
        ASSERT_TRUE(h().Search().m_Tables.Normal(0).Store(cell));
        RecordingTree tree;
        h().Search().m_pTree = &tree;
        int score = 0;
        h().Data().m_Stats = CSearchStats{};
        h().Run([&] {
            h().Control().m_nRepLevel.store(3);
            h().Control().m_bTreeOutput.store(1);
            CSSTKillerMoves killers;
            CAlphaBetaArgs a;
            a.m_nRestPoint = 30;
            a.m_pKillers = &killers;
            a.m_pTree = &tree.m_Root;
            CAlphaBetaResult r;
            score = AlphaBeta(h().Worker(), b, a, r);
        });
        if (c.cuts) {
            EXPECT_EQ(score, 777);
            EXPECT_EQ(Stats().m_nNodes, 1u);
        } else {
            EXPECT_NE(score, 777);
            // The cell still orders: its move is searched first.
            ASSERT_FALSE(tree.m_Children.empty());
            // ... handed out by the hash-move phase 0.
            EXPECT_EQ(tree.m_Children[0], GetString(hashMove) + " 指フェ: 0 MT:1 ");
        }
    }
}

TEST_F(AlphaBetaTest, CheckmateIsALossForTheSideToMoveEvenAtTheRootsFirstReply) {
    ASSERT_TRUE(h().SetPosition(kMateInOne, {"G*5b"}));
    EXPECT_EQ(Node(30), 30000);  // White to move is mated: Black's win, not yet adjusted by distance
    ASSERT_TRUE(h().SetPosition(kMateInOne));
    h().Search().m_nLevel = 12;
    CSearchResult r;
    h().Run([&] { RootSearch(h().Worker(), r); });
    EXPECT_EQ(GetUsiMove(r.m_BestSST), "G*5b");
    EXPECT_EQ(r.m_nScore, 29999);
}

TEST_F(AlphaBetaTest, NullMoveFindsTheThreatOfMateAfterAPass) {
    // White threatens G*5h, held by the pawn on 5g. Black passes in the null move and is mated.
    ASSERT_TRUE(h().SetPosition("8k/9/9/9/9/9/P3p4/9/4K4 b 2r2b3g4s4n4l16p 1"));
    h().Search().m_nLevel = 20;
    CAlphaBetaResult r;
    Node(30, -100, 100, false, &r);
    EXPECT_TRUE(r.m_bThreat);
    // Nothing threatens in the start position.
    ASSERT_TRUE(h().SetPosition(kStartSFEN));
    Node(30, -100, 100, false, &r);
    EXPECT_FALSE(r.m_bThreat);
}

TEST_F(AlphaBetaTest, StopAndTimeOutComeBackAtOnce) {
    ASSERT_TRUE(h().SetPosition(kStartSFEN));
    h().Control().Reset();
    h().Control().m_bStopRequest.store(1);
    int score = 0;
    h().Run([&] {
        h().Control().m_bStopRequest.store(1);
        CSSTKillerMoves killers;
        CAlphaBetaArgs a;
        a.m_nRestPoint = 300;
        a.m_pKillers = &killers;
        CAlphaBetaResult r;
        score = AlphaBeta(h().Worker(), h().Board(), a, r);
    });
    EXPECT_EQ(score, kScoreStopped);
    EXPECT_EQ(h().Control().m_bAbort.load(), 1);
    // A time limit reached during the second iteration ends a deep search with the time-out value.
    h().Run([&] {
        h().Control().m_dTimeLimit = 0.05;
        h().Control().m_bPastFirstIteration.store(1);
        CSSTKillerMoves killers;
        CAlphaBetaArgs a;
        a.m_nRestPoint = 600;
        a.m_pKillers = &killers;
        CAlphaBetaResult r;
        score = AlphaBeta(h().Worker(), h().Board(), a, r);
    });
    EXPECT_EQ(score, kScoreTimeOut);
    EXPECT_EQ(h().Control().m_bTimeOut.load(), 1);
    h().Control().Reset();
}

TEST_F(AlphaBetaTest, RootSearchOfTheStartPositionPlaysALegalMove) {
    ASSERT_TRUE(h().SetPosition(kStartSFEN));
    h().Search().m_nLevel = 14;
    CSearchResult r;
    SearchOutcome outcome = SearchOutcome::kStopped;
    h().Run([&] { outcome = RootSearch(h().Worker(), r); });
    EXPECT_EQ(outcome, SearchOutcome::kMove);
    EXPECT_EQ(r.m_eOutcome, SearchOutcome::kMove);
    EXPECT_GE(r.m_nIteration, 1);
    CSST best = r.m_BestSST;
    EXPECT_TRUE(IsLegalMove(h().Board(), best));
    EXPECT_GT(Stats().m_nNodes, 0u);
}

// The horizon tests on small positions ("+" Black, "-" White; square 00 is in hand).
struct HorizonCase {
    const char* tokens;
    int side;  // the side asked about
    bool expected;
};

void CheckHorizon(bool (*test)(const CBoard&, int), const HorizonCase& c) {
    auto b = std::make_unique<CBoard>();
    ASSERT_EQ(test::SetupFromTokens(*b, c.tokens, c.side), 1) << c.tokens;
    EXPECT_EQ(test(*b, c.side), c.expected) << c.tokens;
}

TEST(HorizonTests, KingZoneAttack) {
    const HorizonCase cases[] = {
        // A rook bears on 5b, held by the king alone: enough with a gold in hand, not without.
        {"+OU59 -OU51 +HI58 +KI00", 0, true},
        {"+OU59 -OU51 +HI58", 0, false},
        // Rook and gold on 5b against the king alone.
        {"+OU59 -OU51 +HI58 +KI43", 0, true},
        // A knight in hand with a checking square that Black holds, and without one.
        {"+OU59 -OU51 +KE00 +HI69", 0, true},
        {"+OU59 -OU51 +KE00", 0, false},
    };
    for (const HorizonCase& c : cases) CheckHorizon(&KingZoneAttackTest, c);
}

TEST(HorizonTests, WinningAPiece) {
    const HorizonCase cases[] = {
        {"+OU59 -OU51 +FU56 -KI55", 0, true},         // an undefended gold
        {"+OU59 -OU51 +FU56 -KI55 -GI44", 0, true},   // defended, but a pawn attacks a gold
        {"+OU59 -OU51 +HI57 -FU55 -KI44", 0, false},  // a defended pawn is not won
        {"+OU59 -OU51 +HI58 -KI55 -GI44", 0, false},  // the rook is the earlier kind: no gain
        {"+OU59 -OU51 +KI56 -KI55 -GI44", 0, false},  // gold for gold
    };
    for (const HorizonCase& c : cases) CheckHorizon(&CanWinPiece, c);
}

TEST(HorizonTests, SafePromotion) {
    const HorizonCase cases[] = {
        {"+OU59 -OU11 +FU74", 0, true},         // the pawn steps into the zone
        {"+OU59 -OU11 +FU74 -KI72", 0, false},  // ... into the gold's reach
        {"+OU59 -OU11 +HI78", 0, true},         // the rook runs up an open file
        {"+OU59 -OU11 +HI78 -FU75", 0, false},  // ... blocked below the zone
        {"+OU59 -OU11 +KA99", 0, true},         // the bishop's diagonal reaches 3c
        {"+OU59 -OU11 +KA99 -FU55", 0, false},  // ... blocked at 5e
        {"+OU59 -OU11 +GI64", 0, true},         // a silver one row short of the zone
        {"+OU59 -OU11 +GI65", 0, false},        // two rows short
        {"+OU59 -OU11 +KI74", 0, false},        // golds never promote
    };
    for (const HorizonCase& c : cases) CheckHorizon(&HasSafePromotion, c);
}

}  // namespace
}  // namespace marovan

namespace marovan {
namespace {

// A position met again four plies later in the tree: a draw, or a loss for a side that checked at
// every one of its moves in between.
TEST(TreeRepetition, DrawOrLossForThePerpetualChecker) {
    auto board = std::make_unique<CBoard>();
    ASSERT_TRUE(ReadSFEN(*board, "startpos"));
    auto sd = std::make_unique<CSearchData>();
    const CPathEntry here{board->m_nHash, board->m_nMochigomaPack, 0, 0};
    const CPathEntry other{board->m_nHash ^ 1, board->m_nMochigomaPack, 1, 0};
    struct Case {
        const char* name;
        int checks;  // bit k: the side to move at ply k is in check
        int expected;
    } cases[] = {
        {"no checks: a draw", 0, 0},
        {"Black in check at each of its turns: White checked perpetually", (1 << 1) | (1 << 3) | (1 << 5),
         kMateScore - 5},
        {"White in check at each of its turns: Black checked perpetually", (1 << 2) | (1 << 4),
         5 - kMateScore},
        {"one check missing: a draw", (1 << 2), 0},
    };
    for (const Case& c : cases) {
        for (int ply = 1; ply <= 5; ++ply) {
            sd->m_Path[ply] = ply % 2 == 1 ? here : other;
            sd->m_Path[ply].m_bCheck = (c.checks >> ply) & 1;
        }
        EXPECT_EQ(TreeRepetitionScore(*sd, *board, 5), c.expected) << c.name;
    }
    EXPECT_EQ(TreeRepetitionScore(*sd, *board, 3), INT_MIN) << "a cycle needs four plies";
    sd->m_Path[1].m_nMochigomaPack ^= 1;
    EXPECT_EQ(TreeRepetitionScore(*sd, *board, 5), INT_MIN) << "another hand is another position";
}

}  // namespace
}  // namespace marovan
