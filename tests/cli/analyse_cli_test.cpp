// marovan-cli analyse and order-rank end to end.
#include <gtest/gtest.h>

#include <string>

#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

// Side 1's knight on file 4, rank 7 checks side 0's king on 5i, so the dump names it among the
// checking pieces; the table of effects follows and the dump closes with the separator lines.
TEST(AnalyseCli, PrintsTheDumpOfTheSideToMove) {
    // 後手's knight on 4七 checks the king on 5九.
    const CliRun r = RunCli("analyse --sfen 4k4/9/9/9/9/9/5n3/9/4K4 b G 1");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("局面解析結果 ====================\n")) << r.out;
    EXPECT_NE(r.out.find("王手をかけている駒：v桂(4,7), \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("相手からの駒交換：なし\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("利き評価テーブル\n  ９ ８ ７ ６ ５ ４ ３ ２ １\n+---------------------------+\n"),
              std::string::npos);
    EXPECT_TRUE(r.out.ends_with("+---------------------------+\n\n=================================\n"));
    // A --sfen without its text is a usage error, status 2; the illegal 7g7g in --moves gives
    // status 1.
    EXPECT_EQ(RunCli("analyse --sfen").status, 2);
    EXPECT_EQ(RunCli("analyse --moves 7g7g").status, 1);
}

class OrderRankCli : public TempFolderTest {};

TEST_F(OrderRankCli, RanksThePlayedMovesOfEvenGamesOnly) {
    WriteBytes(m_dir / "even.csa", "V2.2\nPI\n+\n+7776FU\n-3334FU\n+2726FU\n-8384FU\n%TORYO\n");
    WriteBytes(m_dir / "handicap.csa", "V2.2\nPI82HI\n-\n-3334FU\n+7776FU\n%TORYO\n");
    // Only even.csa counts: the handicap record is skipped, leaving one game whose four moves give
    // four positions.
    const CliRun r = RunCli("order-rank '" + m_dir.string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("games 1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("全体\tpositions 4\taverage rank "), std::string::npos) << r.out;
    EXPECT_EQ(RunCli("order-rank").status, 2);
}

}  // namespace
}  // namespace marovan::test
