// The mate search: the public problem set, the budget and loop rules, the stored cells, the
// mate-threat test and the mate-solving limits.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/legalmoves.h"
#include "board/notation.h"
#include "board/sfen.h"
#include "search/killermoves.h"
#include "search/search_harness.h"
#include "search/searchlimits.h"
#include "search/tsume.h"
#include "search/tsumeroot.h"

namespace marovan {
namespace {

using test::LineEndsInMate;
using test::SearchHarness;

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

// Every problem of up to 9 plies is solved, and the line read back from the tables is a mate by the
// complete rules. The search keeps the first mate it proves, so the length may exceed the shortest.
TEST(TsumeRoot, SolvesThePublicProblemsUpToNinePlies) {
    const std::vector<Problem> problems = LoadProblems();
    ASSERT_GE(problems.size(), 30u);
    SearchHarness h;
    h.Search().m_nLevel = kLevelConfiguredSeconds;
    h.Search().m_dSecondsPerMove = 10;
    h.Search().m_nRequestCode = kRequestProblem;
    int solved = 0;
    for (const Problem& p : problems) {
        if (p.plies > 9) continue;
        SCOPED_TRACE(p.sfen);
        ASSERT_TRUE(h.SetPosition(p.sfen));
        CTsumeRootResult r;
        h.Run([&] { r = TsumeRoot(h.Worker()); });
        ASSERT_TRUE(r.m_bMate);
        EXPECT_TRUE(r.m_BestSST.SameMove(r.m_BestLine.front()));
        EXPECT_TRUE(LineEndsInMate(*h.Search().m_pRootBoard, r.m_BestLine)) << UsiLine(r.m_BestLine);
        EXPECT_EQ(r.m_BestLine.size() % 2, 1u);
        EXPECT_TRUE(test::TablesProveMate(h.Search(), *h.Search().m_pRootBoard, r.m_BestSST));
        ++solved;
    }
    EXPECT_EQ(solved, 30);
}

}  // namespace
}  // namespace marovan
