// marovan-cli bench and search on threads, end to end: the figures' lines and the refused options.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "support/cli_run.h"

namespace marovan {
namespace {

// Returns the last non-empty line, so trailing newlines or blank lines after the figures do not
// hide them; empty output gives "".
std::string LastLine(const std::string& out) {
    std::istringstream lines(out);
    std::string last;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) last = line;
    }
    return last;
}

TEST(BenchCli, TwoThreadsAreMeasuredAndTheLastLineCarriesTheFigures) {
    // Two threads with a 32 hash is a combination that must be accepted, unlike the refused sets
    // below.
    const test::CliRun r = test::RunCli("bench --threads 2 --hash 32");
    EXPECT_EQ(r.status, 0) << r.err;
    // The pattern begins with a newline, so the single-thread figure may not be the first line,
    // and it ends in a space, so more text must follow "threads 1" on that line.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\nbench nodes [1-9][0-9]* nps [1-9][0-9]* threads 1 ")))
        << r.out;
    EXPECT_NE(r.out.find("【zaベンチ】 1スレッド:"), std::string::npos) << r.out;
    // regex_match needs the whole last line to match, so nothing may follow the two-thread count.
    EXPECT_TRUE(
        std::regex_match(LastLine(r.out), std::regex("bench nodes [1-9][0-9]* nps [1-9][0-9]* threads 2")))
        << r.out;
}

TEST(BenchCli, SearchOnTwoThreadsPlaysAMove) {
    const test::CliRun r = test::RunCli("search --level 14 --threads 2 --moves 7g7f 3c3d --hash 32");
    EXPECT_EQ(r.status, 0) << r.err;
    // The move is in USI square form with an optional promotion '+'; the score may be negative,
    // nodes must be non-zero and nps may be 0.
    EXPECT_TRUE(std::regex_match(
        LastLine(r.out), std::regex("bestmove [1-9][a-i][1-9][a-i]\\+? score -?[0-9]+ nodes [1-9][0-9]* "
                                    "nps [0-9]+")))
        << r.out;
}

// The fixed-depth figure is what a change that must leave the search alone is checked against, so it
// must not move from run to run.
TEST(BenchCli, FixedDepthCountsTheSameNodesEveryRun) {
    // Two separate processes with the same options; one thread only, since --depth with --threads
    // 2 is refused below.
    const test::CliRun a = test::RunCli("bench --depth 3 --hash 16");
    const test::CliRun b = test::RunCli("bench --depth 3 --hash 16");
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    const std::regex figure("bench depth 3 nodes [1-9][0-9]* bestmove \\S+");
    std::smatch ma, mb;
    const std::string la = LastLine(a.out), lb = LastLine(b.out);
    ASSERT_TRUE(std::regex_search(la, ma, figure)) << a.out;
    ASSERT_TRUE(std::regex_search(lb, mb, figure)) << b.out;
    // The whole matched text is compared, so the node count and the best move must both agree,
    // while text after the move on that line is ignored.
    EXPECT_EQ(ma.str(), mb.str());
}

TEST(BenchCli, RefusedOptionsGetTheUsageStatus) {
    // Each refused set must exit with the usage status 2: 0 or 9 threads, 0 repeats, depth 0 or
    // 31, depth combined with threads, an unknown option, and 99 threads for search.
    for (const char* args :
         {"bench --threads 0", "bench --threads 9", "bench --repeat 0", "bench --depth 0", "bench --depth 31",
          "bench --depth 2 --threads 2", "bench --frobnicate", "search --level 10 --threads 99"}) {
        const test::CliRun r = test::RunCli(args);
        EXPECT_EQ(r.status, 2) << args;
        // A refused run must print no figure line at all, not just fail after measuring.
        EXPECT_EQ(r.out.find("bench nodes"), std::string::npos) << args;
    }
}

}  // namespace
}  // namespace marovan
