// marovan-cli bench and search on threads, end to end: the figures' lines and the refused options.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "support/cli_run.h"

namespace marovan {
namespace {

std::string LastLine(const std::string& out) {
    std::istringstream lines(out);
    std::string last;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) last = line;
    }
    return last;
}

TEST(BenchCli, TwoThreadsAreMeasuredAndTheLastLineCarriesTheFigures) {
    const test::CliRun r = test::RunCli("bench --threads 2 --hash 32");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\nbench nodes [1-9][0-9]* nps [1-9][0-9]* threads 1 ")))
        << r.out;
    EXPECT_NE(r.out.find("【zaベンチ】 1スレッド:"), std::string::npos) << r.out;
    EXPECT_TRUE(
        std::regex_match(LastLine(r.out), std::regex("bench nodes [1-9][0-9]* nps [1-9][0-9]* threads 2")))
        << r.out;
}

TEST(BenchCli, SearchOnTwoThreadsPlaysAMove) {
    const test::CliRun r = test::RunCli("search --level 14 --threads 2 --moves 7g7f 3c3d --hash 32");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_match(
        LastLine(r.out), std::regex("bestmove [1-9][a-i][1-9][a-i]\\+? score -?[0-9]+ nodes [1-9][0-9]* "
                                    "nps [0-9]+")))
        << r.out;
}

TEST(BenchCli, RefusedOptionsGetTheUsageStatus) {
    for (const char* args : {"bench --threads 0", "bench --threads 9", "bench --repeat 0",
                             "bench --frobnicate", "search --level 10 --threads 99"}) {
        const test::CliRun r = test::RunCli(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out.find("bench nodes"), std::string::npos) << args;
    }
}

}  // namespace
}  // namespace marovan
