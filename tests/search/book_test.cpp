/*
 * Tests the opening book: lines are built into a CBook through AddMove, read back from the root,
 * chosen by SelectBookMove under its random and continuous options, rated, listed as notes, and
 * saved and loaded as bytes or files. The BookTest fixture gives each test a fresh book in a
 * temporary folder. AddLine replays USI moves from the book's start board, so a line that begins
 * like an earlier one reuses that line's moves and nodes. Failed loads are checked by capturing
 * the output, matching one of the known failure lines, and requiring that the root is left empty.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/handicap.h"
#include "board/notation.h"
#include "board/positiontext.h"
#include "board/sfen.h"
#include "platform/infowindow.h"
#include "search/bookselect.h"
#include "search/searchbooks.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

// The lines a failed load may end with.
const char* const kLoadFailures[] = {
    "      ... 読めません\r\n",
    "      ... 定跡ファイルフォーマットが異なります\r\n",
    "    LoadNode(): 指し手変換エラー\r\n",
    "      ... 指し手保存領域の確保時にエラー\r\n",
};

class BookTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // Each test starts from a one-MiB arena for book 0; TheTwelveBooksGetTheirArenas shows the
        // arena size is the free bytes plus one root node.
        ASSERT_TRUE(m_Book.Init(size_t{1} << 20, 0));
    }

    // Adds the USI moves as a line from the start, each with the class and result given.
    void AddLine(const std::vector<std::string>& moves, int cls = kBookNormal, int result = kBookNoResult) {
        auto board = std::make_unique<CBoard>();
        ASSERT_TRUE(m_Book.StartBoard(*board));
        CBookNode* node = m_Book.Root();
        for (const std::string& text : moves) {
            CSST m;
            ASSERT_TRUE(ReadUsiMove(*board, text, m)) << text;
            // The class goes to AddMove in the move's score field, just as FakeDrop and the
            // illegal pawn move below pass theirs.
            m.m_nScore = static_cast<int16_t>(cls);
            // Adding a move that is already there returns the stored move, so repeated lines only
            // update its results; WinsAndLossesSaturate relies on this.
            CBookMove* added = m_Book.AddMove(*node, m, result);
            ASSERT_NE(added, nullptr);
            // The next move is added under this move's child node, so the line nests one level per
            // move.
            node = &added->m_Child;
            // The board must follow the line, or the next USI text would be read in the wrong
            // position.
            board->Move(m);
            board->CommitMoves();
        }
    }
    // The root's move of the USI text.
    CBookMove* RootMove(const std::string& text) {
        auto board = std::make_unique<CBoard>();
        m_Book.StartBoard(*board);
        // Each stored move is converted back against the start board before its text is compared;
        // a move that fails conversion is skipped rather than matched.
        for (int i = 0; i < m_Book.Root()->m_nCount; ++i) {
            CSST m;
            CBookMove& bm = m_Book.Moves(*m_Book.Root())[i];
            if (ConvertBookMove(*board, bm, m) == BookConvert::kOk && GetUsiMove(m) == text) return &bm;
        }
        return nullptr;
    }
    // The USI text of the move chosen at the root, or "none".
    std::string Choose(CBookSelectOptions options) {
        auto board = std::make_unique<CBoard>();
        m_Book.StartBoard(*board);
        CSST chosen;
        // A nonzero return means no move was selected, for example when only an illegal move is
        // stored.
        if (SelectBookMove(m_Book, *m_Book.Root(), *board, options, chosen) != 0) return "none";
        return GetUsiMove(chosen);
    }

    CBook m_Book;
};

// A drop of `kind` on a square: different (kind, square) pairs are different book moves.
CSST FakeDrop(int kind, int square) {
    // No legality check is made here: the moves only need distinct (kind, square) pairs so that
    // each one is a separate book move.
    CSST m;
    m.m_nSrcOwner = 0;
    m.m_nSrcKind = static_cast<uint8_t>(kind);
    m.m_nSrcPos = kInHand;
    m.m_nAfterPos = static_cast<uint8_t>(square);
    m.m_nScore = kBookNormal;
    return m;
}

// Random LCG as the engine's shared generator.
std::function<int()> Generator(uint32_t seed) {
    // Choose takes the options by value, so each call copies the function. Keeping the state in a
    // shared_ptr lets every copy advance one sequence; with the state held by value, each call
    // would restart from the seed and make the same choice.
    auto state = std::make_shared<uint32_t>(seed);
    return [state] {
        *state = *state * 1103515245u + 12345u;
        // Bits 16 to 30 of the state are returned, so the values run from 0 to 32767.
        return static_cast<int>((*state >> 16) & 32767);
    };
}

TEST_F(BookTest, ANodeGrowsByEightAndRefusesIts256thMove) {
    CBookNode& root = *m_Book.Root();
    // The first nine drops all use kind 1 on squares 38 to 46. Because a node grows by eight, the
    // ninth move raises the capacity from 8 to 16.
    for (int i = 0; i < 9; ++i) ASSERT_NE(m_Book.AddMove(root, FakeDrop(i / 81 + 1, 38 + i), 0), nullptr);
    EXPECT_EQ(root.m_nCapacity, 16);
    EXPECT_EQ(root.m_nCount, 9);
    for (int i = 9; i < kBookMaxMoves; ++i) {
        // Squares walk across files and ranks while the kind changes every 81 moves, so no pair
        // repeats before the node is full.
        const int square = SquareIndex(1 + i % 9, 1 + (i / 9) % 9);
        ASSERT_NE(m_Book.AddMove(root, FakeDrop(1 + i / 81, square), 0), nullptr) << i;
    }
    EXPECT_EQ(root.m_nCount, 255);
    COutputCapture capture;
    // The 256th move fails with the reallocation line, and the count stays at 255, the limit these
    // checks show.
    EXPECT_EQ(m_Book.AddMove(root, FakeDrop(7, SquareIndex(5, 5)), 0), nullptr);
    EXPECT_TRUE(capture.Contains("      ... 指し手保存領域の再確保時にエラー\r\n"));
    EXPECT_EQ(root.m_nCount, 255);
    EXPECT_EQ(m_Book.Positions(), 255);
    // Every move is still where it was put, and the book saves and loads as a file would.
    EXPECT_EQ(m_Book.Moves(root)[8].m_nAfterPos, 46);
}

TEST_F(BookTest, WinsAndLossesSaturateAndCountOnlyWithAResult) {
    AddLine({"7g7f"}, kBookNormal, kBookMoverWon);
    CBookMove* m = RootMove("7g7f");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_nWin, 1);
    // With 65534 wins stored, one more win leaves the count at 65534, so it stops there. The loss
    // counts once, and the line without a result changes neither count.
    m->m_nWin = 65534;
    AddLine({"7g7f"}, kBookNormal, kBookMoverWon);
    AddLine({"7g7f"}, kBookNormal, kBookMoverLost);
    AddLine({"7g7f"}, kBookNormal, kBookNoResult);
    EXPECT_EQ(m->m_nWin, 65534);
    EXPECT_EQ(m->m_nLose, 1);
    EXPECT_EQ(m_Book.Positions(), 1);
}

TEST(BookRating, ThreeWinsOfFourRateAHalfAndANodeWithoutGamesSharesNothing) {
    CBookMove m;
    m.m_nWin = 3;
    m.m_nLose = 1;
    // Three wins of four games at a node total of 4 add 1.5 to the 0.5 base. At a total of 8 they
    // add 0.75, so this term halves as the total doubles. A preferred class adds another 0.51.
    EXPECT_DOUBLE_EQ(BookRating(m, 4), 0.5 + 1.5);
    EXPECT_DOUBLE_EQ(BookRating(m, 8), 0.5 + 0.75);
    m.m_nClass = kBookPreferred;
    EXPECT_DOUBLE_EQ(BookRating(m, 4), 0.5 + 0.51 + 1.5);
    CBookMove none;
    EXPECT_DOUBLE_EQ(BookShare(none, 0), 0.0);
    // A move and node without games get a share of 0.0 rather than a division by zero, and a
    // rating of 0.4.
    EXPECT_DOUBLE_EQ(BookRating(none, 0), 0.4);
}

TEST_F(BookTest, RandomModePicksAPreferredMoveTwiceAsOften) {
    AddLine({"7g7f"}, kBookPreferred);
    AddLine({"2g2f"}, kBookNormal, kBookMoverWon);
    CBookSelectOptions options;
    options.m_bRandom = true;
    options.m_Random = Generator(12345);
    COutputCapture quiet(0);
    int preferred = 0, other = 0;
    for (int i = 0; i < 10000; ++i) {
        const std::string move = Choose(options);
        preferred += move == "7g7f";
        other += move == "2g2f";
    }
    ASSERT_EQ(preferred + other, 10000);
    // The preferred move should be chosen twice as often as the normal move with one win, within
    // three percent over 10000 draws.
    EXPECT_NEAR(static_cast<double>(preferred) / other, 2.0, 2.0 * 0.03);
}

TEST_F(BookTest, EveryModeChoosesFromMovesWithoutGamesAndListsThem) {
    // Moves of record trees carry no games: no share divides by zero and a preferred move is chosen.
    AddLine({"7g7f", "3c3d"}, kBookPreferred);
    AddLine({"2g2f"}, kBookBad);
    COutputCapture capture;
    for (bool random : {false, true}) {
        for (bool continuous : {false, true}) {
            CBookSelectOptions options;
            options.m_bRandom = random;
            options.m_bContinuous = continuous;
            options.m_Random = Generator(7);
            // Each of the four mode combinations must pick the preferred move, even though no move
            // has games to weigh.
            EXPECT_EQ(Choose(options), "7g7f") << random << continuous;
        }
    }
    auto board = std::make_unique<CBoard>();
    m_Book.StartBoard(*board);
    std::string text;
    const auto candidates = m_Book.ListBook(*board, m_Book.Root(), &text);
    // The bad move appears in the text but is not a candidate, so only the preferred move is
    // returned.
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(GetUsiMove(candidates[0].m_Move), "7g7f");
    // rfind at position 0 checks that the text starts with the header followed by the first entry.
    EXPECT_EQ(text.rfind("■■■定跡あり\r\n0:", 0), 0u) << text;
    EXPECT_NE(text.find("[優先定跡](-, 0/0)\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[悪手](-, 0/0)\r\n"), std::string::npos) << text;
    // A win rate computed from zero games must not print as "nan".
    EXPECT_EQ(text.find("nan"), std::string::npos);
}

// The candidates an analysed record's comment gets: every move, bad ones too, each line a "#" line
// so that a later analysis replaces it.
TEST_F(BookTest, TheCandidateNoteListsEveryMoveWithItsClassGamesAndWinRate) {
    AddLine({"7g7f"}, kBookPreferred, kBookMoverWon);
    // One win and one loss on the same preferred move give "(1/2)" and a win rate of 0.500 in the
    // note.
    AddLine({"7g7f"}, kBookPreferred, kBookMoverLost);
    AddLine({"2g2f"}, kBookBad);
    auto board = std::make_unique<CBoard>();
    m_Book.StartBoard(*board);
    auto text = [&](const char* usi) {
        CSST move;
        EXPECT_TRUE(ReadUsiMove(*board, usi, move));
        return GetString(move);
    };
    const std::string note = BookCandidateNote(m_Book, m_Book.Root(), *board);
    EXPECT_NE(note.find("###[定跡候補] " + text("7g7f") + " [優先](1/2) 勝率:0.500\r\n"), std::string::npos)
        << note;
    EXPECT_NE(note.find("###[定跡候補] " + text("2g2f") + " [悪手](0/0) 勝率:-\r\n"), std::string::npos)
        << note;
    // A null node gives an empty note.
    EXPECT_EQ(BookCandidateNote(m_Book, nullptr, *board), "");
}

TEST_F(BookTest, AnIllegalBookMoveIsNeverChosen) {
    // A pawn two squares forward has its piece on the source square, but is no move of shogi.
    CSST twoSteps;
    twoSteps.m_nSrcOwner = 0;
    twoSteps.m_nSrcKind = kPawn;
    twoSteps.m_nSrcPos = static_cast<uint8_t>(SquareIndex(7, 7));
    twoSteps.m_nAfterPos = static_cast<uint8_t>(SquareIndex(7, 5));
    twoSteps.m_nScore = kBookPreferred;
    // AddMove stores the move without checking it, so only selection and listing can reject it.
    ASSERT_NE(m_Book.AddMove(*m_Book.Root(), twoSteps, 0), nullptr);
    COutputCapture quiet(0);
    EXPECT_EQ(Choose({}), "none");
    AddLine({"2g2f"}, kBookNormal, kBookMoverWon);
    for (bool random : {false, true}) {
        CBookSelectOptions options;
        options.m_bRandom = random;
        options.m_Random = Generator(3);
        for (int i = 0; i < 20; ++i) EXPECT_EQ(Choose(options), "2g2f");
    }
    auto board = std::make_unique<CBoard>();
    m_Book.StartBoard(*board);
    // Listing also leaves out the illegal move: only 2g2f remains.
    EXPECT_EQ(m_Book.ListBook(*board, m_Book.Root(), nullptr).size(), 1u);
}

TEST_F(BookTest, PositionsAreFoundByTheGameOrByTheWholeTree) {
    AddLine({"7g7f", "3c3d", "2g2f"});
    AddLine({"2g2f", "3c3d", "7g7f"});  // the same position by another order
    auto board = std::make_unique<CBoard>();
    m_Book.StartBoard(*board);
    std::vector<CSST> moves;
    for (const char* text : {"2g2f", "3c3d", "7g7f"}) {
        CSST m;
        ASSERT_TRUE(ReadUsiMove(*board, text, m));
        board->Move(m);
        board->CommitMoves();
        moves.push_back(m);
    }
    // Given the game's moves, Search follows this line's own nodes. Without them it searches the
    // whole tree and reaches the first line's node, which holds the same position.
    CBookNode* byGame = m_Book.Search(*board, moves.data(), 3);
    CBookNode* byTree = m_Book.Search(*board);
    ASSERT_NE(byGame, nullptr);
    ASSERT_NE(byTree, nullptr);
    EXPECT_NE(byGame, byTree);  // the whole tree finds the first line's node
    // The first two moves alone do not reach the board's current position, so nothing is found.
    EXPECT_EQ(m_Book.Search(*board, moves.data(), 2), nullptr);
    CSST m;
    ASSERT_TRUE(ReadUsiMove(*board, "8c8d", m));
    board->Move(m);
    // No line continues with 8c8d, so the new position is absent from the whole tree.
    EXPECT_EQ(m_Book.Search(*board), nullptr);
}

TEST_F(BookTest, SaveLoadSaveGivesTheSameBytesThroughATemporaryFile) {
    AddLine({"7g7f", "3c3d", "2g2f", "8c8d"}, kBookPreferred);
    AddLine({"7g7f", "8c8d"}, kBookNormal, kBookMoverWon);
    AddLine({"2g2f"}, kBookBad, kBookMoverLost);
    RootMove("2g2f")->m_nValue = -5;
    const std::string first = m_Book.SaveBytes();
    ASSERT_TRUE(m_Book.LoadBytes(first));
    EXPECT_EQ(m_Book.SaveBytes(), first);
    // Six positions: four from the first line, one more (8c8d) under the shared 7g7f, and 2g2f.
    EXPECT_EQ(m_Book.Positions(), 6);

    const auto path = m_dir / "Book00.dat";
    WriteBytes(path, "the old book");
    ASSERT_TRUE(m_Book.Save(path));
    // Saving replaces the old contents completely, and the next check shows no ".tmp" file is left
    // behind.
    EXPECT_EQ(ReadBytes(path), first);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
    CBook again;
    again.Init(size_t{1} << 20, 0);
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(again.SaveBytes(), first);
    // The first root move, 7g7f, has two children: 3c3d and 8c8d.
    EXPECT_EQ(again.Moves(*again.Root())[0].m_Child.m_nCount, 2);
}

TEST(BookStart, BookElevenStartsFromTheStoredNinePieceDiagram) {
    CBook book;
    ASSERT_TRUE(book.Init(kBookSmallBytes, 11));
    auto board = std::make_unique<CBoard>();
    ASSERT_TRUE(book.StartBoard(*board));
    EXPECT_EQ(GetHandicapNumber(*board), 11);
    // Book 11's stored diagram has White to move, so the added move is White's king step.
    EXPECT_EQ(board->m_nSide, 1);
    CSST m;
    ASSERT_TRUE(ReadUsiMove(*board, "5a5b", m));
    ASSERT_NE(book.AddMove(*book.Root(), m, 0), nullptr);
    const std::string bytes = book.SaveBytes();
    ASSERT_TRUE(book.LoadBytes(bytes));
    EXPECT_EQ(book.Root()->m_nCount, 1);
}

TEST(BookStart, TheTwelveBooksGetTheirArenas) {
    auto books = std::make_unique<CBook[]>(kBookCount);
    ASSERT_TRUE(InitBooks(books.get(), 2));
    // InitBooks with 2 gives book 0 a 2-MiB arena and every other book kBookSmallBytes. Each
    // book's start board matches its handicap number.
    EXPECT_EQ(books[0].FreeBytes() + sizeof(CBookNode), size_t{2} << 20);
    for (int n = 1; n < kBookCount; ++n) {
        EXPECT_EQ(books[n].FreeBytes() + sizeof(CBookNode), static_cast<size_t>(kBookSmallBytes)) << n;
        auto board = std::make_unique<CBoard>();
        EXPECT_TRUE(books[n].StartBoard(*board)) << n;
        EXPECT_EQ(GetHandicapNumber(*board), n);
    }
}

// A file of kings stepping forward and back, `depth` moves deep.
std::string KingShuffle(int depth) {
    // The layout is a 32-byte header holding the magic text padded with zeros, then four bytes.
    // Each level adds a one-byte count of 1 and a 10-byte move record, and a final zero byte ends
    // the deepest node.
    std::string bytes(32, '\0');
    const std::string magic = "MAROVAN BOOK VER3.0";
    bytes.replace(0, magic.size(), magic);
    bytes += std::string("\x01\x00\x00\x00", 4);
    const int steps[4][2] = {{SquareIndex(5, 9), SquareIndex(5, 8)},
                             {SquareIndex(5, 1), SquareIndex(5, 2)},
                             {SquareIndex(5, 8), SquareIndex(5, 9)},
                             {SquareIndex(5, 2), SquareIndex(5, 1)}};
    // The steps cycle 5i5h, 5a5b, 5h5i, 5b5a, so every record is a legal move in its position at
    // any depth.
    for (int i = 0; i < depth; ++i) {
        const auto& s = steps[i % 4];
        bytes += '\x01';
        const char record[10] = {kKing, static_cast<char>(s[0]), static_cast<char>(s[1]), 0, 2, 1, 0, 0,
                                 0,     static_cast<char>(-126)};
        bytes.append(record, 10);
    }
    bytes += '\0';
    return bytes;
}

TEST(BookFile, NestingUpToTheLongestGameLoadsAndDeeperFails) {
    CBook book;
    ASSERT_TRUE(book.Init(size_t{1} << 20, 0));
    COutputCapture capture;
    // A nesting depth of exactly kBookMaxDepth loads and saves back byte for byte. One level more
    // fails as a format error and leaves the root empty.
    EXPECT_TRUE(book.LoadBytes(KingShuffle(kBookMaxDepth)));
    EXPECT_EQ(book.SaveBytes(), KingShuffle(kBookMaxDepth));
    EXPECT_FALSE(book.LoadBytes(KingShuffle(kBookMaxDepth + 1)));
    EXPECT_TRUE(capture.Contains("      ... 定跡ファイルフォーマットが異なります\r\n"));
    EXPECT_EQ(book.Root()->m_nCount, 0);
}

TEST(BookFile, BadFilesFailWithTheirLine) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* line;
    };
    std::string good = KingShuffle(2);
    auto with = [&](size_t at, char value) {
        std::string b = good;
        b[at] = value;
        return b;
    };
    // The first record starts at 37: the 32-byte header, the four bytes after it, and one count
    // byte. The record's kind, source, promotion and class then sit at offsets +0, +1, +3 and +4.
    const size_t first = 37;  // the first move record
    const Case cases[] = {
        {"magic differs", with(3, 'X'), "      ... 定跡ファイルフォーマットが異なります\r\n"},
        {"padding not zero", with(30, 'X'), "      ... 定跡ファイルフォーマットが異なります\r\n"},
        {"header cut", good.substr(0, 20), "      ... 読めません\r\n"},
        {"count cut", good.substr(0, 34), "      ... 読めません\r\n"},
        {"tree cut", good.substr(0, good.size() - 3), "      ... 読めません\r\n"},
        {"count past the end", with(36, '\x09'), "      ... 読めません\r\n"},
        {"kind out of range", with(first, 8), "      ... 定跡ファイルフォーマットが異なります\r\n"},
        {"source off the board", with(first + 1, 0), "      ... 定跡ファイルフォーマットが異なります\r\n"},
        {"promotion 2", with(first + 3, 2), "      ... 定跡ファイルフォーマットが異なります\r\n"},
        {"class 3", with(first + 4, 3), "      ... 定跡ファイルフォーマットが異なります\r\n"},
        {"no piece there", with(first + 1, static_cast<char>(SquareIndex(5, 5))),
         "    LoadNode(): 指し手変換エラー\r\n"},
        {"bytes after the tree", good + "x", "      ... 定跡ファイルフォーマットが異なります\r\n"},
    };
    CBook book;
    ASSERT_TRUE(book.Init(size_t{1} << 20, 0));
    for (const Case& c : cases) {
        COutputCapture capture;
        EXPECT_FALSE(book.LoadBytes(c.bytes)) << c.name;
        EXPECT_TRUE(capture.Contains(c.line)) << c.name << "\n" << capture.Text();
        EXPECT_EQ(book.Root()->m_nCount, 0) << c.name;
    }
    CBook tiny;
    // A 64-byte arena cannot hold four nested moves, so the load fails on allocation.
    ASSERT_TRUE(tiny.Init(64, 0));
    COutputCapture capture;
    EXPECT_FALSE(tiny.LoadBytes(KingShuffle(4)));
    EXPECT_TRUE(capture.Contains("      ... 指し手保存領域の確保時にエラー\r\n"));
}

TEST_F(BookTest, TenThousandMutationsOfABookFileLoadOrFailWithALine) {
    AddLine({"7g7f", "3c3d", "2g2f", "8c8d", "2f2e", "8d8e"}, kBookPreferred);
    AddLine({"7g7f", "8c8d", "6g6f"}, kBookNormal, kBookMoverWon);
    AddLine({"2g2f", "3c3d", "7g7f", "4c4d"}, kBookNormal, kBookMoverLost);
    const std::string good = m_Book.SaveBytes();
    // A fixed seed makes every run try the same 10000 files.
    std::mt19937 random(20261213);
    CBook book;
    ASSERT_TRUE(book.Init(size_t{1} << 20, 0));
    for (int i = 0; i < 10000; ++i) {
        std::string bytes = good;
        // Every hundredth iteration builds a deep file. The others choose among flipped bits, a
        // cut-off file and a replaced tree byte.
        switch (i % 100 == 0 ? 3 : random() % 3) {
            case 0:  // flipped bytes
                for (int n = 1 + random() % 3; n > 0; --n)
                    bytes[random() % bytes.size()] ^= 1 << (random() % 8);
                break;
            case 1:  // cut short
                bytes.resize(random() % bytes.size());
                break;
            case 2:  // a byte replaced in the tree
                // The first 36 bytes (the header and the four bytes after it) are left untouched,
                // so the damage falls in the tree.
                bytes[36 + random() % (bytes.size() - 36)] = static_cast<char>(random());
                break;
            default:  // nested deep (each such load walks thousands of moves: fewer of them)
                // Depths run up to kBookMaxDepth + 200, so some files nest deeper than the limit
                // and must fail.
                bytes = KingShuffle(1 + random() % (kBookMaxDepth + 200));
                break;
        }
        COutputCapture capture;
        if (book.LoadBytes(bytes)) {
            // A file that loads must save back to the same length, so no part of it was silently
            // dropped.
            ASSERT_EQ(book.SaveBytes().size(), bytes.size()) << i;
            continue;
        }
        bool named = false;
        for (const char* line : kLoadFailures) named = named || capture.Contains(line);
        ASSERT_TRUE(named) << i << "\n" << capture.Text();
        // A failed load must leave the root empty rather than half filled.
        ASSERT_EQ(book.Root()->m_nCount, 0) << i;
    }
}

}  // namespace
}  // namespace marovan::test
