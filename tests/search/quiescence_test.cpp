#include "search/quiescence.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "board/sfen.h"
#include "search_harness.h"

namespace marovan {
namespace {

using QuiesceTest = test::SharedHarnessTest<true>;

int RunQuiesce(test::SearchHarness& h) {
    int v = 0;
    h.Run([&] { v = Quiesce(h.Worker(), h.Board(), -kMateScore, kMateScore, 1, 0); });
    return v;
}

int EvaluateAfter(test::SearchHarness& h, const std::string& sfen, const std::string& move) {
    EXPECT_TRUE(h.SetPosition(sfen, {move}));
    return h.Search().Evaluate(h.Board());
}

// Black's rook can take White's rook, which nothing defends: the capture search stands on the
// better of the evaluation and the position after the capture.
TEST_F(QuiesceTest, TakesAHangingPiece) {
    const std::string sfen = "8k/9/9/9/4r4/9/9/4R4/4K4 b 2b4g4s4n4l18p 1";
    const int after = EvaluateAfter(h(), sfen, "5h5e");
    ASSERT_TRUE(h().SetPosition(sfen));
    const int stand = h().Search().Evaluate(h().Board());
    EXPECT_EQ(RunQuiesce(h()), std::max(stand, after));
    EXPECT_GT(after, stand);
}

// The pawn on 5e is defended by the gold: taking it loses the rook, so the search stands pat.
TEST_F(QuiesceTest, LeavesALosingCapture) {
    ASSERT_TRUE(h().SetPosition("8k/9/9/4g4/4p4/9/9/4R4/4K4 b r2b3g4s4n4l17p 1"));
    const int stand = h().Search().Evaluate(h().Board());
    EXPECT_EQ(RunQuiesce(h()), stand);
}

// In check with no reply: a loss, counted from the node's ply.
TEST_F(QuiesceTest, MatedInCheck) {
    ASSERT_TRUE(h().SetPosition("4k4/4G4/4P4/9/9/9/9/9/9 w 2r2b3g4s4n4l16p 1"));
    EXPECT_EQ(RunQuiesce(h()), kMateScore - 1);
}

}  // namespace
}  // namespace marovan
