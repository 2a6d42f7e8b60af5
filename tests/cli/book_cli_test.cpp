/*
 * Drives the book subcommands of marovan-cli, and marovan-usi playing from a book. Each fixture
 * test first writes a small book in the temporary folder m_dir through CBook, with every move hung
 * from the root. It then runs the program and checks exact output text or counts. The USI test
 * points the engine at the folder through MAROVAN_DATA for that one run. Two tests use files from
 * the source tree instead: the opening-lines KIF, which is registered into a new book, and the
 * shipped Book00.dat.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "board/sfen.h"
#include "search/book.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

// The fixture adds WriteBook on top of the temporary folder that TempFolderTest provides in m_dir.
class BookCli : public TempFolderTest {
protected:
    // A book file whose root holds the USI moves, each of the class given.
    void WriteBook(const std::filesystem::path& path, const std::vector<std::pair<std::string, int>>& moves) {
        CBook book;
        // Every call builds a fresh book, and Init must succeed before StartBoard can set up the
        // board the root moves are read against.
        ASSERT_TRUE(book.Init(size_t{1} << 16, 0));
        auto board = std::make_unique<CBoard>();
        ASSERT_TRUE(book.StartBoard(*board));
        for (const auto& [text, cls] : moves) {
            CSST m;
            // ReadUsiMove fails for a move that is not legal from the start, such as 2g2e. That
            // move is then filled by hand as an unpromoted pawn of owner 0 going from the first
            // two characters to the last two.
            if (!ReadUsiMove(*board, text, m)) {
                // Not a move of shogi: written by hand with its piece on the source square.
                m.m_nSrcOwner = 0;
                m.m_nSrcKind = kPawn;
                // The rank letter counts from 'a' as 1: "2g2e" gives file 2, rank 'g'-'a'+1 = 7 as
                // the source, and file 2, rank 5 as the target.
                m.m_nSrcPos = static_cast<uint8_t>(SquareIndex(text[0] - '0', text[1] - 'a' + 1));
                m.m_nAfterPos = static_cast<uint8_t>(SquareIndex(text[2] - '0', text[3] - 'a' + 1));
            }
            // The move's class travels in its score field, narrowed to int16_t.
            m.m_nScore = static_cast<int16_t>(cls);
            // AddMove returns null on failure, which stops the helper through the fatal assertion.
            ASSERT_NE(book.AddMove(*book.Root(), m, kBookMoverWon), nullptr);
        }
        ASSERT_TRUE(book.Save(path));
    }
};

TEST_F(BookCli, TheUsiEngineWithItsBookPlaysTheBookMove) {
    // The book has the name the engine looks for and holds a single preferred move, so the reply
    // must be exactly that move.
    WriteBook(m_dir / "Book00.dat", {{"9g9f", kBookPreferred}});
    ::setenv("MAROVAN_DATA", m_dir.c_str(), 1);
    const CliRun r = RunProgramWithInput("marovan-usi",
                                         "usi\nsetoption name USI_Hash value 16\nisready\nposition "
                                         "startpos\ngo btime 0 wtime 0 byoyomi 2000\n",
                                         5.0, "quit");
    ::unsetenv("MAROVAN_DATA");
    EXPECT_NE(r.out.find("bestmove 9g9f"), std::string::npos) << r.out << r.err;
}

TEST_F(BookCli, CheckCountsTheMovesThatBreakTheRules) {
    WriteBook(m_dir / "bad.dat", {{"7g7f", kBookPreferred}, {"2g2e", kBookNormal}});
    CliRun r = RunCli("book check '" + (m_dir / "bad.dat").string() + "'");
    // Status 1 is expected because one of the two root moves, 2g2e, is illegal; the counts line
    // must read 3 positions, 2 moves, 1 illegal, depth 1.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("book positions 3 moves 2 illegal 1 maxdepth 1\n"), std::string::npos)
        << r.out << r.err;
    r = RunCli("book show '" + (m_dir / "bad.dat").string() + "'");
    // show still succeeds on a book with an illegal move and lists the root's moves starting from
    // index 0.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("■■■定跡あり\n0:"), std::string::npos) << r.out;
    r = RunCli("book select '" + (m_dir / "bad.dat").string() + "'");
    // Every selection method must pick the preferred legal 7g7f over the normal 2g2e, and nothing
    // else may be printed.
    EXPECT_EQ(r.out, "winrate 7g7f\nrandom 7g7f\ncontinuous 7g7f\n") << r.err;
}

TEST_F(BookCli, DiffCountsThePositionsAndMovesOfBothBooksAndOfEachAlone) {
    WriteBook(m_dir / "a.dat", {{"7g7f", kBookPreferred}, {"2g2f", kBookNormal}});
    WriteBook(m_dir / "b.dat", {{"7g7f", kBookNormal}, {"5g5f", kBookNormal}});
    // The books share only 7g7f, with different classes, which still counts as one common move.
    // 2g2f is only in the first book and 5g5f only in the second. That gives the expected counts:
    // 2 shared positions (the root and the one after 7g7f) and one position for each book alone.
    CliRun r = RunCli("book diff '" + (m_dir / "a.dat").string() + "' '" + (m_dir / "b.dat").string() + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "book diff positions both 2 only-first 1 only-second 1 moves both 1 only-first 1 only-second 1\n");
    // A second book that does not exist must give a non-zero status.
    r = RunCli("book diff '" + (m_dir / "a.dat").string() + "' '" + (m_dir / "missing.dat").string() + "'");
    EXPECT_NE(r.status, 0);
}

TEST_F(BookCli, OurOpeningLinesRegisterAsALegalBookWithSeveralFirstMoves) {
    // register --book 0 reads the lines from the BOOK00_1 folder under --root and writes
    // Book00_.dat into the --data folder.
    std::filesystem::create_directories(m_dir / "BOOK00_1");
    std::filesystem::create_directories(m_dir / "Data");
    std::filesystem::copy(std::filesystem::path(MAROVAN_SOURCE_DIR) / "data/records/lines/opening-lines.kif",
                          m_dir / "BOOK00_1");
    CliRun r = RunCli("book register --book 0 --root '" + m_dir.string() + "' --data '" +
                      (m_dir / "Data").string() + "'");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Registration must not report the text 失敗 on stderr.
    EXPECT_EQ(r.err.find("失敗"), std::string::npos) << r.err;
    r = RunCli("book check '" + (m_dir / "Data" / "Book00_.dat").string() + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    // The registered book must check with status 0, no illegal moves and a depth of 24 plies.
    EXPECT_NE(r.out.find(" illegal 0 maxdepth 24\n"), std::string::npos) << r.out;
    r = RunCli("book show '" + (m_dir / "Data" / "Book00_.dat").string() + "'");
    // Each expected first move must appear in show's listing at its index.
    for (const char* first : {"0:歩76-77", "1:歩26-27", "2:歩56-57"})
        EXPECT_NE(r.out.find(first), std::string::npos) << r.out;
}

TEST(BookCliData, TheShippedBookIsLegal) {
    // The shipped book is checked in place in the source tree and must contain no illegal moves.
    const CliRun r = RunCli("book check '" + std::string(MAROVAN_SOURCE_DIR) + "/data/Book00.dat'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" illegal 0 "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace marovan::test
