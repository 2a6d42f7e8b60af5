// marovan-cli evenboard, problems, measure and order-analysis end to end.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/text.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

class AnalysisCli : public TempFolderTest {
protected:
    // Wraps a path in the folder in single quotes so the shell keeps it as one argument.
    std::string Quoted(const char* name) const {
        std::string quoted = "'";
        quoted += (m_dir / name).string();
        return quoted + "'";
    }
};

TEST_F(AnalysisCli, EvenBoardRepeatsItsFilesForTheSameSeed) {
    // Runs evenboard with a seed and four openings; the same seed 9 twice must give byte-identical
    // board and opening files.
    const auto run = [this](const char* seed, const char* board, const char* openings) {
        const CliRun r = RunCli(std::string("evenboard --seed ") + seed + " --count 4 --board " +
                                Quoted(board) + " --out " + Quoted(openings));
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    const std::string out = run("9", "a.txt", "a.open");
    run("9", "b.txt", "b.open");
    EXPECT_TRUE(out.starts_with("positions ")) << out;
    EXPECT_EQ(ReadBytes(m_dir / "a.txt"), ReadBytes(m_dir / "b.txt"));
    EXPECT_EQ(ReadBytes(m_dir / "a.open"), ReadBytes(m_dir / "b.open"));
    std::istringstream lines(ReadBytes(m_dir / "a.open"));
    int openings = 0;
    // Lines starting with # are skipped; every other line is one opening of at least 11 USI moves,
    // and an even count leaves 先手 to move.
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("#")) continue;
        ++openings;
        std::istringstream moves(line);
        int count = 0;
        for (std::string m; moves >> m;) ++count;
        EXPECT_GE(count, 11) << line;
        EXPECT_EQ(count % 2, 0) << line;  // 先手 to move
    }
    EXPECT_EQ(openings, 4);
    EXPECT_EQ(RunCli("evenboard --seed x").status, 2);
}

TEST_F(AnalysisCli, ProblemsFromAnsweredPositionsAreMeasured) {
    // Three labelled positions: p1 is playable with answer 2g2f, p2 has resign as its answer, and
    // bad holds the illegal 7g7g, so only p1 becomes a problem.
    WriteBytes(m_dir / "labels.tsv",
               "p1\tstartpos moves 7g7f 3c3d\t2g2f\t1.0\n"
               "p2\tsfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1\tresign\t0.1\n"
               "bad\tstartpos moves 7g7g\t2g2f\t0.1\n");
    const CliRun made = RunCli("problems " + Quoted("labels.tsv") + " --out " + Quoted("Mine_pat.txt"));
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.err.find("problems 1\n"), std::string::npos)
        << made.err;  // no answer, bad position: left out
    std::string text;
    // The problem file is in code page 932; 2g2f is written with the destination square before the
    // source.
    ASSERT_TRUE(Cp932ToUtf8(ReadBytes(m_dir / "Mine_pat.txt"), text));
    EXPECT_NE(text.find("<TYPE>NORMAL\r\n<NO>p1\r\n<BEST>歩26-27\r\n<BOARD>\r\n"), std::string::npos) << text;

    // measure reads Mine_pat.txt from --dir and writes Mine_rst.txt there, its line ending with
    // the --comment text; measure Mine --all is a usage error, status 2.
    const CliRun measured = RunCli("measure Mine --level 1 --dir '" + m_dir.string() + "' --comment quick");
    ASSERT_EQ(measured.status, 0) << measured.err;
    EXPECT_NE(measured.out.find("solved "), std::string::npos) << measured.out;
    EXPECT_NE(measured.out.find("計測終了\n3.6.0, 1, "), std::string::npos) << measured.out;
    EXPECT_NE(ReadBytes(m_dir / "Mine_rst.txt").find(" quick\n"), std::string::npos);
    EXPECT_EQ(RunCli("measure Mine --all").status, 2);
}

TEST_F(AnalysisCli, OrderAnalysisReportsOverAFolder) {
    std::filesystem::create_directory(m_dir / "records");
    WriteBytes(m_dir / "records" / "even.ki2",
               Utf8ToCp932("手合割：平手\r\n▲７六歩 △３四歩 ▲２六歩 △８四歩\r\n"));
    // The KI2 record is stored in code page 932; the report counts one file and writes 読みもれ局面.txt
    // into the --out folder.
    const CliRun r = RunCli("order-analysis " + Quoted("records") + " --out '" + m_dir.string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("対象ファイル数：1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("指し手解析が終了しました\n順位\t序盤\t中盤\t終盤\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(m_dir / "読みもれ局面.txt"));
}

}  // namespace
}  // namespace marovan::test
