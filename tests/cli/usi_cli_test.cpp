/*
 * Drives the marovan-usi program through scripted standard input, either all at once or in timed
 * steps, and checks its replies. A bestmove is judged by replaying the given USI moves on a CBoard
 * from the even-game setup and reading the answer against that board, so any legal move passes.
 * The tests cover the handshake, an oversized input line, isready during an infinite search,
 * extreme clock values, and go mate.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "board/handicap.h"
#include "board/sfen.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// rfind with position 0 only matches at the start, so this returns the first line with the prefix,
// or "" when none has it.
std::string LineStarting(const std::string& text, const std::string& prefix) {
    for (const std::string& l : Lines(text)) {
        if (l.rfind(prefix, 0) == 0) return l;
    }
    return "";
}

// The USI move after "bestmove " is legal after the given moves from the start.
void ExpectLegalBestMove(const std::string& out, std::initializer_list<const char*> moves) {
    const std::string best = LineStarting(out, "bestmove ");
    ASSERT_NE(best, "") << out;
    // Skips the 9 characters of "bestmove ", and the first word after them is the move; any later
    // words are ignored.
    std::istringstream words(best.substr(9));
    std::string move;
    words >> move;
    CBoard b;
    // Sets up the start position that the move list is played from.
    ASSERT_EQ(SetHandicap(b, 0), 1);
    CSST m;
    for (const char* usi : moves) {
        ASSERT_TRUE(ReadUsiMove(b, usi, m));
        b.Move(m);
    }
    // Fails if the engine's move cannot be read as a legal move in the replayed position.
    EXPECT_TRUE(ReadUsiMove(b, move, m)) << best;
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
    ExpectLegalBestMove(r.out, {"7g7f", "3c3d"});
}

// A line of a megabyte is dropped with a word on standard error; the session goes on.
TEST(UsiProgram, AnEndlessLineIsDroppedAndTheSessionGoesOn) {
    // The process id in the name keeps concurrent test runs from writing the same file; the file
    // is removed once the program has ended.
    const std::filesystem::path line =
        std::filesystem::temp_directory_path() / ("marovan-usi-line-" + std::to_string(::getpid()));
    test::WriteBytes(line, std::string(1 << 20, 'x'));
    // The first step starts with a newline, so "usi" begins a line of its own after the long line.
    const test::CliRun r =
        test::RunProgramWithSteps("marovan-usi", {{"\nusi\nisready\n", 1.0}, {"quit\n"}}, line.string());
    std::filesystem::remove(line);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("65536バイトを超える行を読み捨てました"), std::string::npos) << r.err;
    EXPECT_NE(LineStarting(r.out, "usiok"), "");
    EXPECT_NE(LineStarting(r.out, "readyok"), "");
}

TEST(UsiProgram, IsReadyDuringASearchIsAnsweredAndStopStillGivesAMove) {
    const test::CliRun r = test::RunProgramWithSteps(
        "marovan-usi",
        {{"usi\nsetoption name USI_Hash value 16\nisready\nposition startpos\ngo infinite\n", 0.5},
         {"setoption name USI_Hash value 32\nisready\n", 0.5},
         {"stop\n", 2.0},
         {"quit\n"}});
    // The second readyok is searched for after the first one; it must come before bestmove, so the
    // isready sent during "go infinite" was answered while the search was still running.
    const size_t second = r.out.find("readyok", r.out.find("readyok") + 1);
    ASSERT_NE(second, std::string::npos) << r.out;
    EXPECT_LT(second, r.out.find("bestmove ")) << r.out;
    ExpectLegalBestMove(r.out, {});
}

TEST(UsiProgram, HostileClockValuesGiveALegalMoveInTime) {
    // Nothing left: the move comes within the byoyomi (the pause leaves room for a loaded machine).
    for (const char* go : {"go btime -1 wtime -1 byoyomi 300\n",
                           "go btime -9223372036854775808 wtime -9223372036854775808 byoyomi -5\n"}) {
        const test::CliRun r = test::RunProgramWithSteps(
            "marovan-usi",
            {{std::string("usi\nsetoption name USI_Hash value 16\nisready\nposition startpos\n") + go, 2.0},
             {"quit\n"}});
        ExpectLegalBestMove(r.out, {});
    }
    // Clocks near the 64-bit limit: a long think that stop ends with a legal move.
    const test::CliRun r = test::RunProgramWithSteps(
        "marovan-usi",
        {{"usi\nsetoption name USI_Hash value 16\nisready\nposition startpos moves 7g7f\n"
          "go btime 9223372036854775807 wtime 9223372036854775807 byoyomi 2000000000000000000\n",
          0.5},
         {"stop\n", 2.0},
         {"quit\n"}});
    ExpectLegalBestMove(r.out, {"7g7f"});
}

TEST(UsiProgram, AnswersGoMateWithTheMatingLine) {
    const test::CliRun r =
        test::RunProgramWithInput("marovan-usi",
                                  "usi\nsetoption name USI_Hash value 16\nisready\n"
                                  "position sfen 4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1\ngo mate 2000\n",
                                  2.0, "quit");
    // The reply is the mating line: a gold drop on 5b.
    EXPECT_EQ(LineStarting(r.out, "checkmate"), "checkmate G*5b") << r.out << r.err;
}

}  // namespace
}  // namespace marovan
