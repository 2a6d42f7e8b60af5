#include <gtest/gtest.h>

#include <sstream>

#include "board/handicap.h"
#include "board/sfen.h"
#include "support/cli_run.h"

namespace marovan {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::string LineStarting(const std::string& text, const std::string& prefix) {
    for (const std::string& l : Lines(text)) {
        if (l.rfind(prefix, 0) == 0) return l;
    }
    return "";
}

TEST(UsiProgram, AnswersTheHandshakeAndPlaysALegalMoveInTime) {
    const test::CliRun r =
        test::RunProgramWithInput("marovan-usi",
                                  "usi\nsetoption name USI_Hash value 16\nisready\nusinewgame\n"
                                  "position startpos moves 7g7f 3c3d\ngo btime 0 wtime 0 byoyomi 300\n",
                                  2.0, "quit");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(LineStarting(r.out, "id name Marovan"), "");
    EXPECT_NE(LineStarting(r.out, "usiok"), "");
    EXPECT_NE(LineStarting(r.out, "readyok"), "");
    const std::string best = LineStarting(r.out, "bestmove ");
    ASSERT_NE(best, "") << r.out;
    std::istringstream words(best.substr(9));
    std::string move;
    words >> move;
    CBoard b;
    ASSERT_EQ(SetHandicap(b, 0), 1);
    CSST m;
    for (const char* usi : {"7g7f", "3c3d"}) {
        ASSERT_TRUE(ReadUsiMove(b, usi, m));
        b.Move(m);
    }
    EXPECT_TRUE(ReadUsiMove(b, move, m)) << best;
}

TEST(UsiProgram, AnswersGoMateWithTheMatingLine) {
    const test::CliRun r =
        test::RunProgramWithInput("marovan-usi",
                                  "usi\nsetoption name USI_Hash value 16\nisready\n"
                                  "position sfen 4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1\ngo mate 2000\n",
                                  2.0, "quit");
    EXPECT_EQ(LineStarting(r.out, "checkmate"), "checkmate G*5b") << r.out << r.err;
}

}  // namespace
}  // namespace marovan
