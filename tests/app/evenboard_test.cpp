// The start positions from the even-game book: which book positions are taken, once each, and the
// shuffle that the same seed repeats.
#include "app/evenboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <tuple>

#include "board/handicap.h"
#include "board/sfen.h"
#include "platform/datafolder.h"
#include "search/book.h"
#include "search/search.h"
#include "search/searchbooks.h"

namespace marovan::test {
namespace {

// Registers a line of USI moves from the start position; the move at `badAt` is marked bad.
void RegisterLine(CBook& book, const std::string& line, int badAt = -1) {
    auto board = std::make_unique<CBoard>();
    ASSERT_TRUE(SetHandicap(*board, 0));
    std::istringstream words(line);
    std::string usi;
    for (int ply = 0; words >> usi; ++ply) {
        CSST m;
        ASSERT_TRUE(ReadUsiMove(*board, usi, m)) << usi;
        m.m_nScore = ply == badAt ? kBookBad : kBookNormal;  // the class a registered move gets
        ASSERT_TRUE(book.Register(*board, m, 0));
        board->Move(m);
        board->CommitMoves();
    }
}

TEST(EvenBoard, TakesBlackToMoveAfterElevenUsableMovesOnceEach) {
    CBook book;
    ASSERT_TRUE(book.Init(1 << 20, 0));
    // The same position after twelve moves, reached through different positions on the way.
    const std::string a = "7g7f 3c3d 2g2f 8c8d 2f2e 8d8e 6i7h 4a3b 9g9f 9c9d 1g1f 1c1d";
    const std::string transposed = "7g7f 3c3d 2g2f 8c8d 2f2e 8d8e 6i7h 4a3b 1g1f 1c1d 9g9f 9c9d";
    RegisterLine(book, a);
    RegisterLine(book, transposed);
    RegisterLine(book, "7g7f 3c3d 6g6f 8c8d 2h6h 8d8e 8h7g 7a6b 5i4h 5a4b 4h3h 4b3b", 2);  // bad on the way
    RegisterLine(book, "5g5f 5c5d 2g2f 8c8d 2f2e 8d8e 6i7h 4a3b 2e2d 2c2d");               // too short
    RegisterLine(book,
                 "5g5f 5c5d 2g2f 8c8d 2f2e 8d8e 6i7h 4a3b 2e2d 2c2d 2h2d P*2c 2d2h");  // 後手 moved last

    CEvenBoard even;
    std::vector<std::string> counts;
    EXPECT_EQ(even.Collect(book, [&](const std::string& c) { counts.push_back(c); }), 2);
    EXPECT_EQ(counts, (std::vector<std::string>{"1/10000", "2/10000"}));
    EXPECT_NE(even.Text().find("既に同じものが登録されていた...\r\n"), std::string::npos);
    std::set<std::string> lines;
    std::istringstream openings(even.OpeningsText());
    for (std::string line; std::getline(openings, line);)
        if (!line.starts_with("#")) lines.insert(line);
    // The first line of the walk is kept; the 13-move line stops at its 12th move.
    EXPECT_EQ(lines,
              (std::set<std::string>{a, "5g5f 5c5d 2g2f 8c8d 2f2e 8d8e 6i7h 4a3b 2e2d 2c2d 2h2d P*2c"}));
    for (const CEvenBoardPosition& p : even.Positions()) {
        EXPECT_EQ(p.m_nSide, 0);
        EXPECT_EQ(p.m_nTesuu, 12);
    }
}

TEST(EvenBoard, TheShippedBookGivesDistinctPositionsInAnOrderTheSeedRepeats) {
    auto search = std::make_unique<CSearch>(nullptr);
    ASSERT_TRUE(InitBooks(search->m_Books, kDefaultBookMB));
    LoadBooks(search->m_Books, DataFolder());  // only book 00 ships
    ASSERT_GT(search->m_Books[0].Positions(), 0);
    const auto build = [&search](uint32_t seed) {
        search->SeedRandom(seed);
        CEvenBoard even;
        even.Collect(search->m_Books[0]);
        even.Shuffle([&search] { return search->NextRandom(); });
        return even;
    };
    const CEvenBoard first = build(5);
    ASSERT_GT(first.Positions().size(), 1u);
    std::set<std::tuple<int, uint64_t, uint32_t>> seen;
    for (const CEvenBoardPosition& p : first.Positions()) {
        EXPECT_TRUE(seen.insert({p.m_nSide, p.m_nHash, p.m_nMochigomaPack}).second);
        EXPECT_EQ(p.m_nSide, 0);
        EXPECT_GE(p.m_nTesuu, CEvenBoard::kMinMoves);
        EXPECT_EQ(static_cast<int>(p.m_Moves.size()), p.m_nTesuu);
    }
    EXPECT_EQ(build(5).FileText(), first.FileText());
    EXPECT_NE(build(6).FileText(), first.FileText());
    EXPECT_TRUE(first.FileText().starts_with("# 対局用初期盤面リスト\r\n\r\n<BOARD>\r\n後手の持駒："));
    EXPECT_NE(first.FileText().find("</BOARD>\r\n# NO.1 手数:"), std::string::npos);
}

}  // namespace
}  // namespace marovan::test
