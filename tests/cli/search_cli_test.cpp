// marovan-cli mate and search, end to end: the result lines and the refused input.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "support/cli_run.h"

namespace marovan {
namespace {

struct SearchRun {
    int status = -1;
    std::string out;
    std::string lastLine;
};

// Runs "marovan-cli ARGS" (ARGS already quoted for the shell) with the smallest tables.
SearchRun RunSearchCli(const std::string& args) {
    const test::CliRun run = test::RunCli(args + " --hash 32");
    SearchRun r{run.status, run.out, ""};
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) r.lastLine = line;
    }
    return r;
}

TEST(SearchCli, MatePrintsTheLineAndEndsWithTheMateLine) {
    const SearchRun r = RunSearchCli("mate --sfen '4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l16p 1' --time 2");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("pv G*5b\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::regex_match(r.lastLine, std::regex("mate 1 nodes [0-9]+ time_ms [0-9]+"))) << r.lastLine;
    // Moves from the start position are played first; a position without a mate says so.
    const SearchRun none = RunSearchCli("mate --moves 7g7f 3c3d --time 0.3");
    EXPECT_EQ(none.status, 0);
    EXPECT_TRUE(std::regex_match(none.lastLine, std::regex("nomate nodes [0-9]+ time_ms [0-9]+")))
        << none.lastLine;
}

TEST(SearchCli, SearchEndsWithBestMoveScoreNodesAndSpeed) {
    const SearchRun r = RunSearchCli("search --level 8 --moves 7g7f");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_match(
        r.lastLine,
        std::regex("bestmove [1-9][a-i][1-9][a-i]\\+? score -?[0-9]+ nodes [1-9][0-9]* nps [0-9]+")))
        << r.lastLine;
}

TEST(SearchCli, RefusedInputGetsAStatusAndNoSearch) {
    struct Case {
        const char* args;
        int status;
    } cases[] = {
        {"mate --sfen 'not a position'", 1},
        {"mate --moves 7g7f 7g7f", 1},
        {"mate --time -1", 2},
        {"mate --time", 2},
        {"search", 2},
        {"search --level 99", 2},
        {"search --level 10 --frobnicate", 2},
    };
    for (const Case& c : cases) {
        const SearchRun r = RunSearchCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out.find("bestmove"), std::string::npos) << c.args;
    }
}

}  // namespace
}  // namespace marovan
