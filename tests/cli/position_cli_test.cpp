/*
 * Runs "marovan-cli position" with SFEN, move, KIF diagram and CSA inputs, and checks its report:
 * the diagram, then the sfen, hash, hand and side lines. Input files are written into the
 * fixture's temporary folder, optionally converted to CP932 first. Two inputs that should give the
 * same position are tied together by the same printed hash. Refused input must end with status 1
 * and exactly one line on standard error, and wrong usage with status 2 and usage text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/text.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

namespace fs = std::filesystem;
using test::CliRun;

class PositionCli : public test::TempFolderTest {
protected:
    // Runs "marovan-cli position ARGS" (ARGS already quoted for the shell).
    static CliRun Position(const std::string& args) { return test::RunCli("position " + args); }

    // Writes the UTF-8 text under m_dir, converted to CP932 when cp932 is set, and returns the
    // path for use in a quoted argument.
    fs::path File(const char* name, const std::string& utf8, bool cp932) {
        const fs::path p = m_dir / name;
        test::WriteBytes(p, cp932 ? Utf8ToCp932(utf8) : utf8);
        return p;
    }
};

constexpr const char* kStartDiagram =
    "後手の持駒：\n"
    "  ９ ８ ７ ６ ５ ４ ３ ２ １\n"
    "+---------------------------+\n"
    "|v香v桂v銀v金v玉v金v銀v桂v香|一\n"
    "| ・v飛 ・ ・ ・ ・ ・v角 ・|二\n"
    "|v歩v歩v歩v歩v歩v歩v歩v歩v歩|三\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|四\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|五\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|六\n"
    "| 歩 歩 歩 歩 歩 歩 歩 歩 歩|七\n"
    "| ・ 角 ・ ・ ・ ・ ・ 飛 ・|八\n"
    "| 香 桂 銀 金 玉 金 銀 桂 香|九\n"
    "+---------------------------+\n"
    "先手の持駒：\n";

// Counts newline characters, so an error message without a final newline counts as one line fewer.
int Lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

TEST_F(PositionCli, StartPositionAfterAPawnMove) {
    const CliRun r = Position("--moves 7g7f");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nsfen lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 2\n"),
              std::string::npos)
        << r.out;
    // "side 1" follows one move from the start, and the same hash is expected after loading the
    // CSA start position and playing 7g7f.
    EXPECT_NE(r.out.find("\nhash 4afc91c292d3d669\nhand 00000000\nside 1\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST_F(PositionCli, StartSfenPrintsTheStartDiagram) {
    const CliRun r = Position("--sfen 'lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1'");
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole of standard output is compared, so any extra or reordered line fails.
    EXPECT_EQ(r.out, std::string(kStartDiagram) +
                         "sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1\n"
                         "hash ec732c7d17a3e5f5\nhand 00000000\nside 0\n");
    // The same SFEN unquoted, as separate arguments.
    const CliRun split =
        Position("--sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1 --moves 2g2f");
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_NE(split.out.find("side 1\n"), std::string::npos);
}

TEST_F(PositionCli, DiagramAndCsaFiles) {
    // A handicap diagram in CP932, 上手 to move, with a pawn in 下手's hand.
    std::string diagram =
        "上手の持駒：なし\r\n  ９ ８ ７ ６ ５ ４ ３ ２ １\r\n+---------------------------+\r\n"
        "|v香v桂v銀v金v玉v金v銀v桂v香|一\r\n| ・ ・ ・ ・ ・ ・ ・ ・ ・|二\r\n"
        "|v歩v歩v歩v歩v歩v歩v歩v歩 ・|三\r\n| ・ ・ ・ ・ ・ ・ ・ ・ ・|四\r\n"
        "| ・ ・ ・ ・ ・ ・ ・ ・ ・|五\r\n| ・ ・ ・ ・ ・ ・ ・ ・ ・|六\r\n"
        "| 歩 歩 歩 歩 歩 歩 歩 歩 歩|七\r\n| ・ 角 ・ ・ ・ ・ ・ 飛 ・|八\r\n"
        "| 香 桂 銀 金 玉 金 銀 桂 香|九\r\n+---------------------------+\r\n下手の持駒：歩　\r\n";
    // The file has CP932 bytes and CRLF line ends. 上手 moves 6a5b, so the SFEN shows black to move
    // at move 2 with the pawn in hand.
    CliRun r = Position("--diagram '" + File("d.kif", diagram, true).string() + "' --moves 6a5b");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("sfen lns1kgsnl/4g4/pppppppp1/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b P 2\n"),
              std::string::npos)
        << r.out;
    // The hand line differs from the start's 00000000 because of the one pawn in hand.
    EXPECT_NE(r.out.find("hand 01000000\nside 0\n"), std::string::npos) << r.out;
    // The echoed diagram keeps the 下手 label and the full-width space, and its line ends in a bare
    // newline.
    EXPECT_NE(r.out.find("下手の持駒：歩　\n"), std::string::npos) << r.out;

    const std::string csa =
        "P1-KY-KE-GI-KI-OU-KI-GI-KE-KY\nP2 * -HI *  *  *  *  * -KA * \nP3-FU-FU-FU-FU-FU-FU-FU-FU-FU\n"
        "P4 *  *  *  *  *  *  *  *  * \nP5 *  *  *  *  *  *  *  *  * \nP6 *  *  *  *  *  *  *  *  * \n"
        "P7+FU+FU+FU+FU+FU+FU+FU+FU+FU\nP8 * +KA *  *  *  *  * +HI * \nP9+KY+KE+GI+KI+OU+KI+GI+KE+KY\n"
        "P+\nP-\n+\n";
    // Written in UTF-8 with no conversion; the expected hash is the same as for "--moves 7g7f"
    // from the start.
    r = Position("--csa '" + File("p.csa", csa, false).string() + "' --moves 7g7f");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("hash 4afc91c292d3d669\n"), std::string::npos) << r.out;
}

TEST_F(PositionCli, RefusedInputEndsWithOneErrorLineAndStatus1) {
    // A diagram made of only a hand line, a CSA file with an unreadable piece, raw binary bytes,
    // and a 2 << 20 = 2,097,152-byte file of one character.
    const std::string badDiagram = File("bad.kif", "先手の持駒：歩\n", false).string();
    const std::string badCsa = File("bad.csa", "P1 * \nP+00XX\n", false).string();
    const std::string binary = File("bin.kif", std::string("\x00\xff\xfe\x81", 4), false).string();
    const std::string huge = File("huge.kif", std::string(2 << 20, 'x'), false).string();
    // Covers an SFEN whose last rank is one square short, nineteen pawns in hand, a move from an
    // emptied square, a move onto the king, a drop without a pawn in hand, an unreadable move, and
    // files that are bad, missing or a folder.
    const std::string cases[] = {
        "--sfen 'lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSN b - 1'",
        "--sfen '4k4/9/9/9/9/9/9/9/4K4 b 19P'",
        "--moves 7g7f 7g7f",
        "--moves 7g7f 3c3d 8h2b+ 5a5b 2b5b",
        "--moves P*5e",
        "--moves 7g7f zz",
        "--diagram '" + badDiagram + "'",
        "--csa '" + badCsa + "'",
        "--diagram '" + binary + "'",
        "--diagram '" + huge + "'",
        "--diagram '" + (m_dir / "missing.kif").string() + "'",
        "--csa '" + m_dir.string() + "'",
    };
    // Every case must fail in the same way: status 1, empty standard output, and exactly one
    // newline-terminated line on standard error.
    for (const std::string& args : cases) {
        const CliRun r = Position(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_EQ(Lines(r.err), 1) << args << "\n" << r.err;
        EXPECT_TRUE(r.err.ends_with("\n")) << args;
    }
}

TEST_F(PositionCli, WrongUsageExitsWith2) {
    // These cover options without values, a stray word, an unknown option, two different position
    // sources and a repeated --diagram.
    for (const char* args : {"--sfen", "--diagram", "--csa", "extra", "--frobnicate",
                             "--sfen startpos --csa x.csa", "--diagram a --diagram b"}) {
        const CliRun r = Position(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << args;
    }
}

}  // namespace
}  // namespace marovan
