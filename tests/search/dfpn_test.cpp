// The proof-number mate solver: the public problems with their stated lengths, lines that replay to
// a mate with every defence proven, no mate and time-out, the pawn-drop and repetition rules, and the
// table's hand dominance.
#include "search/dfpn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "board/legalmoves.h"
#include "board/movegen.h"
#include "board/sfen.h"
#include "search/dfpnroot.h"
#include "search/search_harness.h"
#include "search/searchlimits.h"

namespace marovan {
namespace {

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

std::unique_ptr<CBoard> Board(const std::string& sfen) {
    auto b = std::make_unique<CBoard>();
    EXPECT_EQ(ReadSFEN(*b, sfen), 1) << sfen;
    b->CommitMoves();
    return b;
}

class DfpnTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_Table.Init(16)); }
    CDfpnResult Solve(CBoard& b, double seconds = 30) {
        CDfpnSolver solver(m_Table);
        CDfpnLimits limits;
        limits.m_dSeconds = seconds;
        return solver.Solve(b, limits);
    }
    CDfpnTable m_Table;
};

// The defender to move is mated, or has only drops into the check that are taken with mate.
::testing::AssertionResult MatedAtTheEnd(CBoard& b) {
    if (!b.InCheck()) return ::testing::AssertionFailure() << "no check";
    CSSTList600 answers;
    GenerateLegalMoves(b, answers);
    for (const CSST& a : answers) {
        if (!a.IsDrop()) return ::testing::AssertionFailure() << "the answer " << GetUsiMove(a) << " remains";
        const CUndoInfo u = b.SaveUndo();
        b.Move(a);
        CSSTList600 checks;
        CDfpnSolver::GenChecks(b, checks);
        bool mates = false;
        for (const CSST& c : checks) mates = mates || NoEvasionAfter(b, c);
        b.Undo(u, a);
        if (!mates)
            return ::testing::AssertionFailure() << "the drop " << GetUsiMove(a) << " is not taken with mate";
    }
    return ::testing::AssertionSuccess();
}

// Plays the line by the complete rules; at each defender move every other answer must be a mate too.
::testing::AssertionResult LineIsAProof(CBoard& b, const std::vector<CSST>& line, CDfpnTable& table) {
    auto board = std::make_unique<CBoard>(b);
    for (size_t i = 0; i < line.size(); ++i) {
        CSST m = line[i];
        if (!IsLegalMove(*board, m))
            return ::testing::AssertionFailure() << "illegal " << GetUsiMove(m) << " at " << i;
        if (i % 2 == 1) {
            CSSTList600 answers;
            GenerateLegalMoves(*board, answers);
            for (const CSST& a : answers) {
                auto other = std::make_unique<CBoard>(*board);
                other->Move(a);
                other->CommitMoves();
                CDfpnSolver solver(table);
                CDfpnLimits limits;
                limits.m_dSeconds = 30;
                if (solver.Solve(*other, limits).m_eOutcome != DfpnOutcome::kMate)
                    return ::testing::AssertionFailure()
                           << "the answer " << GetUsiMove(a) << " at " << i << " holds";
            }
        }
        board->Move(m);
        board->CommitMoves();
    }
    return MatedAtTheEnd(*board);
}

TEST_F(DfpnTest, SolvesThePublicProblemsWithTheirStatedLengths) {
    const std::vector<Problem> problems = LoadProblems();
    ASSERT_GE(problems.size(), 31u);
    int stated = 0, solved = 0;
    for (const Problem& p : problems) {
        if (p.plies > 21) continue;  // the long one is for the benchmark
        SCOPED_TRACE(p.sfen);
        auto b = Board(p.sfen);
        m_Table.Clear();
        const CDfpnResult r = Solve(*b);
        ASSERT_EQ(r.m_eOutcome, DfpnOutcome::kMate);
        ++solved;
        EXPECT_TRUE(LineIsAProof(*b, r.m_Line, m_Table)) << UsiLine(r.m_Line);
        stated += static_cast<int>(r.m_Line.size()) == p.plies ? 1 : 0;
        // The two sources count a drop into the check that is taken with mate differently; ours
        // leaves it out, which makes two of them longer or shorter by two plies.
        EXPECT_LE(std::abs(static_cast<int>(r.m_Line.size()) - p.plies), 4) << UsiLine(r.m_Line);
    }
    EXPECT_EQ(solved, 31);
    EXPECT_GE(stated, 29);
}

// The solver's checks are exactly the legal moves that check, at the problems and two plies on.
TEST(DfpnMoves, ChecksAreEveryLegalCheck) {
    auto key = [](const CSST& m) {
        return std::make_tuple(m.m_nSrcPos, m.m_nAfterPos, m.m_bAfterNari, m.m_nSrcKind, m.m_bSrcNari);
    };
    auto compare = [&](CBoard& b) {
        CSSTList600 mine, all;
        CDfpnSolver::GenChecks(b, mine);
        GenerateLegalMoves(b, all);
        std::vector<decltype(key(all[0]))> want, got;
        for (const CSST& m : all) {
            if (IsOute(b, m)) want.push_back(key(m));
        }
        for (const CSST& m : mine) got.push_back(key(m));
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        return want == got;
    };
    int positions = 0;
    for (const Problem& p : LoadProblems()) {
        SCOPED_TRACE(p.sfen);
        auto b = Board(p.sfen);
        ASSERT_TRUE(compare(*b));
        CSSTList600 checks;
        CDfpnSolver::GenChecks(*b, checks);
        for (const CSST& c : checks) {
            const CUndoInfo u = b->SaveUndo();
            b->Move(c);
            CSSTList600 answers;
            GenerateLegalMoves(*b, answers);
            for (const CSST& a : answers) {
                const CUndoInfo v = b->SaveUndo();
                b->Move(a);
                EXPECT_TRUE(compare(*b)) << GetUsiMove(c) << " " << GetUsiMove(a);
                ++positions;
                b->Undo(v, a);
            }
            b->Undo(u, c);
        }
    }
    EXPECT_GT(positions, 1000);
}

TEST_F(DfpnTest, AnswersNoMateAndTimeOut) {
    struct Case {
        const char* sfen;
        const char* why;
    };
    const Case cases[] = {
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", "no check at all"},
        // The only mate would be the pawn drop on 1b, which the rules forbid.
        {"7nk/9/8G/9/9/9/9/9/9 b P2r2b3g4s3n4l17p 1", "mate only by a pawn drop"},
        // A rook alone checks for ever; the repeated positions end the search.
        {"8k/9/9/9/9/9/9/9/9 b R 1", "perpetual check"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto b = Board(c.sfen);
        m_Table.Clear();
        EXPECT_EQ(Solve(*b).m_eOutcome, DfpnOutcome::kNoMate);
    }
    // The 117-ply problem cannot be solved in a hundredth of a second.
    auto b = Board(LoadProblems().back().sfen);
    m_Table.Clear();
    const CDfpnResult r = Solve(*b, 0.01);
    EXPECT_EQ(r.m_eOutcome, DfpnOutcome::kTimeOut);
    EXPECT_TRUE(r.m_Line.empty());
}

TEST_F(DfpnTest, StopsWhenAsked) {
    auto b = Board(LoadProblems().back().sfen);
    CDfpnSolver solver(m_Table);
    CDfpnLimits limits;
    int asked = 0;
    limits.m_Stop = [&asked] { return ++asked == 3; };
    int reports = 0;
    limits.m_Progress = [&reports](const CDfpnProgress& p) {
        EXPECT_GT(p.m_nNodes, 0u);
        ++reports;
    };
    limits.m_dProgressSeconds = 0;
    const CDfpnResult r = solver.Solve(*b, limits);
    EXPECT_EQ(r.m_eOutcome, DfpnOutcome::kStopped);
    EXPECT_EQ(asked, 3);
    EXPECT_GE(reports, 2);
}

TEST(DfpnTable, AProofAnswersForMoreInHandAndADisproofForLess) {
    const MochigomaPack gold = PackWithCount(0, kGold, 1);
    const MochigomaPack goldPawns = PackWithCount(gold, kPawn, 2);
    const MochigomaPack pawn = PackWithCount(0, kPawn, 1);
    const MochigomaPack threePawns = PackWithCount(0, kPawn, 3);
    EXPECT_TRUE(HandDominates(goldPawns, gold));
    EXPECT_FALSE(HandDominates(gold, goldPawns));
    EXPECT_TRUE(HandDominates(PackWithCount(0, kPawn, 18), PackWithCount(0, kPawn, 17)));
    EXPECT_FALSE(HandDominates(PackWithCount(0, kRook, 1), pawn));

    CDfpnTable t;
    ASSERT_TRUE(t.Init(1));
    t.Store(0x1234, gold, 0, kDfpnInfinite, 7, 10);  // proven with a gold
    EXPECT_EQ(t.Probe(0x1234, goldPawns).m_nPn, 0u);
    EXPECT_EQ(t.Probe(0x1234, goldPawns).m_nDist, 7u);
    EXPECT_NE(t.Probe(0x1234, pawn).m_nPn, 0u);
    t.Store(0x5678, threePawns, kDfpnInfinite, 0, 0, 10);  // refuted with three pawns
    EXPECT_EQ(t.Probe(0x5678, pawn).m_nDn, 0u);
    EXPECT_NE(t.Probe(0x5678, gold).m_nDn, 0u);
    EXPECT_FALSE(t.Probe(0x9999, gold).m_bFound);
}

// The search thread's answer to a mate problem comes from the solver.
TEST(DfpnRoot, AnswersAProblemRequest) {
    test::SearchHarness h;
    h.Search().m_nLevel = kLevelConfiguredSeconds;
    h.Search().m_dSecondsPerMove = 10;
    h.Search().m_eRequest = RequestKind::kProblem;
    ASSERT_TRUE(h.SetPosition("9/9/5k3/9/4G4/4P4/9/9/9 b 3G2r2b4s4n4l17p 1"));
    CTsumeRootResult r;
    h.Run([&] { r = DfpnRoot(h.Worker()); });
    ASSERT_TRUE(r.m_bMate);
    EXPECT_EQ(r.m_BestLine.size(), 5u);
    EXPECT_TRUE(r.m_BestSST.SameMove(r.m_BestLine.front()));
    EXPECT_TRUE(test::LineEndsInMate(*h.Search().m_pRootBoard, r.m_BestLine)) << UsiLine(r.m_BestLine);

    ASSERT_TRUE(h.SetPosition("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"));
    h.Run([&] { r = DfpnRoot(h.Worker()); });
    EXPECT_FALSE(r.m_bMate);
    EXPECT_TRUE(r.m_BestSST.IsOrdinary());
}

}  // namespace
}  // namespace marovan
