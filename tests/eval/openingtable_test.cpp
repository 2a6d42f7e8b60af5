/*
 * Checks the opening table: an array of cells keyed by a king-area formation key and a side, each
 * cell holding a black weight and a white weight. Most tests build a table file in memory with
 * FileBytes, load it with LoadBytes, and then read cells back through Find, Cell, Used and Total.
 * Init must run before any of this, which NewTable does. Probing starts at the home cell, key %
 * kCells, and wraps past the last cell, so tests choose keys by their home cell. Other tests cover
 * saving and loading through a temporary folder, the save threshold, the 90 % fill limit, weight
 * updates from game results, and the key itself.
 */
#include "eval/openingtable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/hashkeys.h"
#include "platform/infowindow.h"
#include "support/board_fixture.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

// One record as the file stores it. A valid file has side 0 or 1; the tests also write other
// values to see them skipped.
struct Record {
    uint64_t key;
    int black, white, side;
};

// The bytes of a table file holding the records in the order given.
std::string FileBytes(const std::vector<Record>& records) {
    // The header is zero-filled apart from the magic string at its start. Each record then follows
    // as 8 key bytes, black and white at two bytes each, and one side byte, all low byte first: 13
    // bytes per record.
    std::string bytes(COpeningTable::kHeaderSize, '\0');
    std::memcpy(bytes.data(), COpeningTable::kMagic, std::strlen(COpeningTable::kMagic));
    for (const Record& r : records) {
        // Low byte first: key 0x0102 becomes the bytes 02 01 00 00 00 00 00 00.
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(r.key >> (8 * i)));
        bytes.push_back(static_cast<char>(r.black & 0xff));
        bytes.push_back(static_cast<char>(r.black >> 8));
        bytes.push_back(static_cast<char>(r.white & 0xff));
        bytes.push_back(static_cast<char>(r.white >> 8));
        // Only the low byte of side is written, so 255 arrives intact and can be tested as a bad
        // side.
        bytes.push_back(static_cast<char>(r.side));
    }
    return bytes;
}

std::unique_ptr<COpeningTable> NewTable() {
    auto t = std::make_unique<COpeningTable>();
    // The table needs Init before loading, finding or adding; ClearBeforeInitSaysSo shows what
    // happens when it is skipped.
    EXPECT_TRUE(t->Init());
    return t;
}

// Records enough to bring the table to 90 %, with keys that each have a home cell of their own, and
// a key whose home cell they leave empty.
std::vector<Record> NinetyPercent(uint64_t& freeKey) {
    std::vector<Record> records;
    std::vector<bool> taken(COpeningTable::kCells);
    // The loop stops at the first i with i * 10 >= kCells * 9. With 1000 cells, for example, i
    // runs from 0 to 899 and gives 900 records. Every record weighs 9 + 9.
    for (int i = 0; i * 10 < COpeningTable::kCells * 9; ++i) {
        const uint64_t key = uint64_t(i) * 7 + 1;  // 7 is odd: distinct homes
        taken[key % COpeningTable::kCells] = true;
        records.push_back({key, 9, 9, 0});
    }
    // freeKey is the lowest untaken index. It is below kCells, so it is its own home cell and that
    // cell stays empty.
    freeKey = 0;
    while (taken[freeKey]) ++freeKey;
    return records;
}

// The king-area key of `side` written square by square: every occupied square whose file is within
// two of the king's and whose rank is one behind to two in front of it, seen from `side`.
uint64_t SquareBySquareKey(const CBoard& b, int side) {
    // The loop below keeps a box 5 files wide and 4 ranks deep around this square, clipped at the
    // board edge.
    const CKoma* king = b.King(side);
    const int kx = SquareX(king->m_nPos), ky = SquareY(king->m_nPos);
    uint64_t key = 0;
    for (int x = 1; x <= 9; ++x) {
        for (int y = 1; y <= 9; ++y) {
            // For side 0 a smaller rank counts as ahead, for side 1 a larger one. Example: a
            // side-0 king on rank 8 takes ranks 6 to 9, and a side-1 king on rank 2 takes ranks 1
            // to 4.
            const int ahead = side == 0 ? ky - y : y - ky;
            if (std::abs(x - kx) > 2 || ahead < -1 || ahead > 2) continue;
            const int sq = SquareIndex(x, y);
            // The king's own square passes the filter, with file distance 0 and ahead 0, so its
            // hash is always part of the XOR.
            if (b.m_Board[sq] != kEmpty) key ^= HashKey(b.m_BoardInfo[sq], sq);
        }
    }
    return key;
}

// Kings on corners and edges get a clipped area. KingAreaKeyOwn must match the direct
// recomputation there, and a side with no king must give key 0.
TEST(OpeningTableTest, FormationKeysOfKingsOnEdgesAndCornersAreTheXorOfTheirArea) {
    const char* const positions[] = {
        "+OU99 -OU11 +KY98 +KE89 +GI88 -KY12 -KE21 -GI22 +FU97 -FU13",  // corners, own pieces close
        "+OU11 -OU99 +KI12 +GI21 -KI98 -GI89 +FU14 -FU96",              // the far corners
        "+OU19 -OU91 +KI29 +GI28 -KI81 -GI82 -FU93 +FU17",              // the other two corners
        "+OU51 -OU59 +KI41 -KI69 +FU53 -FU57",                          // each on the other's back rank
        "+OU15 -OU95 +GI16 +KI24 -GI94 -KI86 +TO13 -TO97",              // the side edges
        "+OU59 -OU51 +KI69 +GI48 -KI41 -GI62 +FU57 -FU53",              // start squares
    };
    for (const char* tokens : positions) {
        auto b = std::make_unique<CBoard>();
        ASSERT_TRUE(test::SetupFromTokens(*b, tokens)) << tokens;
        for (int side = 0; side < 2; ++side) {
            const uint64_t key = b->KingAreaKeyOwn(side);
            EXPECT_NE(key, 0u) << tokens;
            EXPECT_EQ(key, SquareBySquareKey(*b, side)) << tokens << " side " << side;
        }
    }
    auto noWhiteKing = std::make_unique<CBoard>();
    ASSERT_TRUE(test::SetupFromTokens(*noWhiteKing, "+OU59 +KI69"));
    EXPECT_EQ(noWhiteKing->KingAreaKeyOwn(1), 0u);
}

TEST(OpeningTableTest, FindProbesOnPastTheLastCellToTheFirst) {
    auto t = NewTable();
    const uint64_t last = COpeningTable::kCells - 1;
    const uint64_t sameHome = last + COpeningTable::kCells;
    // last and sameHome share home cell kCells-1. In load order, the first record takes that cell
    // and sameHome wraps to cell 0. The side-1 record of key last then finds both cells taken and
    // lands in cell 1.
    ASSERT_TRUE(t->LoadBytes(FileBytes({{last, 20, 0, 0}, {sameHome, 0, 20, 0}, {last, 5, 15, 1}})));
    EXPECT_EQ(t->Find(last, 0), &t->Cell(COpeningTable::kCells - 1));
    EXPECT_EQ(t->Find(sameHome, 0), &t->Cell(0));
    EXPECT_EQ(t->Find(last, 1), &t->Cell(1));  // the same key for the other side is another cell
    EXPECT_EQ(t->Cell(1).m_nWhite, 15);
    // A key with the same home but no record walks cells kCells-1, 0 and 1 and stops on empty cell
    // 2. Find returns the empty cell where probing ended, not nullptr.
    EXPECT_TRUE(t->Find(last + 2 * COpeningTable::kCells, 0)->Empty());
    EXPECT_EQ(t->Find(last + 2 * COpeningTable::kCells, 0), &t->Cell(2));
    EXPECT_EQ(t->Used(), 3);
    // 20 + 20 + (5 + 15) = 60.
    EXPECT_EQ(t->Total(), 60);
}

TEST(OpeningTableTest, SaveKeepsOnlyCellsWhoseWeightsAddUpToMoreThanSixteen) {
    struct Case {
        int black, white;
        bool saved;
    };
    // A cell is written only when black + white is above 16. 10+6 and 0+16 both make 16 and are
    // dropped, while 10+7 = 17 is kept. 65535+65535 shows that the sum of two full weights still
    // counts as large.
    const Case cases[] = {{10, 6, false}, {10, 7, true}, {0, 16, false}, {17, 0, true}, {65535, 65535, true}};
    for (const Case& c : cases) {
        auto t = NewTable();
        ASSERT_TRUE(t->LoadBytes(FileBytes({{42, c.black, c.white, 1}})));
        const std::string bytes = t->SaveBytes();
        // Either the header plus one record, or the header alone.
        EXPECT_EQ(bytes.size(), COpeningTable::kHeaderSize + (c.saved ? COpeningTable::kRecordSize : 0))
            << c.black << "+" << c.white;
    }
}

class OpeningTableFileTest : public test::TempFolderTest {};

TEST_F(OpeningTableFileTest, SaveLoadSaveGivesTheSameBytes) {
    auto t = NewTable();
    // Keys that wrap past the last cell, keys that collide, both sides of one key, and a cell that
    // is not saved: the order probing put them in must not show in the file.
    const uint64_t last = COpeningTable::kCells - 1;
    // At load, last takes cell kCells-1 and last+kCells wraps to 0. Key 3 takes cell 3, the side-1
    // record of last goes to 1, and 3+kCells moves on to 4. The {3, 5, 5} cell sums to 10 and is
    // not saved, so after reloading 3+kCells sits in its home cell 3. The two saved files must
    // still be byte for byte the same.
    ASSERT_TRUE(t->LoadBytes(FileBytes({{last, 10, 7, 0},
                                        {last + COpeningTable::kCells, 30, 1, 1},
                                        {3, 5, 5, 0},
                                        {last, 100, 200, 1},
                                        {0x8000000000000000ull, 65535, 17, 0},
                                        {3 + COpeningTable::kCells, 1000, 1000, 0}})));
    const auto first = m_dir / "first.dat", second = m_dir / "second.dat";
    ASSERT_TRUE(t->Save(first));
    auto again = NewTable();
    ASSERT_TRUE(again->Load(first));
    // Six records were loaded and one was not saved.
    EXPECT_EQ(again->Used(), 5);
    ASSERT_TRUE(again->Save(second));
    EXPECT_EQ(test::ReadBytes(first), test::ReadBytes(second));
    // Save writes through a ".tmp" file beside the target, and no such file is left after a
    // success.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "first.dat.tmp"));
}

TEST_F(OpeningTableFileTest, AFailedSaveNamesThePathAndLeavesTheOldFile) {
    const auto path = m_dir / "OpeningDB.dat";
    test::WriteBytes(path, "old table");
    // With a folder at the temporary path the save fails before the target is replaced.
    std::filesystem::create_directory(m_dir / "OpeningDB.dat.tmp");  // the temporary file cannot be made
    auto t = NewTable();
    ASSERT_TRUE(t->LoadBytes(FileBytes({{1, 10, 10, 0}})));
    COutputCapture capture;
    EXPECT_FALSE(t->Save(path));
    // The failure output must name the target path and must not include the success line.
    EXPECT_TRUE(capture.Contains(path.string()));
    EXPECT_FALSE(capture.Contains("セーブしました"));
    EXPECT_EQ(test::ReadBytes(path), "old table");
}

TEST_F(OpeningTableFileTest, LoadRefusesMissingShortAndForeignFiles) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file
        const char* line;
    };
    // Only the first byte of the magic changes; the size is still a valid header plus one record.
    std::string foreign = FileBytes({{1, 10, 10, 0}});
    foreign[0] = 'X';
    const Case cases[] = {
        {"missing.dat", "", "ファイルが開けません"},
        {"short.dat", std::string(COpeningTable::kMagic), "読めません"},
        {"foreign.dat", foreign, "フォーマットが異なります"},
    };
    for (const Case& c : cases) {
        // Empty bytes mean no file is written, which gives the missing-file case.
        if (!c.bytes.empty()) test::WriteBytes(m_dir / c.name, c.bytes);
        auto t = NewTable();
        COutputCapture capture;
        EXPECT_FALSE(t->Load(m_dir / c.name)) << c.name;
        EXPECT_TRUE(capture.Contains(c.line)) << c.name << ": " << capture.Text();
        // A refused file adds no cells.
        EXPECT_EQ(t->Used(), 0) << c.name;
    }
}

TEST(OpeningTableTest, BadSidesAndACutShortLastRecordAreSkippedAndTheRestKept) {
    // Record 2 has side 255 and record 3 has side 2. Both are skipped, while keys 11 and 14 load.
    std::string bytes = FileBytes({{11, 10, 10, 0}, {12, 10, 10, 255}, {13, 10, 10, 2}, {14, 30, 0, 1}});
    // Five trailing bytes, less than one record, are reported with their count and then ignored.
    bytes += std::string("\x01\x02\x03\x04\x05", 5);
    auto t = NewTable();
    COutputCapture capture;
    ASSERT_TRUE(t->LoadBytes(bytes));
    EXPECT_EQ(t->Used(), 2);
    // 20 for key 11 plus 30 for key 14.
    EXPECT_EQ(t->Total(), 50);
    EXPECT_FALSE(t->Find(11, 0)->Empty());
    EXPECT_FALSE(t->Find(14, 1)->Empty());
    EXPECT_TRUE(capture.Contains("2番目のレコードの手番が不正です:255"));
    EXPECT_TRUE(capture.Contains("3番目のレコードの手番が不正です:2"));
    EXPECT_TRUE(capture.Contains("最後のレコードが途中で切れています (5バイト)"));
}

TEST(OpeningTableTest, TheTotalBeyondThirtyTwoBitsIsPrintedInFull) {
    std::vector<Record> records;
    // 40000 cells of 65535 + 65535 = 131070 each make 5242800000 in total. That is above 2^32 =
    // 4294967296, so a 32-bit total would print a wrapped number.
    for (uint64_t key = 1; key <= 40000; ++key) records.push_back({key, 65535, 65535, 0});
    auto t = NewTable();
    COutputCapture capture;
    ASSERT_TRUE(t->LoadBytes(FileBytes(records)));
    EXPECT_EQ(t->Total(), int64_t{40000} * 131070);
    EXPECT_TRUE(capture.Contains("総カウント合計:5242800000 ")) << capture.Text();
    EXPECT_TRUE(capture.Contains("最大:131070 平均:131070"));
}

TEST(OpeningTableTest, AtNinetyPercentNewKeysAreSkippedAndKnownKeysStillUpdated) {
    uint64_t fresh = 0;
    std::vector<Record> records = NinetyPercent(fresh);
    const uint64_t known = records.front().key;
    records.push_back({fresh, 50, 50, 0});
    // Both records come after the 90 % mark. The fresh key would need a new cell, while the known
    // key repeats an existing one.
    records.push_back({known, 40, 2, 0});
    auto t = NewTable();
    ASSERT_TRUE(t->LoadBytes(FileBytes(records)));
    // Only the known key is stored again, and it reuses its cell, so the two added records add no
    // cells.
    EXPECT_EQ(t->Used(), int(records.size()) - 2);
    EXPECT_TRUE(t->Find(fresh, 0)->Empty());
    // The result is 40, not 9 + 40: a repeated key in the file replaces its weights instead of
    // adding to them.
    EXPECT_EQ(t->Find(known, 0)->m_nBlack, 40);

    // The same rule when a game adds its formations: the known one grows, the new one is not added.
    auto b = std::make_unique<CBoard>();
    ASSERT_TRUE(test::SetupFromTokens(*b, "+OU68 -OU42 +KI58 +GI67 -KI52 -GI43"));
    const uint64_t blackKey = b->KingAreaKeyOwn(0), whiteKey = b->KingAreaKeyOwn(1);
    records.pop_back();
    records.pop_back();
    // With the two extra records dropped and the last filler replaced by blackKey at 3/3, the fill
    // stays at 90 % and only the black formation is known.
    records.back() = {blackKey, 3, 3, 0};
    // The second load replaces the first one's cells, as the final Used count shows.
    ASSERT_TRUE(t->LoadBytes(FileBytes(records)));
    ASSERT_TRUE(t->Find(whiteKey, 1)->Empty());
    t->AddFormation(*b, 0, OpeningResult::kBlackWon);
    t->AddFormation(*b, 1, OpeningResult::kBlackWon);
    // A black win adds 2 to black: 3 becomes 5.
    EXPECT_EQ(t->Find(blackKey, 0)->m_nBlack, 5);
    EXPECT_TRUE(t->Find(whiteKey, 1)->Empty());
    // The refused white formation added no cell.
    EXPECT_EQ(t->Used(), int(records.size()));
}

TEST(OpeningTableTest, AGameAddsTwoPointsByItsResultAndWeightsStopAtTheCap) {
    auto b = std::make_unique<CBoard>();
    ASSERT_TRUE(test::SetupFromTokens(*b, "+OU68 -OU42 +KI58 +GI67 -KI52 -GI43"));
    auto t = NewTable();
    t->AddFormation(*b, 0, OpeningResult::kBlackWon);
    t->AddFormation(*b, 0, OpeningResult::kWhiteWon);
    // A black win adds 2 to black and a white win adds 2 to white. No result adds 1 to each, so
    // both end at 3 and the total is 6.
    t->AddFormation(*b, 0, OpeningResult::kNone);
    const COpeningCell* cell = t->Find(b->KingAreaKeyOwn(0), 0);
    EXPECT_EQ(cell->m_nBlack, 3);
    EXPECT_EQ(cell->m_nWhite, 3);
    EXPECT_EQ(t->Used(), 1);
    EXPECT_EQ(t->Total(), 6);

    // This load replaces the table with a single side-1 cell near the 16-bit limit.
    ASSERT_TRUE(t->LoadBytes(FileBytes({{b->KingAreaKeyOwn(1), 65529, 65530, 1}})));
    t->AddFormation(*b, 1, OpeningResult::kBlackWon);
    t->AddFormation(*b, 1, OpeningResult::kBlackWon);
    t->AddFormation(*b, 1, OpeningResult::kNone);
    cell = t->Find(b->KingAreaKeyOwn(1), 1);
    // The plain rule would end at 65534/65531. Instead the expected weights stop at 65531/65530,
    // which is the cap the test is named for.
    EXPECT_EQ(cell->m_nBlack, 65531);
    EXPECT_EQ(cell->m_nWhite, 65530);
}

TEST(OpeningTableTest, ClearBeforeInitSaysSo) {
    COpeningTable t;
    COutputCapture capture;
    t.Clear();
    // Before Init, Clear only prints this line. After that Lookup fails and Find returns nullptr
    // instead of a cell.
    EXPECT_TRUE(capture.Contains("COpeningCell::Clear() 初期化を行う前にクリアしようとした"));
    auto b = std::make_unique<CBoard>();
    ASSERT_TRUE(test::SetupFromTokens(*b, "+OU68 -OU42 +KI58"));
    COpeningLookup out;
    EXPECT_FALSE(t.Lookup(*b, 0, out));
    EXPECT_EQ(t.Find(b->KingAreaKeyOwn(0), 0), nullptr);
}

}  // namespace
}  // namespace marovan
