// marovan-cli convert --cut and opening-table end to end: games cut to KI2, a table built from them,
// and a position's formations found in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <regex>
#include <string>

#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

class OpeningTableCli : public TempFolderTest {};

// Both kings step aside, rooks and pawns are exchanged; 先手 resigns, so every weight is 後手's.
const char* const kGameCsa =
    "V2.2\nN+A\nN-B\nPI\n+\n+5948OU\n-5142OU\n+7776FU\n-3334FU\n+2726FU\n-8384FU\n+2625FU\n-8485FU\n"
    "+2524FU\n-2324FU\n+2824HI\n-8586FU\n+8786FU\n-8286HI\n%TORYO\n";
const char* const kPosition = "--moves 5i4h 5a4b 7g7f 3c3d 2g2f 8c8d 2f2e 8d8e 2e2d 2c2d 2h2d 8e8f";

// The words joined by spaces, each path quoted for the shell.
std::string Command(std::initializer_list<std::string> words) {
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty()) line += ' ';
        line += w;
    }
    return line;
}
std::string Quoted(const std::filesystem::path& path) {
    std::string quoted = "'";
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

TEST_F(OpeningTableCli, NineCutGamesMakeATableThatShowsBothFormations) {
    WriteBytes(m_dir / "game.csa", kGameCsa);
    const std::filesystem::path book = m_dir / "BOOK2";
    std::filesystem::create_directory(book);
    // Nine games: 18 points a formation, more than the 16 a saved cell needs.
    for (int i = 1; i <= 9; ++i) {
        std::string name = "g";
        name += std::to_string(i) + ".ki2";
        const CliRun cut =
            RunCli(Command({"convert", Quoted(m_dir / "game.csa"), Quoted(book / name), "--cut 100"}));
        ASSERT_EQ(cut.status, 0) << cut.err;
    }
    const std::string table = Quoted(m_dir / "OpeningDB.dat");
    const CliRun build = RunCli(Command({"opening-table build", Quoted(book), "--out", table}));
    ASSERT_EQ(build.status, 0) << build.err;
    EXPECT_NE(build.out.find("9 files, 0 not read"), std::string::npos) << build.out;
    EXPECT_NE(build.out.find("序盤局面表の作成が完了しました"), std::string::npos) << build.out;

    const CliRun show = RunCli(Command({"opening-table show --table", table, kPosition}));
    ASSERT_EQ(show.status, 0) << show.err;
    // Both formations are in the table with 後手's weight only (a formation kept over several moves
    // counts at each).
    const std::regex found(
        "先手: key [0-9a-f]{16} 先手 0 後手 [1-9][0-9]+\n後手: key [0-9a-f]{16} 先手 0 後手 [1-9][0-9]+\n");
    EXPECT_TRUE(std::regex_search(show.out, found)) << show.out;
    EXPECT_NE(show.out.find("序盤局面表:"), std::string::npos) << show.out;

    EXPECT_EQ(RunCli(Command({"opening-table build", Quoted(m_dir / "none")})).status, 1);
    EXPECT_EQ(RunCli("opening-table").status, 2);
    EXPECT_EQ(RunCli(Command({"convert", Quoted(m_dir / "game.csa"), "- --to ki2 --cut x"})).status, 2);
}

}  // namespace
}  // namespace marovan::test
