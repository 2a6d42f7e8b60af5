/*
 * Drives CUsiSession one protocol line at a time through OnLine and checks the lines it prints,
 * which the fixture collects in out. FakeThinker takes the engine's place and counts each Init,
 * Start, Stop, PonderHit and Abort. A test ends a search by calling Finish or the stored iteration
 * handler, which runs the session's callbacks as a real search would. Stop finishes with the
 * prepared m_Stopped result only while a search is running, and Abort drops the search with no
 * callback. The last test checks PlanTime on its own against worked clocks.
 */
#include "usi/usisession.h"

#include <gtest/gtest.h>

#include <thread>

#include "board/handicap.h"
#include "board/movetemplate.h"
#include "board/sfen.h"
#include "usi/usitime.h"

namespace marovan {
namespace {

// Records what the session asks of the engine; the test answers in its place.
class FakeThinker : public IUsiThinker {
public:
    bool Init(int hashMB, int threads) override {
        m_nHash = hashMB;
        m_nThreads = threads;
        ++m_nInits;
        return true;
    }
    // Replays the request's moves onto its start board so that m_Root is the position searched,
    // which Result needs in order to parse moves.
    void Start(const CUsiThinkRequest& request, std::function<void(const CUsiThinkResult&)> done) override {
        m_Request = request;
        m_Root = *request.m_pStart;
        for (const CSST& m : *request.m_pMoves) m_Root.Move(m);
        m_Done = std::move(done);
        m_bThinking = true;
        ++m_nStarts;
    }
    void PonderHit() override { ++m_nPonderHits; }
    void SetIterationHandler(std::function<void(const CUsiThinkResult&)> handler) override {
        m_Iteration = std::move(handler);
    }
    void Stop() override {
        ++m_nStops;
        // Answers at once with m_Stopped, so a test sets that result before sending stop or
        // ticking past a deadline; with nothing running the stop is only counted.
        if (m_bThinking) Finish(m_Stopped);
    }
    void Abort() override {
        // Unlike Stop, no callback runs, so the session gets no result for an aborted search.
        ++m_nAborts;
        m_bThinking = false;
    }
    bool Thinking() const override { return m_bThinking; }
    bool Live(CUsiLive& live) const override {
        live = m_Live;
        return m_bThinking;
    }
    void Finish(CUsiThinkResult result) {
        m_bThinking = false;
        // Calling a copy keeps the callable alive even if the callback leads to a new Start that
        // replaces m_Done.
        auto done = m_Done;
        done(result);
    }
    // A result playing `usi` in the root position.
    CUsiThinkResult Result(const char* usi, int score = 0) {
        CUsiThinkResult r;
        CSST m;
        EXPECT_TRUE(ReadUsiMove(m_Root, usi, m)) << usi;
        r.m_Best = m;
        r.m_Line.Add(m);
        r.m_nScore = score;
        // Iteration 3 is what appears as "info depth 3" in the printed lines.
        r.m_nIteration = 3;
        return r;
    }

    int m_nHash = 0, m_nThreads = 0, m_nInits = 0, m_nStarts = 0, m_nStops = 0, m_nPonderHits = 0,
        m_nAborts = 0;
    std::function<void(const CUsiThinkResult&)> m_Iteration;
    bool m_bThinking = false;
    CUsiThinkRequest m_Request;
    CBoard m_Root;
    CUsiThinkResult m_Stopped;
    CUsiLive m_Live;
    std::function<void(const CUsiThinkResult&)> m_Done;
};

struct SessionFixture : ::testing::Test {
    FakeThinker thinker;
    std::vector<std::string> out;
    // Every line the session prints is appended to out in order, so Last is the most recent one.
    CUsiSession session{thinker, [this](const std::string& l) { out.push_back(l); }};

    void Send(const char* line) { session.OnLine(line); }
    std::string Last() const { return out.empty() ? "" : out.back(); }
    // True when any printed line begins with prefix; rfind from position 0 can only match at the
    // start.
    bool Printed(const std::string& prefix) const {
        for (const std::string& l : out) {
            if (l.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
};

// The hash and thread values reach the engine only on isready, through a single Init.
TEST_F(SessionFixture, HandshakeListsOptionsAndInitialisesOnIsReady) {
    Send("usi");
    EXPECT_EQ(out.front(), "id name Marovan");
    EXPECT_TRUE(Printed("option name USI_Hash type spin"));
    EXPECT_TRUE(Printed("option name Level type spin default 34 min 1 max 37"));
    EXPECT_EQ(Last(), "usiok");
    Send("setoption name USI_Hash value 64");
    Send("setoption name Threads value 2");
    Send("isready");
    EXPECT_EQ(Last(), "readyok");
    EXPECT_EQ(thinker.m_nHash, 64);
    EXPECT_EQ(thinker.m_nThreads, 2);
    Send("isready");
    EXPECT_EQ(thinker.m_nInits, 1);  // nothing changed: no second set-up
}

TEST_F(SessionFixture, PlaysTheEnginesMoveWithItsPonderReply) {
    Send("position startpos moves 7g7f 3c3d");
    Send("go btime 60000 wtime 60000 byoyomi 1000");
    ASSERT_EQ(thinker.m_nStarts, 1);
    // 34 is the Level option's advertised default; with 60 s on each clock and a 1 s byoyomi the
    // plan lands between 0.5 and 3 s.
    EXPECT_EQ(thinker.m_Request.m_nLevel, 34);
    EXPECT_GT(thinker.m_Request.m_dSeconds, 0.5);
    EXPECT_LT(thinker.m_Request.m_dSeconds, 3.0);
    CUsiThinkResult r = thinker.Result("2g2f", 120);
    CBoard after = thinker.m_Root;
    after.Move(r.m_Best);
    // The ponder reply is a move in the position after the best move, so it is parsed on that
    // board.
    ASSERT_TRUE(ReadUsiMove(after, "4a3b", r.m_Reply));
    thinker.Finish(r);
    EXPECT_TRUE(Printed("info depth 3 score cp 120"));
    EXPECT_EQ(Last(), "bestmove 2g2f ponder 4a3b");
}

TEST_F(SessionFixture, ScoreIsFromTheSideToMove) {
    Send("position startpos moves 7g7f");
    Send("go byoyomi 1000");
    thinker.Finish(thinker.Result("3c3d", 80));  // side 0's view: good for black, bad for white to move
    // The printed score is negated because white is to move, so 80 becomes -80.
    EXPECT_TRUE(Printed("info depth 3 score cp -80"));
}

TEST_F(SessionFixture, AnIllegalEngineMoveIsReplacedByALegalOne) {
    Send("position startpos");
    Send("go byoyomi 1000");
    CUsiThinkResult r;
    r.m_Best =
        MakeBoardMove(thinker.m_Root, SquareIndex(2, 8), SquareIndex(2, 2), false);  // rook through pieces
    thinker.Finish(r);
    EXPECT_TRUE(Printed("info string the engine's move"));
    CBoard start;
    SetHandicap(start, 0);
    CSST m;
    ASSERT_EQ(Last().rfind("bestmove ", 0), 0u);
    // The substitute move is checked by parsing what follows the nine-character "bestmove " prefix
    // in the start position.
    EXPECT_TRUE(ReadUsiMove(start, Last().substr(9), m)) << Last();
}

TEST_F(SessionFixture, NoLegalMoveOrProvenLossResigns) {
    Send("position startpos");
    Send("go byoyomi 1000");
    CUsiThinkResult r;
    // With no move and no best move set, the session resigns instead of printing a move.
    r.m_eOutcome = SearchOutcome::kNoMove;
    thinker.Finish(r);
    EXPECT_EQ(Last(), "bestmove resign");
}

TEST_F(SessionFixture, PositionStopsAtAnIllegalMove) {
    Send("position startpos moves 7g7f 3c3d 8h2b 3a2b");  // 8h2b takes the bishop: legal; then a legal
                                                          // recapture
    EXPECT_FALSE(Printed("info string illegal move"));
    // After the first 7g7f no piece of the side to move stands on 7g, so the second is refused and
    // the next search gets only one move.
    Send("position startpos moves 7g7f 7g7f");
    EXPECT_TRUE(Printed("info string illegal move 7g7f"));
    Send("go byoyomi 1000");
    EXPECT_EQ(thinker.m_Request.m_pMoves->Size(), 1);
    Send("position sfen not-a-position b - 1");
    EXPECT_TRUE(Printed("info string position refused"));
}

TEST_F(SessionFixture, PonderResultWaitsForPonderHit) {
    Send("position startpos moves 7g7f 3c3d");
    Send("go ponder btime 60000 wtime 60000 byoyomi 1000");
    EXPECT_TRUE(thinker.m_Request.m_bPonder);
    thinker.Finish(thinker.Result("2g2f"));
    // The ponder search finished before ponderhit, so the session holds its bestmove until the hit
    // arrives.
    EXPECT_FALSE(Printed("bestmove"));
    Send("ponderhit");
    EXPECT_EQ(Last(), "bestmove 2g2f");
}

TEST_F(SessionFixture, PonderHitHandsTheRunningSearchOverAndIterationsAreReported) {
    Send("position startpos moves 7g7f 3c3d");
    Send("go ponder btime 60000 wtime 60000 byoyomi 1000");
    // Calling the stored iteration handler plays an engine reporting a finished depth, and the
    // session prints it as info at once.
    thinker.m_Iteration(thinker.Result("2g2f", 35));
    EXPECT_TRUE(Printed("info depth 3 score cp 35"));
    Send("ponderhit");
    EXPECT_EQ(thinker.m_nPonderHits, 1);
    // ponderhit on a running search only goes to the thinker; bestmove waits for Finish.
    EXPECT_FALSE(Printed("bestmove"));
    thinker.Finish(thinker.Result("2g2f"));
    EXPECT_EQ(Last(), "bestmove 2g2f");
}

TEST_F(SessionFixture, StopDuringPonderOrInfiniteAnswersWithTheBestSoFar) {
    Send("position startpos");
    Send("go infinite");
    thinker.m_Stopped = thinker.Result("7g7f");
    thinker.m_Stopped.m_bStopped = true;
    EXPECT_FALSE(Printed("bestmove"));
    Send("stop");
    EXPECT_EQ(thinker.m_nStops, 1);
    EXPECT_EQ(Last(), "bestmove 7g7f");
}

TEST_F(SessionFixture, GoMateAnswersCheckmateNomateOrTimeout) {
    Send("position sfen 4k4/9/4G4/9/9/9/9/9/9 b G2r2b2g4s4n4l18p 1");
    Send("go mate 1000");
    EXPECT_TRUE(thinker.m_Request.m_bMateOnly);
    // G*5b drops the gold in hand; m_bMate marks it as a proven mate, which is printed after
    // "checkmate".
    CUsiThinkResult r = thinker.Result("G*5b");
    r.m_bMate = true;
    thinker.Finish(r);
    EXPECT_EQ(Last(), "checkmate G*5b");

    Send("go mate 1000");
    // A result that is neither a mate nor stopped means no mate was found; a stopped one means
    // time ran out.
    thinker.Finish(CUsiThinkResult{});
    EXPECT_EQ(Last(), "checkmate nomate");

    Send("go mate 1000");
    thinker.m_Stopped = CUsiThinkResult{};
    thinker.m_Stopped.m_bStopped = true;
    Send("stop");
    EXPECT_EQ(Last(), "checkmate timeout");
}

TEST_F(SessionFixture, EnteringKingIsDeclared) {
    // Black's king in the camp with enough points and pieces there.
    Send("position sfen 4K4/+R+B+P+P+P+P+P+P+P/8+P/9/9/9/9/8k/9 b RB4G4S4N4L8p 1");
    Send("go byoyomi 1000");
    // The king-entry declaration is answered with "bestmove win" at once, without starting a
    // search.
    EXPECT_EQ(Last(), "bestmove win");
    EXPECT_EQ(thinker.m_nStarts, 0);
}

TEST_F(SessionFixture, GameOverAndANewGoDropTheRunningSearchWithoutAnAnswer) {
    Send("position startpos");
    Send("go infinite");
    Send("gameover win");
    EXPECT_EQ(thinker.m_nAborts, 1);
    Send("go infinite");
    // A go while a search is running aborts it instead of answering it, so only the last search's
    // Finish prints a bestmove.
    Send("go btime 1000 wtime 1000 byoyomi 100");
    EXPECT_EQ(thinker.m_nAborts, 2);
    EXPECT_FALSE(Printed("bestmove"));
    thinker.Finish(thinker.Result("7g7f"));
    EXPECT_EQ(Last(), "bestmove 7g7f");
}

TEST_F(SessionFixture, TheFrontEndStopsASearchAtTheDeadline) {
    Send("position startpos");
    // With no main time and a 100 ms byoyomi the deadline falls before 120 ms, so the tick after
    // the sleep must stop the search.
    Send("go btime 0 wtime 0 byoyomi 100");
    thinker.m_Stopped = thinker.Result("7g7f");
    thinker.m_Stopped.m_bStopped = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    session.OnTick();
    EXPECT_EQ(thinker.m_nStops, 1);
    EXPECT_EQ(Last(), "bestmove 7g7f");
}

TEST_F(SessionFixture, IsReadyDuringASearchAnswersAtOnceAndLeavesTheSearchAlone) {
    Send("isready");
    ASSERT_EQ(thinker.m_nInits, 1);
    Send("position startpos");
    Send("go infinite");
    // The option change is held while the search runs: isready answers at once with no Init and no
    // Abort.
    Send("setoption name USI_Hash value 64");
    Send("isready");
    EXPECT_EQ(Last(), "readyok");
    EXPECT_EQ(thinker.m_nInits, 1);
    EXPECT_EQ(thinker.m_nAborts, 0);
    EXPECT_TRUE(thinker.m_bThinking);
    thinker.m_Stopped = thinker.Result("7g7f");
    Send("stop");
    EXPECT_EQ(Last(), "bestmove 7g7f");
    // The new hash size is set up before the next search, not during one.
    Send("go btime 1000 wtime 1000 byoyomi 100");
    EXPECT_EQ(thinker.m_nInits, 2);
    EXPECT_EQ(thinker.m_nHash, 64);
    EXPECT_EQ(thinker.m_nStarts, 2);
    Send("isready");
    EXPECT_EQ(thinker.m_nInits, 2);
}

TEST_F(SessionFixture, HostileClockValuesAreBroughtIntoRange) {
    struct Case {
        const char* go;
        double minSeconds, maxSeconds;
    };
    // The longest think a go may ask for: three times the clock cap, in seconds.
    const double kMaxSeconds = 3.0 * static_cast<double>(kMaxClockMs) / 1000;
    const Case cases[] = {
        // Near the 64-bit limit: a long think, never a sum that wrapped into a tiny or negative one.
        {"go btime 9223372036854775807 wtime 9223372036854775807 byoyomi 2000000000000000000", 1000,
         kMaxSeconds},
        {"go btime 9223372036854775807 wtime 1 binc 9223372036854775807 winc 9223372036854775807", 1000,
         kMaxSeconds},
        {"go byoyomi 9223372036854775807", 1000, kMaxSeconds},
        // Negative times count as none left.
        {"go btime -9223372036854775808 wtime -5 byoyomi 300", 0.02, 0.3},
        {"go btime -1 wtime -1 byoyomi -1", 0.02, 0.05},
        {"go btime 99999999999999999999999 wtime 0 byoyomi 300", 0.02, 0.3},
    };
    Send("position startpos");
    for (const Case& c : cases) {
        Send("usinewgame");
        Send(c.go);
        ASSERT_TRUE(thinker.m_bThinking) << c.go;
        EXPECT_GE(thinker.m_Request.m_dSeconds, c.minSeconds) << c.go;
        EXPECT_LE(thinker.m_Request.m_dSeconds, c.maxSeconds) << c.go;
        for (double consumed : thinker.m_Request.m_dConsumed) EXPECT_GE(consumed, 0) << c.go;
        // A tick right after the go must not stop the search, as it would if a wrapped or negative
        // deadline already lay in the past.
        session.OnTick();
        EXPECT_EQ(thinker.m_nStops, 0) << c.go;
        thinker.Finish(thinker.Result("7g7f"));
        EXPECT_EQ(Last(), "bestmove 7g7f") << c.go;
    }
    // Clocks that grew between two moves do not count as time used.
    Send("usinewgame");
    Send("go btime -9223372036854775808 wtime -9223372036854775808 byoyomi 100");
    // This go drops the first search, and its clocks are higher than the first go's, which must
    // give zero time consumed, not a negative amount.
    Send("go btime 9223372036854775807 wtime 9223372036854775807 byoyomi 100");
    for (double consumed : thinker.m_Request.m_dConsumed) EXPECT_EQ(consumed, 0);
    Send("go mate 9223372036854775807");
    // Even the largest number leaves the mate search's time within kMaxClockMs.
    EXPECT_LE(thinker.m_Request.m_dSeconds, kMaxClockMs / 1000.0);
}

struct PlanCase {
    const char* name;
    CUsiClock clock;
    int side;
    double minSeconds, maxSeconds;
    // Hard deadline in milliseconds, compared exactly.
    int64_t deadline;
};

// Each deadline is the side's remaining time plus byoyomi and increment, less 30 ms: 10000 + 1000
// − 30 = 10970, and for white with an increment 30000 + 2000 − 30 = 31970.
TEST(UsiTime, PlansShareOfTheClockAndAHardDeadline) {
    auto clock = [](int64_t b, int64_t w, int64_t byo, int64_t inc) {
        CUsiClock c;
        c.m_nTime[0] = b;
        c.m_nTime[1] = w;
        c.m_nByoyomi = byo;
        c.m_nInc[0] = c.m_nInc[1] = inc;
        c.m_bHasClock = true;
        return c;
    };
    const PlanCase cases[] = {
        {"main time and byoyomi", clock(10000, 10000, 1000, 0), 0, 1.0, 1.3, 10970},
        {"only byoyomi left", clock(0, 0, 1000, 0), 1, 0.9, 0.98, 970},
        {"increment", clock(60000, 30000, 0, 2000), 1, 2.0, 2.5, 31970},
        {"sudden death", clock(40000, 40000, 0, 0), 0, 0.9, 1.1, 39970},
        {"nearly flagged", clock(100, 100, 0, 0), 0, 0.02, 0.05, 70},
    };
    for (const PlanCase& c : cases) {
        const CUsiTimePlan plan = PlanTime(c.clock, c.side, 0);
        EXPECT_GE(plan.m_dThinkSeconds, c.minSeconds) << c.name;
        EXPECT_LE(plan.m_dThinkSeconds, c.maxSeconds) << c.name;
        EXPECT_EQ(plan.m_nDeadlineMs, c.deadline) << c.name;
        // The soft think time never exceeds the hard deadline.
        EXPECT_LE(plan.m_dThinkSeconds * 1000, static_cast<double>(plan.m_nDeadlineMs)) << c.name;
    }
    CUsiClock infinite;
    infinite.m_bInfinite = true;
    // An infinite clock plans a deadline of 0 ms.
    EXPECT_EQ(PlanTime(infinite, 0, 0).m_nDeadlineMs, 0);
}

}  // namespace
}  // namespace marovan
