// marovan-cli analyze end to end: a planted blunder is found at level 7 and the analysed record
// reads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <vector>

#include "platform/text.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

class AnalyzeCli : public TempFolderTest {};

// White's rook takes a pawn on 8f that Black's bishop guards; the bishop takes the rook.
const char* const kBlunderCsa =
    "V2.2\nN+A\nN-B\nPI\n+\n+7776FU\n-8384FU\n+6978KI\n-8485FU\n+8877KA\n-8586FU\n+8786FU\n-8286HI\n+7786KA\n"
    "%TORYO\n";
const char* const kUsiMoves = "moves 7g7f 8c8d 6i7h 8d8e 8h7g 8e8f 8g8f 8b8f 7g8f";

// A path quoted for the shell.
std::string Quoted(const std::filesystem::path& path) {
    std::string quoted = "'";
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

TEST_F(AnalyzeCli, APlantedBlunderIsABadMoveAndTheRecordReadsBack) {
    WriteBytes(m_dir / "blunder.csa", kBlunderCsa);
    const std::filesystem::path out = m_dir / "analysed.kif";
    const CliRun run =
        RunCli("analyze " + Quoted(m_dir / "blunder.csa") + " --level 7 --hash 16 --out " + Quoted(out));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 10u) << run.out;
    const std::regex row("([0-9]+) ([0-9a-z+*]+) (-?[0-9]+|-) (-?[0-9]+|-) (\\S+)");
    for (int i = 0; i < 9; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, row)) << lines[i];
        EXPECT_EQ(m[1], std::to_string(i + 1));
    }
    EXPECT_TRUE(std::regex_match(lines[7], std::regex("8 8b8f -?[0-9]+ -?[0-9]+ 悪手"))) << lines[7];
    EXPECT_TRUE(std::regex_match(
        lines[9], std::regex("#棋譜解析 Marovan v\\.3\\.6\\.0\\(Win\\) Lv\\.7 1コア zaベンチ:[0-9]+")))
        << lines[9];

    const CliRun record = RunCli("record " + Quoted(out));
    ASSERT_EQ(record.status, 0) << record.err;
    EXPECT_EQ(Lines(record.out).at(0), kUsiMoves);
    // The note of the blunder is in the file (KIF is written in code page 932).
    EXPECT_NE(ReadBytes(out).find(Utf8ToCp932("#指し手[")), std::string::npos);
    EXPECT_NE(ReadBytes(out).find(Utf8ToCp932("悪手")), std::string::npos);
}

TEST_F(AnalyzeCli, BadUsageAndRecordsAreRefused) {
    WriteBytes(m_dir / "blunder.csa", kBlunderCsa);
    WriteBytes(m_dir / "broken.csa", "V2.2\nPI\n+\n+7777FU\n");
    const std::string good = Quoted(m_dir / "blunder.csa");
    struct Case {
        std::string args;
        int status;
    } cases[] = {
        {"analyze", 2},
        {"analyze " + good + " --level 31", 2},
        {"analyze " + good + " --level 0", 2},
        {"analyze " + good + " --from-ply 11", 2},
        {"analyze " + Quoted(m_dir / "missing.kif"), 1},
        {"analyze " + Quoted(m_dir / "broken.csa"), 1},
        {"analyze " + good + " --from-ply 10", 1},  // the last position: nothing to analyse
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
        EXPECT_EQ(run.out.find("#棋譜解析"), std::string::npos) << c.args;
    }
}

}  // namespace
}  // namespace marovan::test
