// The normal root search: the time limits of the levels and clocks, root costs and points, the
// outcomes without a move or with every move lost, repetition and the excluded move at the root,
// the best line, and the fall-back when a result carries no playable move.
#include "search/rootsearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/legalmoves.h"
#include "board/notation.h"
#include "board/sfen.h"
#include "platform/infowindow.h"
#include "search/cachetree.h"
#include "search/search_harness.h"
#include "search/searchlimits.h"
#include "search/timecontrol.h"

namespace marovan {
namespace {

// White to move: every move (the king to 2a or the pawn to 9d) is mated at once (G*2b or G*1b).
constexpr const char* kAllMovesLose = "8k/9/p6S1/9/9/9/9/9/K8 w 2R2B4G3S4N4L17P 1";
// White to move and mated: no legal move.
constexpr const char* kMated = "4k4/4G4/4P4/9/9/9/9/9/9 w 2r2b3g4s4n4l16p 1";
constexpr const char* kMateInOne = "4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l16p 1";

TEST(TimeControl, LimitsOfTheLevelsAndTheClockRules) {
    struct Case {
        int level, progress;
        double consumed, opponent, seconds;
        double limit;
        int iterations;
    } cases[] = {
        {1, 0, 0, 0, 10, 0.05, 1},
        {24, 100, 500, 0, 10, 1.3, 8},                    // a fixed level ignores the clocks
        {34, 100, 0, 0, 7.5, 7.5, kTimeBoundIterations},  // the configured seconds; the clock ends it
        {35, 100, 0, 0, 10, 0, 5},                        // no limit: the table's iterations
        // Level 31: the early game costs 4 or 2 seconds, the clock cuts, the late-game bonus, the
        // opponent's lead, and never below 1.7 s.
        {31, 200, 700, 700, 0, 7.7, kTimeBoundIterations},
        {31, 20, 0, 0, 0, 13.7, kTimeBoundIterations},
        {31, 60, 0, 0, 0, 15.7, kTimeBoundIterations},
        {31, 350, 100, 0, 0, 24.7, kTimeBoundIterations},
        {31, 270, 100, 0, 0, 22.7, kTimeBoundIterations},
        {31, 100, 250, 0, 0, 15.7, kTimeBoundIterations},
        {31, 100, 900, 0, 0, 1.7, kTimeBoundIterations},
        // Level 32: +10 late in the game, less when the engine has used more than its opponent.
        {32, 300, 400, 400, 0, 45.7, kTimeBoundIterations},
        {32, 300, 470, 0, 0, 39.7, kTimeBoundIterations},
        {32, 300, 500, 0, 0, 29.7, kTimeBoundIterations},
        {32, 50, 1450, 0, 0, 1.7, kTimeBoundIterations},
        {32, 150, 1000, 1000, 0, 29.7, kTimeBoundIterations},
        // Level 36: no minimum.
        {36, 20, 0, 0, 0, 10.7, kTimeBoundIterations},
        {36, 100, 850, 0, 0, 8.7, kTimeBoundIterations},
        {36, 100, 650, 650, 0, 15.7, kTimeBoundIterations},
        {36, 300, 100, 0, 0, 25.7, kTimeBoundIterations},
        // Level 37.
        {37, 100, 0, 0, 0, 180, kTimeBoundIterations},
        {37, 350, 1000, 0, 0, 200, kTimeBoundIterations},
        {37, 100, 6950, 6950, 0, 1.7, kTimeBoundIterations},
        {37, 100, 5000, 4000, 0, 40.7, kTimeBoundIterations},
    };
    COutputCapture quiet;
    for (const Case& c : cases) {
        const CSearchLimits l = GetSearchLimits(c.level, c.progress, c.consumed, c.opponent, c.seconds);
        EXPECT_NEAR(l.m_dTimeLimit, c.limit, 1e-9)
            << "level " << c.level << " progress " << c.progress << " consumed " << c.consumed;
        EXPECT_EQ(l.m_nMaxIteration, c.iterations) << "level " << c.level << " consumed " << c.consumed;
    }
    EXPECT_TRUE(quiet.Contains("[時間制御]進行度が340を超えてかつ消費時間5分以内なら+7秒\r\n"));
    EXPECT_TRUE(quiet.Contains("[時間制御]相手よりも8分以上時間を消費している場合は-12秒\r\n"));
    EXPECT_TRUE(quiet.Contains("制限時間:7.70秒\r\n"));
}

// The rule both node procedures read the clock by: no limit in the first iteration or with a fixed
// root move.
TEST(TimeControl, TheLimitCountsOnlyPastTheFirstIterationWithoutAFixedMove) {
    const struct {
        double limit;
        int pastFirst;
        bool fixed;
        double active;
    } cases[] = {
        {5, 1, false, 5}, {5, 0, false, 0}, {5, 1, true, 0}, {0, 1, false, 0}, {-1, 1, false, 0},
    };
    for (const auto& c : cases) {
        CSearchControl ctl;
        ctl.m_dTimeLimit.store(c.limit);
        ctl.m_bPastFirstIteration.store(c.pastFirst);
        ctl.m_bFixedMove.store(c.fixed);
        EXPECT_DOUBLE_EQ(ctl.ActiveTimeLimit(), c.active) << c.limit << " " << c.pastFirst << " " << c.fixed;
    }
    CSearchControl ctl;
    ctl.m_dPonderCredit.store(1000);
    EXPECT_LT(ctl.CountedSeconds(), -999);  // pondering credit is taken off the clock
}

TEST(RootFigures, CostsPointsAndLineBonus) {
    struct CostCase {
        int score, cost;
    } costs[] = {{200, 15}, {86, 50}, {60, 50}, {0, 52}, {-1000, 81}, {-30000, 255}};
    for (const CostCase& c : costs) {
        CSST m;
        m.m_nSrcOwner = 0;
        m.m_nScore = static_cast<int16_t>(c.score);
        EXPECT_EQ(RootCost(m), c.cost) << c.score;
    }
    EXPECT_EQ(RootCost(CSST::Pass(0)), 40);

    auto start = std::make_unique<CBoard>();
    ASSERT_EQ(ReadSFEN(*start, kStartSFEN), 1);
    EXPECT_EQ(HandKinds(*start), 0);
    EXPECT_EQ(RootPoints(*start, 3, 24), 45 + 5);   // no pieces in hand: 15 n + 5
    EXPECT_EQ(RootPoints(*start, 3, 8), 1);         // below level 9: one point a root move
    EXPECT_EQ(RootPoints(*start, 3, 8, true), 50);  // ... unless a move is fixed
    auto hands = std::make_unique<CBoard>();
    ASSERT_EQ(ReadSFEN(*hands, kMateInOne), 1);
    EXPECT_EQ(HandKinds(*hands), 8);  // Black's gold and White's seven kinds
    EXPECT_EQ(RootPoints(*hands, 2, 24), 30);
    const double factors[] = {1, 0.9, 0.8, 0.7, 0.5, 0.3, 0.1, 0, 0};
    for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(LineBonusFactor(k), factors[k]) << k;
    EXPECT_DOUBLE_EQ(DeepeningFactor(31, false), 0.7);
    EXPECT_DOUBLE_EQ(DeepeningFactor(24, false), 0.8);
    EXPECT_DOUBLE_EQ(DeepeningFactor(24, true), 0.6);
    EXPECT_DOUBLE_EQ(DeepeningFactor(12, false), 0.95);
}

class RootSearchTest : public test::SharedHarnessTest<true> {
protected:
    void SetUp() override {
        h().Search().m_nLevel = 14;
        h().Search().m_bDrawAccept = false;
        h().Search().m_ExcludedSST = CSST::Invalid();
        h().Search().m_FixedSST = CSST::Invalid();
        h().Control().m_bFixedMove.store(false);
    }
    SearchOutcome Root(CSearchResult& r) {
        SearchOutcome outcome = SearchOutcome::kMove;
        h().Run([&] { outcome = RootSearch(h().Worker(), r); });
        return outcome;
    }
};

TEST_F(RootSearchTest, ThePickedPositionLogsItsNodesAtThePickedIterationOnly) {
    // The picked position is the root's child after 3c3d, met at ply 1 of every iteration.
    ASSERT_TRUE(h().SetPosition(kStartSFEN, {"7g7f", "3c3d"}));
    auto child = std::make_unique<CBoard>(h().Board());
    CSearchResult r;
    struct Case {
        int iteration;
        bool logged;
    } cases[] = {{4, true}, {29, false}};
    // Four whole iterations whatever the machine's load.
    h().Search().m_dTimeLimitOverride = 3600;
    h().Search().m_nMaxIterationOverride = 4;
    for (const Case& c : cases) {
        h().Search().m_Investigation.Set(*child, c.iteration);
        COutputCapture log;
        ASSERT_TRUE(h().SetPosition(kStartSFEN, {"7g7f"}));
        EXPECT_EQ(Root(r), SearchOutcome::kMove);
        EXPECT_EQ(log.Contains("★ 調査盤面(AlphaBeta) ----"), c.logged) << c.iteration;
        EXPECT_EQ(log.Contains("深さ：1 直前手:"), c.logged);
        EXPECT_EQ(log.Contains("**** nAlphaScore:["), c.logged);
        EXPECT_EQ(log.Contains("\r\n最善手："), c.logged);
    }
    h().Search().m_Investigation.Clear();
    COutputCapture quiet;
    EXPECT_EQ(Root(r), SearchOutcome::kMove);
    EXPECT_FALSE(quiet.Contains("調査盤面"));
    h().Search().m_dTimeLimitOverride = 0;
    h().Search().m_nMaxIterationOverride = 0;
}

TEST_F(RootSearchTest, TheTreeRefreshShowsTheMovesBelowAPathWithWhatTheTablesKnow) {
    ASSERT_TRUE(h().SetPosition(kStartSFEN, {"7g7f"}));
    CSearchResult r;
    ASSERT_EQ(Root(r), SearchOutcome::kMove);
    const uint64_t root = h().Search().m_pRootBoard->m_nHash;
    for (const std::vector<std::string>& path :
         {std::vector<std::string>{}, std::vector<std::string>{GetString(r.m_BestSST)}}) {
        const std::vector<CTreeItem> items = TreeFromTables(h().Search(), path);
        ASSERT_GE(items.size(), 20u) << path.size();
        const auto starred = std::count_if(items.begin(), items.end(), [](const CTreeItem& i) {
            return i.m_Text.find(" ★") != std::string::npos;
        });
        const auto withCells =
            std::count_if(items.begin(), items.end(), [](const CTreeItem& i) { return i.m_bHasChild; });
        std::string all;
        for (const CTreeItem& i : items) all += i.m_Text + "\n";
        // The root keeps no cell of its own; the position below the best move has its cell move.
        EXPECT_EQ(starred, path.empty() ? 0 : 1) << all;
        EXPECT_GT(withCells, 0) << all;
    }
    EXPECT_EQ(h().Search().m_pRootBoard->m_nHash, root) << "the root is left as it was";
}

TEST_F(RootSearchTest, NoMoveLosesWithAPassAndEveryMoveLostGivesMinusTwo) {
    CSearchResult r;
    ASSERT_TRUE(h().SetPosition(kMated));
    EXPECT_EQ(Root(r), SearchOutcome::kNoMove);
    EXPECT_TRUE(r.m_BestSST.IsPass());
    EXPECT_EQ(r.m_nScore, 29999);  // White is mated: Black's win

    ASSERT_TRUE(h().SetPosition(kAllMovesLose));
    h().Search().m_nLevel = 20;
    COutputCapture log;
    EXPECT_EQ(Root(r), SearchOutcome::kAllLose);
    EXPECT_TRUE(r.m_BestSST.IsPass());
    EXPECT_EQ(r.m_nScore, 29999);
    EXPECT_TRUE(log.Contains(":負けのため次回は調べない\r\n"));
    EXPECT_TRUE(log.Contains("手が無くなった -> 負け\r\n"));
}

TEST_F(RootSearchTest, TheOnlyMoveIsPlayedAtOnceAndAMateIsReportedAs29999) {
    // White's king in the corner with one step left.
    ASSERT_TRUE(h().SetPosition("8k/9/7S1/9/9/9/9/9/K8 w 2R2B4G3S4N4L18P 1"));
    CSearchResult r;
    EXPECT_EQ(Root(r), SearchOutcome::kMove);
    EXPECT_TRUE(r.m_bOnlyMove);
    EXPECT_EQ(GetUsiMove(r.m_BestSST), "1a2a");
    EXPECT_EQ(r.m_nScore, 0);

    ASSERT_TRUE(h().SetPosition(kMateInOne));
    h().Search().m_nLevel = 16;
    EXPECT_EQ(Root(r), SearchOutcome::kMove);
    EXPECT_EQ(GetUsiMove(r.m_BestSST), "G*5b");
    EXPECT_EQ(r.m_nScore, 29999);
    ASSERT_FALSE(r.m_BestLine.empty());
    EXPECT_EQ(GetUsiMove(r.m_BestLine[0]), "G*5b");
}

TEST_F(RootSearchTest, RepetitionMovesLeaveTheRootUnlessDrawsAreAccepted) {
    // The kings step out and back twice: 5i5h would bring a position back for the third time.
    std::vector<std::string> moves;
    for (int i = 0; i < 2; ++i) moves.insert(moves.end(), {"5i5h", "5a5b", "5h5i", "5b5a"});
    CSearchResult r;
    {
        ASSERT_TRUE(h().SetPosition(kStartSFEN, moves));
        COutputCapture log;
        EXPECT_EQ(Root(r), SearchOutcome::kMove);
        EXPECT_TRUE(log.Contains(" : 千日手になる手はとばす(-2)\r\n")) << log.Text();
        EXPECT_NE(GetUsiMove(r.m_BestSST), "5i5h");
    }
    {
        ASSERT_TRUE(h().SetPosition(kStartSFEN, moves));
        h().Search().m_bDrawAccept = true;
        COutputCapture log;
        EXPECT_EQ(Root(r), SearchOutcome::kMove);
        EXPECT_TRUE(log.Contains(" : 千日手(-2)\r\n")) << log.Text();
        EXPECT_FALSE(log.Contains("千日手になる手はとばす"));
    }
}

// Both roots share the filter; only the normal root shows the repetition result in its log lines.
TEST_F(RootSearchTest, RepetitionFilterShowsTheResultOnlyWhenAsked) {
    std::vector<std::string> moves;
    for (int i = 0; i < 2; ++i) moves.insert(moves.end(), {"5i5h", "5a5b", "5h5i", "5b5a"});
    const struct {
        bool showCount, drawAccept;
        const char* line;
    } cases[] = {
        {true, false, " : 千日手になる手はとばす(-2)\r\n"},
        {false, false, " : 千日手になる手はとばす\r\n"},
        {true, true, " : 千日手(-2)\r\n"},
        {false, true, " : 千日手\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(h().SetPosition(kStartSFEN, moves));
        h().Search().m_bDrawAccept = c.drawAccept;
        CSSTList600 all;
        GenerateLegalMoves(h().Board(), all);
        CSSTList600 kept = all;
        COutputCapture log;
        DropRepeatingRootMoves(h().Search(), h().Board(), kept, c.showCount);
        EXPECT_TRUE(log.Contains(c.line)) << log.Text();
        EXPECT_EQ(kept.Size(), all.Size() - (c.drawAccept ? 0 : 1));
        int repeating = 0;
        for (const CSST& m : kept) repeating += m.m_nSennnichite != 0 ? 1 : 0;
        EXPECT_EQ(repeating, c.drawAccept ? 1 : 0);
    }
}

TEST_F(RootSearchTest, TheExcludedMoveIsNeverChosen) {
    ASSERT_TRUE(h().SetPosition(kMateInOne));
    h().Search().m_nLevel = 16;
    CSearchResult first;
    Root(first);
    ASSERT_EQ(GetUsiMove(first.m_BestSST), "G*5b");
    ASSERT_TRUE(h().SetPosition(kMateInOne));
    h().Search().m_ExcludedSST = first.m_BestSST;
    CSearchResult second;
    COutputCapture log;
    EXPECT_EQ(Root(second), SearchOutcome::kMove);
    EXPECT_FALSE(second.m_BestSST.SameMove(first.m_BestSST));
    EXPECT_TRUE(log.Contains(":過去に持駒が減っている同局面あり、同じ指し手は飛ばす\r\n"));
    CSST check = second.m_BestSST;
    EXPECT_TRUE(IsLegalMove(h().Board(), check));
}

TEST_F(RootSearchTest, TheBestLineIsLegalAndEndsAtARepetition) {
    ASSERT_TRUE(h().SetPosition(kStartSFEN));
    h().Search().m_nLevel = 18;
    CSearchResult r;
    ASSERT_EQ(Root(r), SearchOutcome::kMove);
    ASSERT_GE(r.m_BestLine.size(), 2u);
    auto b = std::make_unique<CBoard>(h().Board());
    for (const CSST& m : r.m_BestLine) {
        CSST check = m;
        ASSERT_TRUE(IsLegalMove(*b, check)) << GetUsiMove(m);
        b->Move(check);
        b->CommitMoves();
    }
    // A line that comes back to its start stops there instead of running on.
    auto loop = std::make_unique<CBoard>();
    ASSERT_EQ(ReadSFEN(*loop, kStartSFEN), 1);
    CCacheKey keys[4];
    const char* texts[4] = {"5i5h", "5a5b", "5h5i", "5b5a"};
    CSST cycle[4];
    auto walk = std::make_unique<CBoard>(*loop);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(ReadUsiMove(*walk, texts[i], cycle[i]));
        keys[i] = CCacheKey::Of(*walk);
        walk->Move(cycle[i]);
        walk->CommitMoves();
    }
    // Store each position's cycle move in the normal table, as a search would (on tables whose cells
    // lost their depths at the search start, so the new cells replace them).
    ASSERT_TRUE(h().SetPosition(kStartSFEN));
    for (int i = 0; i < 4; ++i) {
        CCacheCell cell;
        cell.Set(keys[i].m_nHash, keys[i].m_nMochigomaPack, 0, -30000, 30000, keys[i].m_nSide, kCacheNormal,
                 30, 1, false, cycle[i]);
        h().Search().m_Tables.Normal(keys[i].m_nSide).Store(cell);
    }
    const std::vector<CSST> line = GetBestLine(h().Search(), *loop, cycle[0], kLineNormal);
    ASSERT_EQ(line.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(GetUsiMove(line[i]), texts[i]);
}

TEST(PlayableBest, AnInvalidMoveIsReplacedByALegalOneOrByResigning) {
    auto board = std::make_unique<CBoard>();
    ASSERT_EQ(ReadSFEN(*board, kStartSFEN), 1);
    CSearchResult r;
    r.m_eOutcome = SearchOutcome::kMove;
    r.m_BestSST = CSST::Invalid();
    COutputCapture log;
    EXPECT_EQ(EnsurePlayableBest(*board, r), SearchOutcome::kMove);
    CSST check = r.m_BestSST;
    EXPECT_TRUE(IsLegalMove(*board, check));
    EXPECT_TRUE(log.Contains("■■ SearchThread()エラー : m_sstBestが無効 ■■\r\n"));
    // A move of the wrong side is not playable either.
    CSST white;
    auto afterOne = std::make_unique<CBoard>(*board);
    ASSERT_TRUE(ReadUsiMove(*afterOne, "7g7f", white));
    afterOne->Move(white);
    CSST reply;
    ASSERT_TRUE(ReadUsiMove(*afterOne, "3c3d", reply));
    r.m_BestSST = reply;
    EXPECT_EQ(EnsurePlayableBest(*board, r), SearchOutcome::kMove);
    check = r.m_BestSST;
    EXPECT_TRUE(IsLegalMove(*board, check));
    // A playable move stays.
    r.m_BestSST = white;
    EXPECT_EQ(EnsurePlayableBest(*board, r), SearchOutcome::kMove);
    EXPECT_EQ(GetUsiMove(r.m_BestSST), "7g7f");

    auto mated = std::make_unique<CBoard>();
    ASSERT_EQ(ReadSFEN(*mated, kMated), 1);
    r.m_eOutcome = SearchOutcome::kMove;
    r.m_BestSST = CSST::Invalid();
    EXPECT_EQ(EnsurePlayableBest(*mated, r), SearchOutcome::kNoMove);
    EXPECT_EQ(r.m_eOutcome, SearchOutcome::kNoMove);
    EXPECT_TRUE(r.m_BestSST.IsPass());
}

}  // namespace
}  // namespace marovan

namespace marovan {
namespace {

// With aspiration an iteration whose score leaves the window round the last one is searched again
// with the full window, and the search still ends with a legal move.
TEST_F(RootSearchTest, AspirationSearchesAgainOutsideItsWindow) {
    // The score of this sharp middle game swings by hundreds from one iteration to the next.
    const char* sfen = "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1";
    // Level 14 stops at the iteration count: above level 15 a search with time left goes on.
    h().Search().m_nLevel = 14;
    h().Search().m_dTimeLimitOverride = 3600;
    h().Search().m_nMaxIterationOverride = 3;
    for (int on = 0; on < 2; ++on) {
        h().Search().m_nTechniques = on != 0 ? uint32_t{kTechAspiration} : 0u;
        COutputCapture log;
        ASSERT_TRUE(h().SetPosition(sfen));
        CSearchResult r;
        ASSERT_EQ(Root(r), SearchOutcome::kMove);
        EXPECT_TRUE(IsLegalMove(h().Board(), r.m_BestSST)) << on;
        EXPECT_EQ(log.Contains("アスピレーション窓の外("), on != 0);
    }
    h().Search().m_nTechniques = kDefaultTechniques;
    h().Search().m_dTimeLimitOverride = 0;
    h().Search().m_nMaxIterationOverride = 0;
}

}  // namespace
}  // namespace marovan
