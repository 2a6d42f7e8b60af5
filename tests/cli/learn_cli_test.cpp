// marovan-cli learn end to end: training positions extracted from a folder of games and labelled by
// gpsusi, and the progress learning over the same folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

class LearnCli : public TempFolderTest {
protected:
    // Every test starts with games/ holding the one CSA game below and an empty Data/.
    void SetUp() override {
        TempFolderTest::SetUp();
        std::filesystem::create_directories(m_dir / "games");
        std::filesystem::create_directories(m_dir / "Data");
        WriteBytes(m_dir / "games" / "game0001.csa", kGame);
    }
    // The path quoted for the shell.
    std::string Path(const char* name) const {
        std::string quoted = "'";
        quoted += (m_dir / name).string();
        quoted += '\'';
        return quoted;
    }

    // Twenty moves without a capture in reach; 先手 resigns.
    static constexpr const char* kGame =
        "V2.2\nN+A\nN-B\nPI\n+\n+2726FU\n-8384FU\n+2625FU\n-8485FU\n+6978KI\n-4132KI\n+3948GI\n-6152KI\n"
        "+5968OU\n-7162GI\n+9796FU\n-1314FU\n+1716FU\n-9394FU\n+4746FU\n-5354FU\n+6766FU\n-3142GI\n"
        "+2838HI\n-8272HI\n%TORYO\n";
};

TEST_F(LearnCli, ExtractAppendsTheNewGamesOnly) {
    const std::string command = "learn extract " + Path("positions.tsv") + " " + Path("games");
    // The first run takes 5 positions from the single game.
    const CliRun first = RunCli(command);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("games 1 (already there 0, skipped 0), positions appended 5, in the file 5"),
              std::string::npos)
        << first.out;
    // The second run finds the game already done and appends nothing, so the file still holds 5
    // positions.
    const CliRun second = RunCli(command);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("games 0 (already there 1, skipped 0), positions appended 0, in the file 5"),
              std::string::npos)
        << second.out;
    const std::string text = ReadBytes(m_dir / "positions.tsv");
    // The game is recorded by its path relative to m_dir, and its #done line records 5 positions.
    EXPECT_NE(text.find("\t0\tgames/game0001.csa\t16\t"), std::string::npos) << text;
    EXPECT_NE(text.find("#done\tgames/game0001.csa\t5\n"), std::string::npos) << text;

    // A missing folder argument or an unknown --from value is a usage error with status 2.
    EXPECT_EQ(RunCli("learn extract " + Path("positions.tsv")).status, 2);
    EXPECT_EQ(RunCli("learn extract " + Path("positions.tsv") + " " + Path("games") + " --from x").status, 2);
}

TEST_F(LearnCli, FitWritesTheFourFilesAndTheSameDataGiveTheSameBytes) {
    ASSERT_EQ(RunCli("learn extract " + Path("positions.tsv") + " " + Path("games")).status, 0);
    // A teacher that likes 先手 a little more with every move.
    std::istringstream in(ReadBytes(m_dir / "positions.tsv"));
    std::string line, labels;
    int cp = 0;
    while (std::getline(in, line)) {
        if (line.starts_with("#")) continue;
        // Each position line's last tab field becomes a label key, with depth 6, scores rising 40,
        // 80, ... 200, and the move 7g7f. The first label is "<key>\t6\t40\t7g7f".
        labels += line.substr(line.rfind('\t') + 1) + "\t6\t" + std::to_string(cp += 40) + "\t7g7f\n";
    }
    labels += "ffffffffffffffffffffffff\t6\tmate\t7g7f\n";  // a mate label belongs to no fit
    WriteBytes(m_dir / "labels.tsv", labels);
    // gen-params writes the starting parameters that both fits begin from.
    ASSERT_EQ(RunCli("gen-params " + Path("defaults")).status, 0);
    const std::string fit = "learn fit " + Path("positions.tsv") + " " + Path("labels.tsv") + " ";
    const std::string options = " --params " + Path("defaults") + " --epochs 2 --batch 2";
    // The same data is fitted twice, into a and into b; all 5 positions go to training and none to
    // validation.
    const CliRun first = RunCli(fit + Path("a") + options);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("positions 5 train, 0 validation"), std::string::npos) << first.out;
    ASSERT_EQ(RunCli(fit + Path("b") + options).status, 0);
    for (const char* name :
         {"ShogiParam_P0.dat", "ShogiParam_P1.dat", "ShogiParam_P2.dat", "ShogiParam_PC.dat"}) {
        const std::string a = ReadBytes(m_dir / "a" / name);
        // The four files must have these fixed sizes and be byte-for-byte the same in a and b, so
        // the fit may not vary from run to run.
        EXPECT_EQ(a.size(), std::string(name) == "ShogiParam_PC.dat" ? 654414u : 8028u) << name;
        EXPECT_EQ(a, ReadBytes(m_dir / "b" / name)) << name;
    }
    // A --lambda of 2 is refused with the usage status.
    EXPECT_EQ(RunCli(fit + Path("c") + " --lambda 2").status, 2);
}

TEST_F(LearnCli, ProgressLearningWritesItsFilesInTheDataFolder) {
    const CliRun run = RunCli("learn progress " + Path("games") + " --data " + Path("Data"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("進行度 機械学習終了"), std::string::npos) << run.out;
    const std::string in = ReadBytes(m_dir / "Data" / "PhaseIN.txt");
    // PhaseIN.txt has one line for the start position and one for each of the game's twenty moves.
    EXPECT_EQ(std::count(in.begin(), in.end(), '\n'), 21);  // the start and twenty moves
    const std::string out = ReadBytes(m_dir / "Data" / "PhaseOUT.txt");
    EXPECT_EQ(std::count(out.begin(), out.end(), ','), 13);
    // A folder that does not exist fails with status 1, not the usage status.
    EXPECT_EQ(RunCli("learn progress " + Path("none")).status, 1);
}

TEST_F(LearnCli, TheLabelScriptLabelsEveryPositionOnceAcrossRuns) {
    // The test is skipped where gpsusi is not installed.
    if (!std::filesystem::exists("/usr/games/gpsusi")) GTEST_SKIP() << "gpsusi is not installed";
    ASSERT_EQ(RunCli("learn extract " + Path("positions.tsv") + " " + Path("games")).status, 0);
    const std::string script = std::string(MAROVAN_SOURCE_DIR) + "/scripts/learn/label";
    const std::string label =
        "'" + script + "' " + Path("positions.tsv") + " " + Path("labels.tsv") + " --depth 4";
    // The first run labels only 2 positions, and the second run must label the other three without
    // repeating them.
    ASSERT_EQ(std::system((label + " --limit 2 >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((label + " >/dev/null").c_str()), 0);
    std::istringstream in(ReadBytes(m_dir / "labels.tsv"));
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        std::istringstream fields(line);
        std::string key, depth, cp, move;
        // Each label line has four tab-separated fields: a 24-character key, the depth 4, a
        // centipawn score and a USI move.
        ASSERT_TRUE(std::getline(fields, key, '\t') && std::getline(fields, depth, '\t') &&
                    std::getline(fields, cp, '\t') && std::getline(fields, move))
            << line;
        EXPECT_EQ(key.size(), 24u);
        EXPECT_EQ(depth, "4");
        // A quiet opening: a score well inside a few pawns either way.
        EXPECT_LT(std::abs(std::stoi(cp)), 1000) << line;
        EXPECT_GE(move.size(), 4u);
    }
    EXPECT_EQ(lines, 5);  // two, then the other three: none twice
}

}  // namespace
}  // namespace marovan::test
