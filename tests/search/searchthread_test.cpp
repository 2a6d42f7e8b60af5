// The think driver: results announced through the UI queue, Stop and MoveNow, pondering with
// adopt, continue and discard, the synchronous mode, the excluded move and the iteration reports.
#include "search/searchthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/legalmoves.h"
#include "board/notation.h"
#include "board/sfen.h"
#include "eval/param.h"
#include "platform/infowindow.h"
#include "platform/uiqueue.h"
#include "search/search.h"
#include "search/searchlimits.h"

namespace marovan {
namespace {

using namespace std::chrono_literals;

// A middle-game position with Black to move; tests pair it with 600 seconds a move so that a
// search runs until it is stopped or answered.
constexpr const char* kMiddleGame =
    "ln1g3nl/1ks1gr3/1pp2sbp1/p2pppp1p/7P1/P1P1PPP1P/1P1P1S3/1BKSG2R1/LNG4NL b - 35";
// Used by the synchronous test, which expects a mate score from it and, when it is posed as a
// problem, a proved mate.
constexpr const char* kMateInFive = "9/9/5k3/9/4G4/4P4/9/9/9 b 3G2r2b4s4n4l17p 1";

class SearchThreadTest : public ::testing::Test {
protected:
    // The evaluation parameters are loaded once for the suite from the build's Data folder and
    // shared by every engine that Make builds.
    static void SetUpTestSuite() {
        s_pParams = new CShogiParamManager(std::filesystem::path(MAROVAN_BINARY_DIR) / "Data");
        s_pParams->Load();
    }
    static void TearDownTestSuite() {
        delete s_pParams;
        s_pParams = nullptr;
    }

    // Builds a new engine, replacing any earlier one; its result handler records each announced
    // outcome in m_Outcomes, which the tests read after pumping m_Queue.
    void Make(int threads = 1) {
        CSearchThreadConfig config;
        config.m_nThreads = threads;
        config.m_nHashMB = 1;  // the smallest budget
        config.m_nInstalledMB = 16384;
        config.m_bPinThreads = false;
        m_pEngine = std::make_unique<CSearchThread>(s_pParams, config, &m_Queue);
        m_pEngine->SetResultHandler([this](SearchOutcome outcome) { m_Outcomes.push_back(outcome); });
    }
    // Members are destroyed in reverse order, m_Outcomes before m_pEngine, so the engine, whose
    // handler writes into m_Outcomes, is destroyed first here.
    void TearDown() override { m_pEngine.reset(); }

    // Each USI move is read on a copy that is advanced move by move, so it is parsed in the
    // position it is played from; m_pStart keeps the SFEN position and the moves travel separately
    // in m_Moves.
    static CSearchRequest Request(const std::string& sfen, const std::vector<std::string>& moves, int level) {
        CSearchRequest r;
        auto start = std::make_shared<CBoard>();
        EXPECT_EQ(ReadSFEN(*start, sfen), 1);
        start->CommitMoves();
        auto b = std::make_unique<CBoard>(*start);
        for (const std::string& text : moves) {
            CSST m;
            EXPECT_TRUE(ReadUsiMove(*b, text, m)) << text;
            r.m_Moves.push_back(m);
            b->Move(m);
            b->CommitMoves();
        }
        r.m_pStart = start;
        r.m_nLevel = level;
        return r;
    }
    // Pondering on the middle game after 2h3h, long enough to run until it is answered or stopped;
    // with `predicted` the last move is the predicted one.
    static CSearchRequest LongPonder(int level, bool predicted) {
        CSearchRequest r = Request(kMiddleGame, {"2h3h"}, level);
        r.m_dSecondsPerMove = 600;
        r.m_bPonder = true;
        // Naming the last move as the prediction makes a later real request with the same moves
        // the predicted case.
        if (predicted) r.m_PredictSST = r.m_Moves.back();
        return r;
    }
    // Replays the request's moves on a copy of its start, giving the root in which the best move
    // must be legal.
    static std::unique_ptr<CBoard> RootOf(const CSearchRequest& r) {
        auto b = std::make_unique<CBoard>(*r.m_pStart);
        for (const CSST& m : r.m_Moves) {
            b->Move(m);
            b->CommitMoves();
        }
        return b;
    }
    // Pumps the queue until `count` outcomes arrived (or a generous time passed).
    bool WaitOutcomes(size_t count, std::chrono::milliseconds limit = 60s) {
        // Returns false when limit passes before count outcomes are recorded; callers assert on
        // it, so a hang becomes a failure after 60 seconds by default.
        return m_Queue.pumpUntil([&] { return m_Outcomes.size() >= count; }, limit);
    }
    // Waits until the search has finished an iteration.
    void WaitIteration() {
        // Gives up after 30 seconds without reporting anything; a search that never iterates shows
        // up in the test's later expectations instead.
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (m_pEngine->Status().m_nIteration < 1 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(2ms);
        }
    }
    void ExpectLegalResult(const CSearchRequest& r) {
        const CSearchResult res = m_pEngine->Result();
        auto root = RootOf(r);
        // IsLegalMove is handed a copy, check, rather than the result's own move.
        CSST check = res.m_BestSST;
        EXPECT_TRUE(IsLegalMove(*root, check)) << GetUsiMove(res.m_BestSST);
    }

    static CShogiParamManager* s_pParams;
    CManualUiQueue m_Queue;
    std::unique_ptr<CSearchThread> m_pEngine;
    std::vector<SearchOutcome> m_Outcomes;
};
CShogiParamManager* SearchThreadTest::s_pParams = nullptr;

TEST_F(SearchThreadTest, AResultComesThroughTheQueueWithItsIterations) {
    Make();
    std::atomic<int> iterations{0};
    // Counted in an atomic because the callback may run on the engine's thread; each call should
    // match one entry of m_IterationSeconds.
    m_pEngine->SetIterationCallback([&](const CIterationInfo& info) {
        ++iterations;
        EXPECT_FALSE(info.m_Line.empty());
        EXPECT_GT(info.m_nNodes, 0u);
    });
    // After 7g7f 3c3d Black is to move, hence a root side of 0.
    const CSearchRequest r = Request(kStartSFEN, {"7g7f", "3c3d"}, 16);
    ASSERT_TRUE(m_pEngine->Start(r));
    ASSERT_TRUE(WaitOutcomes(1));
    EXPECT_EQ(m_Outcomes, std::vector<SearchOutcome>{SearchOutcome::kMove});
    EXPECT_FALSE(m_pEngine->IsThinking());
    const CSearchResult res = m_pEngine->Result();
    EXPECT_EQ(res.m_eOutcome, SearchOutcome::kMove);
    EXPECT_GE(res.m_nIteration, 1);
    EXPECT_EQ(iterations.load(), static_cast<int>(res.m_IterationSeconds.size()));
    EXPECT_GT(res.m_nNodes, 0u);
    EXPECT_EQ(res.m_nRootSide, 0);
    ASSERT_FALSE(res.m_BestLine.empty());
    EXPECT_TRUE(res.m_BestLine[0].SameMove(res.m_BestSST));
    // rfind from position 0 returning 0 checks that the summary starts with this prefix.
    EXPECT_EQ(res.m_Summary.rfind("#形勢[", 0), 0u) << res.m_Summary;
    ExpectLegalResult(r);
    // Nothing more arrives.
    EXPECT_EQ(m_Queue.waitAndPump(50ms), 0);
}

TEST_F(SearchThreadTest, StopEndsTheSearchAndAnnouncesNothing) {
    // Make on each pass replaces the engine, so one and two threads are each checked from a fresh
    // start.
    for (int threads : {1, 2}) {
        Make(threads);
        CSearchRequest r = Request(kMiddleGame, {}, 34);
        r.m_dSecondsPerMove = 600;
        ASSERT_TRUE(m_pEngine->Start(r));
        EXPECT_TRUE(m_pEngine->IsThinking());
        WaitIteration();
        // Stop returns only once the search has ended: right after it the engine is idle, the
        // result reads kStopped and the queue stays empty.
        m_pEngine->Stop();
        EXPECT_FALSE(m_pEngine->IsThinking());
        EXPECT_EQ(m_pEngine->Result().m_eOutcome, SearchOutcome::kStopped);
        EXPECT_EQ(m_Queue.waitAndPump(50ms), 0);
        EXPECT_TRUE(m_Outcomes.empty());
        // The engine takes the next request as usual.
        const CSearchRequest next = Request(kStartSFEN, {}, 10);
        ASSERT_TRUE(m_pEngine->Start(next));
        ASSERT_TRUE(WaitOutcomes(1));
        EXPECT_EQ(m_Outcomes, std::vector<SearchOutcome>{SearchOutcome::kMove});
        ExpectLegalResult(next);
        m_Outcomes.clear();
    }
}

TEST_F(SearchThreadTest, MoveNowAnswersWithALegalMoveEvenBeforeTheFirstIteration) {
    for (int threads : {1, 2}) {
        // With early set, MoveNow comes straight after Start, before any iteration can finish; the
        // answer must still be a legal move, flagged as a time-out.
        for (bool early : {true, false}) {
            Make(threads);
            CSearchRequest r = Request(kMiddleGame, {}, 34);
            r.m_dSecondsPerMove = 600;
            ASSERT_TRUE(m_pEngine->Start(r));
            if (!early) WaitIteration();
            m_pEngine->MoveNow();
            ASSERT_TRUE(WaitOutcomes(1)) << threads << " " << early;
            EXPECT_EQ(m_Outcomes, std::vector<SearchOutcome>{SearchOutcome::kMove});
            ExpectLegalResult(r);
            EXPECT_TRUE(m_pEngine->Result().m_bTimeOut);
            m_Outcomes.clear();
        }
    }
}

TEST_F(SearchThreadTest, APonderedSearchOnTheRightPredictionGoesOnAndIsAnnouncedOnce) {
    Make();
    CSearchRequest ponder = LongPonder(34, true);
    ASSERT_TRUE(m_pEngine->Start(ponder));
    EXPECT_TRUE(m_pEngine->IsPondering());
    WaitIteration();
    // The opponent played the predicted move: the same root, now for real.
    CSearchRequest real = ponder;
    real.m_bPonder = false;
    COutputCapture log;
    // The same root as the running ponder, so Start continues that search instead of beginning a
    // new one; nothing is announced until MoveNow.
    ASSERT_TRUE(m_pEngine->Start(real));
    EXPECT_TRUE(log.Contains("■予測読み中 .... 予測読みを継続\r\n"));
    EXPECT_TRUE(m_pEngine->IsThinking());
    EXPECT_FALSE(m_pEngine->IsPondering());
    EXPECT_EQ(m_Queue.waitAndPump(20ms), 0);
    m_pEngine->MoveNow();
    ASSERT_TRUE(WaitOutcomes(1));
    EXPECT_EQ(m_Outcomes, std::vector<SearchOutcome>{SearchOutcome::kMove});
    ExpectLegalResult(real);
    // The continued search is announced once; no second outcome follows.
    EXPECT_EQ(m_Queue.waitAndPump(50ms), 0);
}

TEST_F(SearchThreadTest, OnlyLevel33CreditsThePonderingTime) {
    for (int level : {33, 34}) {
        Make();
        CSearchRequest ponder = LongPonder(level, false);
        ASSERT_TRUE(m_pEngine->Start(ponder));
        WaitIteration();
        const double before = m_pEngine->Elapsed();
        CSearchRequest real = ponder;
        real.m_bPonder = false;
        ASSERT_TRUE(m_pEngine->Start(real));
        const double credit = m_pEngine->Status().m_dPonderCredit;
        if (level == 33) {
            EXPECT_GE(credit, before) << "the seconds before the opponent's move are not counted";
        } else {
            EXPECT_EQ(credit, 0.0);
        }
        // The search would run for 600 seconds, so each pass stops it before Make replaces the
        // engine.
        m_pEngine->Stop();
    }
}

TEST_F(SearchThreadTest, APonderedSearchOnAnotherPositionIsDiscarded) {
    Make();
    CSearchRequest ponder = LongPonder(34, true);
    ASSERT_TRUE(m_pEngine->Start(ponder));
    // The real move 1f1e differs from the pondered 2h3h, so the ponder is stopped and a level-10
    // search answers.
    const CSearchRequest real = Request(kMiddleGame, {"1f1e"}, 10);
    COutputCapture log;
    ASSERT_TRUE(m_pEngine->Start(real));
    EXPECT_TRUE(log.Contains("■予測読み中 .... 予測読みを停止して、思考を開始\r\n"));
    ASSERT_TRUE(WaitOutcomes(1));
    EXPECT_EQ(m_Outcomes, std::vector<SearchOutcome>{SearchOutcome::kMove});
    ExpectLegalResult(real);
    EXPECT_EQ(m_Queue.waitAndPump(50ms), 0);
}

TEST_F(SearchThreadTest, AFinishedPonderResultIsKeptUntilTheOpponentMoves) {
    Make();
    CSearchRequest ponder = Request(kStartSFEN, {"7g7f"}, 10);
    ponder.m_bPonder = true;
    ponder.m_PredictSST = ponder.m_Moves.back();
    ASSERT_TRUE(m_pEngine->Start(ponder));
    // A level-10 ponder finishes by itself; the bounded wait turns a hang into a failed assertion
    // after 30 seconds.
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (m_pEngine->IsThinking() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(2ms);
    ASSERT_FALSE(m_pEngine->IsThinking());
    EXPECT_EQ(m_Queue.waitAndPump(20ms), 0);  // kept, not announced
    const CSST pondered = m_pEngine->Result().m_BestSST;
    CSearchRequest real = ponder;
    real.m_bPonder = false;
    COutputCapture log;
    // The finished ponder matches this request, so Start adopts its result at once: the engine is
    // not thinking afterwards, and the kept move is announced.
    ASSERT_TRUE(m_pEngine->Start(real));
    EXPECT_TRUE(log.Contains("■予測読み結果を採用\r\n"));
    EXPECT_FALSE(m_pEngine->IsThinking());
    ASSERT_TRUE(WaitOutcomes(1));
    EXPECT_EQ(m_Outcomes, std::vector<SearchOutcome>{SearchOutcome::kMove});
    EXPECT_TRUE(m_pEngine->Result().m_BestSST.SameMove(pondered));

    // The same on a wrong prediction: the kept result goes, a new search answers.
    m_Outcomes.clear();
    ASSERT_TRUE(m_pEngine->Start(ponder));
    while (m_pEngine->IsThinking()) std::this_thread::sleep_for(2ms);
    // 2g2f is not the predicted 7g7f, so the kept result is dropped and a new search answers.
    const CSearchRequest other = Request(kStartSFEN, {"2g2f"}, 10);
    ASSERT_TRUE(m_pEngine->Start(other));
    ASSERT_TRUE(WaitOutcomes(1));
    ExpectLegalResult(other);
}

TEST_F(SearchThreadTest, MoveNowWhilePonderingAnswers) {
    Make();
    CSearchRequest ponder = LongPonder(34, false);
    ASSERT_TRUE(m_pEngine->Start(ponder));
    WaitIteration();
    // MoveNow during pondering still announces a result, legal in the pondered root.
    m_pEngine->MoveNow();
    ASSERT_TRUE(WaitOutcomes(1));
    ExpectLegalResult(ponder);
}

TEST_F(SearchThreadTest, ASynchronousSearchReturnsWithItsResultAndAnnouncesNothing) {
    Make(2);
    CSearchRequest r = Request(kMateInFive, {}, 20);
    r.m_bSynchronous = true;
    // A synchronous Start returns after the search has ended, with the result in place and nothing
    // queued.
    ASSERT_TRUE(m_pEngine->Start(r));
    EXPECT_FALSE(m_pEngine->IsThinking());
    const CSearchResult res = m_pEngine->Result();
    EXPECT_EQ(res.m_eOutcome, SearchOutcome::kMove);
    EXPECT_GE(res.m_nScore, kMateScoreBound);
    ExpectLegalResult(r);
    EXPECT_EQ(m_Queue.waitAndPump(20ms), 0);
    // A mate problem runs the mate-solving search alone and proves the mate.
    r.m_eRequest = RequestKind::kProblem;
    r.m_nLevel = 34;
    r.m_dSecondsPerMove = 5;
    ASSERT_TRUE(m_pEngine->Start(r));
    EXPECT_TRUE(m_pEngine->Result().m_bMateFound);
    EXPECT_EQ(m_pEngine->Result().m_nScore, 29999);
}

TEST_F(SearchThreadTest, ARepeatedPositionWithLessInHandNeverReplaysTheMovePlayedThen) {
    Make();
    // Black drops a pawn, White takes it and both sides walk back: the board comes back with Black to
    // move and a pawn less in hand.
    const std::vector<std::string> moves = {"P*5d", "5c5d", "9i9h", "5d5c", "9h9i",
                                            "1a2a", "9i9h", "2a2b", "9h9i", "2b1a"};
    // Black's 2P in hand become 1P once the dropped pawn is taken, while the board and the side to
    // move come back; the drop P*5d played then must be excluded.
    CSearchRequest r = Request("8k/9/4g4/9/9/9/9/9/K8 b 2R2B3G4S4N4L2P16p 1", moves, 12);
    r.m_bSynchronous = true;
    COutputCapture log;
    ASSERT_TRUE(m_pEngine->Start(r));
    // m_ExcludedSST is set during the synchronous Start and read afterwards.
    ASSERT_TRUE(m_pEngine->Search().m_ExcludedSST.IsValid());
    EXPECT_EQ(GetUsiMove(m_pEngine->Search().m_ExcludedSST), "P*5d");
    EXPECT_TRUE(log.Contains("■■■ 過去に持駒が減っている同局面あり。その時に指した指し手は選択しない。:"));
    EXPECT_NE(GetUsiMove(m_pEngine->Result().m_BestSST), "P*5d");
    ExpectLegalResult(r);
    // Without the repetition no move is excluded.
    CSearchRequest fresh = Request("8k/9/4g4/9/9/9/9/9/K8 b 2R2B3G4S4N4L2P16p 1", {}, 12);
    fresh.m_bSynchronous = true;
    ASSERT_TRUE(m_pEngine->Start(fresh));
    EXPECT_FALSE(m_pEngine->Search().m_ExcludedSST.IsValid());
}

TEST_F(SearchThreadTest, ABadGameRecordIsRefused) {
    Make();
    CSearchRequest r = Request(kStartSFEN, {"7g7f"}, 10);
    // Repeating Black's 7g7f for White makes the record unplayable; Start refuses it, nothing runs
    // and nothing is queued, while log captures the output of the refusal.
    r.m_Moves.push_back(r.m_Moves[0]);  // Black's move again, now for White
    COutputCapture log;
    EXPECT_FALSE(m_pEngine->Start(r));
    EXPECT_FALSE(m_pEngine->IsThinking());
    EXPECT_EQ(m_Queue.waitAndPump(20ms), 0);
}

}  // namespace
}  // namespace marovan
