/*
 * Runs "marovan-cli order" as a child process and splits its standard output into tab-separated
 * rows, one row per move. The first test checks the start position's complete list: each legal
 * move once, six fields per row and the best move first. The second reads the phase and cost
 * fields after a bishop exchange and in check. The last separates refused positions or moves
 * (status 1, nothing on standard output) from wrong usage (status 2).
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_run.h"

namespace marovan {
namespace {

using test::CliRun;

// Runs "marovan-cli order ARGS" (ARGS already quoted for the shell).
CliRun Order(const std::string& args) { return test::RunCli("order " + args); }

// Splits the output into lines and each line at every tab, so "a\tb" gives {"a", "b"}, a line
// without a tab gives one field, and a trailing tab gives an empty last field.
std::vector<std::vector<std::string>> Rows(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        // The text after the last tab, or the whole line when it has none.
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

TEST(OrderCli, StartPositionListsEveryMoveOnceWithScoreCostAndBreakdown) {
    const CliRun r = Order("");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Rows(r.out);
    // The start position has 30 legal moves, so one row per move and no extra lines.
    ASSERT_EQ(rows.size(), 30u);
    std::set<std::string> moves;
    for (const auto& f : rows) {
        ASSERT_EQ(f.size(), 6u) << "USI, text, phase, score, cost, breakdown";
        // insert reports false for a move already seen, so a duplicate row fails here.
        EXPECT_TRUE(moves.insert(f[0]).second) << f[0];
        // A round trip through stoi and to_string only matches a plain decimal integer, so a "+",
        // leading zeros or trailing text in the score field fail.
        EXPECT_EQ(f[3], std::to_string(std::stoi(f[3])));
        EXPECT_GE(std::stoi(f[4]), 15);
        EXPECT_TRUE(f[5].starts_with("駒交換:")) << f[5];
        EXPECT_NE(f[5].find(" 囲手筋:"), std::string::npos);
    }
    EXPECT_EQ(rows[0][0], "2g2f") << "the rook's pawn with the rook behind it scores best";
    EXPECT_EQ(rows[0][1], "歩26-27  ");
}

TEST(OrderCli, LastMoveAndCheckEvasions) {
    // After 7g7f 3c3d the bishops face each other: taking the defended bishop comes with the captures.
    CliRun r = Order("--moves 7g7f 3c3d");
    ASSERT_EQ(r.status, 0) << r.err;
    auto rows = Rows(r.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0][0], "8h2b+");
    EXPECT_EQ(rows[0][2], "12");
    // The opponent took the bishop: its undefended horse is the best target, and the pieces it
    // attacks try to escape from the piece that just moved.
    r = Order("--moves 7g7f 3c3d 2g2f 2b8h+");
    ASSERT_EQ(r.status, 0) << r.err;
    rows = Rows(r.out);
    ASSERT_GE(rows.size(), 3u);
    // After the bishop is taken, the recapture comes first, with phase 2 and cost 15.
    EXPECT_EQ(rows[0][0], "7i8h");
    EXPECT_EQ(rows[0][2], "2");
    EXPECT_EQ(rows[0][4], "15");
    bool escape = false;
    for (const auto& f : rows) {
        if (f[0] == "8g8f") {
            escape = true;
            EXPECT_EQ(f[2], "17");
            EXPECT_NE(f[5].find(" 直前逃:8 "), std::string::npos) << f[5];
        }
    }
    EXPECT_TRUE(escape);

    // In check, the evasion stepper's phase codes.
    r = Order("--sfen '4k4/9/9/9/9/9/9/4r4/4K4 b G 1'");
    ASSERT_EQ(r.status, 0) << r.err;
    rows = Rows(r.out);
    ASSERT_FALSE(rows.empty());
    // In check, every listed move carries the same phase code.
    for (const auto& f : rows) EXPECT_EQ(f[2], "104") << f[0];
}

TEST(OrderCli, RefusedInputAndWrongUsage) {
    // The rank-9 field of the SFEN describes only eight squares, the second 7g7f starts from an
    // empty square, and "zz" is no move.
    for (const char* args : {"--sfen 'lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSN b - 1'",
                             "--moves 7g7f zz", "--moves 7g7f 7g7f"}) {
        const CliRun r = Order(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_FALSE(r.err.empty()) << args;
    }
    // A missing option value, an unknown option and a stray word are usage errors, and the error
    // text must contain "level 24".
    for (const char* args : {"--sfen", "--frobnicate", "extra"}) {
        const CliRun r = Order(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err.find("level 24"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace marovan
