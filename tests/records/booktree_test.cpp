/*
 * Tests reading KIF and KI2 game records into an opening-book tree, running each case once per
 * notation through a parameterised fixture. Each row of the fixture's table holds a reader, the
 * same game in that notation, and the class expected for 2g2f. Two helpers inspect the tree. After
 * replays USI moves from the book's start board, following the child whose move matches. NodeText
 * lists a node's moves as "usi:class", using the board After left at that node. Further tests
 * cover result lines, unreadable moves and a variation that starts past the moves read.
 */
#include "records/booktree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/sfen.h"
#include "platform/infowindow.h"

namespace marovan::test {
namespace {

// A main line, a variation from move 3 and one from move 4 of that variation; the same game in KIF
// and in KI2.
const char* const kKif =
    "手合割：平手\r\n"
    "先手：A\r\n"
    "手数----指手---------消費時間--\r\n"
    "   1 ７六歩(77)   ( 0:01/00:00:01)\r\n"
    "   2 ３四歩(33)   ( 0:01/00:00:01)\r\n"
    "   3 ２六歩(27)   ( 0:01/00:00:02)\r\n"
    "*悪手\r\n"
    "   4 ８四歩(83)   ( 0:01/00:00:02)\r\n"
    "   5 投了\r\n"
    "まで4手で後手の勝ち\r\n"
    "\r\n"
    "変化：3手\r\n"
    "   3 ６六歩(67)   ( 0:01/00:00:02)\r\n"
    "   4 ８四歩(83)   ( 0:01/00:00:02)\r\n"
    "\r\n"
    "変化：4手\r\n"
    "   4 ４四歩(43)   ( 0:01/00:00:02)\r\n";
// Has no "*悪手" mark line, so its 2g2f is expected as kBookPreferred rather than kBookBad.
const char* const kKi2 =
    "手合割：平手\r\n"
    "先手：A\r\n"
    "\r\n"
    "▲７六歩    △３四歩    ▲２六歩    △８四歩    ▲投了\r\n"
    "まで4手で後手の勝ち\r\n"
    "\r\n"
    "変化：3手\r\n"
    "▲６六歩    △８四歩\r\n"
    "\r\n"
    "変化：4手\r\n"
    "△４四歩\r\n";

using Reader = bool (*)(std::string_view, CBook&, CBookTreeRead&);
// One row per notation; each test takes the reader, text and expected class from it through
// GetParam.
struct Format {
    const char* name;
    Reader read;
    const char* text;
    int badClass;  // the class of ２六歩, marked bad in KIF only
};
const Format kFormats[] = {
    {"KIF", &ReadKifIntoBook, kKif, kBookBad},
    {"KI2", &ReadKi2IntoBook, kKi2, kBookPreferred},
};

// The moves of a node as "usi:class" texts, in order.
std::string NodeText(const CBook& book, const CBookNode& node, const CBoard& board) {
    std::string text;
    for (int i = 0; i < node.m_nCount; ++i) {
        CSST m;
        const CBookMove& bm = book.Moves(node)[i];
        // ConvertBookMove needs the board of the node's own position, so callers pass the board
        // After left there; any failure turns the whole text into "bad move".
        if (ConvertBookMove(board, bm, m) != BookConvert::kOk) return "bad move";
        text += GetUsiMove(m) + ":" + std::to_string(bm.m_nClass) + " ";
    }
    return text;
}

// The node after the USI moves, following the tree.
const CBookNode* After(CBook& book, CBoard& board, std::initializer_list<const char*> moves) {
    // Each walk restarts from the book's start position, so one board can be reused between walks.
    book.StartBoard(board);
    const CBookNode* node = book.Root();
    for (const char* text : moves) {
        CSST m;
        if (!ReadUsiMove(board, text, m)) return nullptr;
        const CBookNode* next = nullptr;
        // Only the child whose move matches the text is followed; with no match the walk returns
        // null and the test stops at its ASSERT_NE.
        for (int i = 0; i < node->m_nCount; ++i) {
            if (book.Moves(*node)[i].Same(m)) next = &book.Moves(*node)[i].m_Child;
        }
        if (next == nullptr) return nullptr;
        // The move is applied and committed before the next text is read, since ReadUsiMove reads
        // each move against the current board.
        board.Move(m);
        board.CommitMoves();
        node = next;
    }
    return node;
}

class BookTree : public ::testing::TestWithParam<Format> {
protected:
    // Every test needs a tree initialised with size 1 << 16 before anything is read into it.
    void SetUp() override { ASSERT_TRUE(m_Tree.Init(size_t{1} << 16, 0)); }
    CBook m_Tree;
};

TEST_P(BookTree, VariationsAreRegisteredWhereTheyWerePlayed) {
    const Format& f = GetParam();
    CBookTreeRead read;
    COutputCapture quiet(0);
    ASSERT_TRUE(f.read(f.text, m_Tree, read));
    // Winner 2 comes from the result line "まで4手で後手の勝ち".
    EXPECT_EQ(read.m_nWinner, 2);
    EXPECT_EQ(read.m_nStartIdx, 0);
    auto board = std::make_unique<CBoard>();
    const CBookNode* afterTwo = After(m_Tree, *board, {"7g7f", "3c3d"});
    ASSERT_NE(afterTwo, nullptr);
    // After 7g7f 3c3d the node holds the main line's 2g2f and then the variation's 6g6f, each with
    // its own class.
    EXPECT_EQ(NodeText(m_Tree, *afterTwo, *board), "2g2f:" + std::to_string(f.badClass) + " 6g6f:1 ");
    const CBookNode* variation = After(m_Tree, *board, {"7g7f", "3c3d", "6g6f"});
    ASSERT_NE(variation, nullptr);
    // Under 6g6f sit the first variation's 8c8d and then 4c4d from the variation at move 4, which
    // branches from the 6g6f line.
    EXPECT_EQ(NodeText(m_Tree, *variation, *board), "8c8d:1 4c4d:1 ");
    const CBookNode* main = After(m_Tree, *board, {"7g7f", "3c3d", "2g2f"});
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(NodeText(m_Tree, *main, *board), "8c8d:1 ");
    EXPECT_EQ(m_Tree.Positions(), 7);
}

TEST_P(BookTree, AVariationBeyondTheMovesReadFails) {
    const Format& f = GetParam();
    // A variation at move 9 of a game with only 4 moves must make the whole read fail.
    const std::string text = std::string(f.text) + "\r\n変化：9手\r\n";
    CBookTreeRead read;
    COutputCapture quiet(0);
    EXPECT_FALSE(f.read(text, m_Tree, read));
}

TEST_P(BookTree, AnotherStartRegistersNothing) {
    const Format& f = GetParam();
    std::string text = f.text;
    text.replace(0, std::string("手合割：平手").size(), "手合割：香落ち");
    CBookTreeRead read;
    COutputCapture quiet(0);
    // The moves of the lance handicap are not read: the tree is even-game.
    EXPECT_TRUE(f.read(text, m_Tree, read));
    EXPECT_EQ(read.m_nStartIdx, 1);
    // The root gets no moves: the even-game tree takes nothing from a handicap record, yet the
    // read still succeeds.
    EXPECT_EQ(m_Tree.Root()->m_nCount, 0);
}

INSTANTIATE_TEST_SUITE_P(KifAndKi2, BookTree, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BookTreeKif, ASuspendedResultLineIsNoResultOfTheTree) {
    CBook tree;
    ASSERT_TRUE(tree.Init(size_t{1} << 16, 0));
    CBookTreeRead read;
    COutputCapture capture;
    EXPECT_FALSE(ReadKifIntoBook("手数----指手---------消費時間--\r\n   1 ７六歩(77)\r\nまで1手で中断\r\n",
                                 tree, read));
    // The suspended-game line is reported as a move error and the read fails.
    EXPECT_TRUE(capture.Contains("指し手エラー(KIF)：まで1手で中断"));
}

TEST(BookTreeKi2, AnUnreadableMoveFailsAtOnce) {
    CBook tree;
    ASSERT_TRUE(tree.Init(size_t{1} << 16, 0));
    CBookTreeRead read;
    COutputCapture capture;
    EXPECT_FALSE(ReadKi2IntoBook("▲７六歩    △５五角\r\n▲２六歩\r\n", tree, read));
    EXPECT_TRUE(capture.Contains("指し手エラー(KI2)："));
    // The partial-read notice of the record readers is absent: the book reader gives up at the
    // first unreadable move.
    EXPECT_FALSE(capture.Contains("  ⇒読めたところまではOK\r\n"));
}

TEST(BookTreeResults, ResultLinesNameTheWinner) {
    struct Case {
        const char* last;
        int winner;
    };
    const Case cases[] = {
        {"まで2手で先手の勝ち", 1},
        {"まで2手で後手の勝ち", 2},
        {"まで2手で千日手", 0},
        {"まで2手で入玉宣言勝ち", 2},  // 後手 made the last move, 先手 is to move
    };
    // A fresh tree and capture for each case keep the results from mixing.
    for (const Case& c : cases) {
        CBook tree;
        ASSERT_TRUE(tree.Init(size_t{1} << 16, 0));
        CBookTreeRead read;
        COutputCapture quiet(0);
        // Two moves and then the result line under test.
        const std::string text =
            std::string("手数----指手---------消費時間--\r\n   1 ７六歩(77)\r\n   2 ３四歩(33)\r\n") +
            c.last + "\r\n";
        ASSERT_TRUE(ReadKifIntoBook(text, tree, read)) << c.last;
        EXPECT_EQ(read.m_nWinner, c.winner) << c.last;
    }
}

}  // namespace
}  // namespace marovan::test
