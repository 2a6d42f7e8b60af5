/*
 * Tests opening-table building: AddGameFormations adds a game's formations to a table,
 * AddOpeningCoverage counts how many of a game's positions a table already knows, and
 * BuildOpeningTable reads a record folder and saves the table. Most games are USI moves from
 * RecordFromUsi that end in the shared EXCHANGES tail. They differ only in the opening king moves.
 * Each check starts from a fresh table made by NewTable. CountCells sums the non-empty cells so
 * the tests can compare the side and win tallies with the table's totals.
 */
#include "records/openingbuild.h"

#include <gtest/gtest.h>

#include "eval/openingtable.h"
#include "platform/infowindow.h"
#include "records/record_fixture.h"
#include "records/recordfile.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

// Rooks and a bishop exchanged early: progress passes 29 by the tenth move and stays below 120.
#define EXCHANGES \
    "7g7f", "3c3d", "2g2f", "8c8d", "2f2e", "8d8e", "2e2d", "2c2d", "2h2d", "8e8f", "8g8f", "8b8f"

// Tally of a table's non-empty cells: the count per side index, and the sums of their black and
// white counts.
struct Cells {
    int side[2] = {};
    int black = 0, white = 0;
};
// Walks every cell index from 0 to kCells-1 and skips empty cells; a cell's m_nSide indexes
// side[2], so it must be 0 or 1.
Cells CountCells(const COpeningTable& t) {
    Cells c;
    for (int i = 0; i < COpeningTable::kCells; ++i) {
        const COpeningCell& cell = t.Cell(i);
        if (cell.Empty()) continue;
        ++c.side[cell.m_nSide];
        c.black += cell.m_nBlack;
        c.white += cell.m_nWhite;
    }
    return c;
}

std::unique_ptr<COpeningTable> NewTable() {
    auto t = std::make_unique<COpeningTable>();
    // Init is checked with EXPECT, so a failure is recorded but the test still gets the table
    // back.
    EXPECT_TRUE(t->Init());
    return t;
}

TEST(OpeningBuildTest, OnlyKingsThatLeftTheirStartSquareAddTheirFormations) {
    struct Case {
        const char* name;
        std::unique_ptr<CGameRecord> rec;
        bool black, white;
    };
    Case cases[] = {
        {"both at home", test::RecordFromUsi({EXCHANGES}), false, false},
        {"先手 moved", test::RecordFromUsi({"5i4h", "4a3b", EXCHANGES}), true, false},
        {"後手 moved", test::RecordFromUsi({"4i3h", "5a4b", EXCHANGES}), false, true},
        {"both moved", test::RecordFromUsi({"5i4h", "5a4b", EXCHANGES}), true, true},
        // Progress 145 at the start: the opening is over before the first move.
        {"past the opening",
         test::RecordFromUsi({"2b3c", "4h3h"},
                             "lnsgk1s1l/6gb1/p1pppp+B1p/9/9/2r6/P2PPPP1P/5K3/LNSG1GSNL w N3Pr3p 20"),
         false, false},
    };
    // Each case builds into its own table, so counts never carry over from one case to the next.
    for (Case& c : cases) {
        // Every case is marked a 後手 win, so any added count must land in m_nWhite; the checks
        // below that black is 0 and white equals Total depend on this.
        c.rec->m_nWinner = kWinnerGote;
        auto t = NewTable();
        AddGameFormations(*t, *c.rec);
        const Cells cells = CountCells(*t);
        // side[0] has cells only when 先手's king left 5i ("5i4h"); side[1] has cells only when 後手's
        // king left 5a.
        EXPECT_EQ(cells.side[0] > 0, c.black) << c.name;
        EXPECT_EQ(cells.side[1] > 0, c.white) << c.name;
        EXPECT_EQ(cells.black, 0) << c.name;
        EXPECT_EQ(cells.white, t->Total()) << c.name;
    }
}

// A game the table was built from finds its own formations wherever they were added; a game whose
// kings went elsewhere finds none; positions outside progress 30..89 are not counted.
TEST(OpeningBuildTest, CoverageCountsTheFormationsTheTableKnows) {
    // Both games share the EXCHANGES tail and differ only in the king squares (4h/4b against
    // 6h/6b), so any coverage difference comes from the formations alone.
    auto built = test::RecordFromUsi({"5i4h", "5a4b", EXCHANGES});
    auto other = test::RecordFromUsi({"5i6h", "5a6b", EXCHANGES});
    auto t = NewTable();
    AddGameFormations(*t, *built);

    // Coverage results accumulate across calls; each call here adds one game, so m_nGames is 1.
    COpeningCoverage same, elsewhere;
    AddOpeningCoverage(*t, *built, same);
    AddOpeningCoverage(*t, *other, elsewhere);
    EXPECT_EQ(same.m_nGames, 1);
    ASSERT_GT(same.m_nPositions, 0);
    // m_nFound is indexed by side: every counted position of the built game finds both its
    // formations.
    EXPECT_EQ(same.m_nFound[0], same.m_nPositions);
    EXPECT_EQ(same.m_nFound[1], same.m_nPositions);
    // Which positions are counted depends on progress, not on the table, so both games count the
    // same number.
    EXPECT_EQ(elsewhere.m_nPositions, same.m_nPositions);
    EXPECT_EQ(elsewhere.m_nFound[0], 0);
    EXPECT_EQ(elsewhere.m_nFound[1], 0);
    // Fewer positions than moves, because positions outside the progress window are not counted.
    EXPECT_LT(same.m_nPositions, built->m_Moves.Size());
}

// BOOK2 holds five files: two readable records (a.ki2, b.KIF), a CSA file outside the *.KI?
// pattern, one with the unknown extension .kix, and a .ki2 whose bytes cannot be decoded.
class OpeningBuildFolderTest : public test::TempFolderTest {
protected:
    void SetUp() override {
        test::TempFolderTest::SetUp();
        m_pGame = test::RecordFromUsi({"5i4h", "5a4b", EXCHANGES});
        // The resignation by 先手 makes 後手 the winner, which the "[後手勝ち]" progress line checks.
        test::AddEnd(*m_pGame, kStatusResign);  // 先手 to move resigns
        std::filesystem::create_directory(m_dir / "BOOK2");
        ASSERT_TRUE(WriteRecordFile(m_dir / "BOOK2" / "a.ki2", *m_pGame));
        ASSERT_TRUE(WriteRecordFile(m_dir / "BOOK2" / "b.KIF", *m_pGame));
        ASSERT_TRUE(WriteRecordFile(m_dir / "BOOK2" / "e.csa", *m_pGame));  // not *.KI?
        test::WriteBytes(m_dir / "BOOK2" / "c.kix", "unknown");
        test::WriteBytes(m_dir / "BOOK2" / "d.ki2", "\xff\xfe\xff\r\n");  // no text encoding
    }
    std::unique_ptr<CGameRecord> m_pGame;
};

TEST_F(OpeningBuildFolderTest, BuildsFromEveryReadableKifAndKi2AndSaves) {
    auto expected = NewTable();
    // Added twice, because a.ki2 and b.KIF hold the same game.
    AddGameFormations(*expected, *m_pGame);
    AddGameFormations(*expected, *m_pGame);

    auto t = NewTable();
    const auto path = m_dir / "Data" / "OpeningDB.dat";
    std::filesystem::create_directory(m_dir / "Data");
    COutputCapture capture;
    // The counts below hold only if the default folder for m_dir/"Data" is the sibling BOOK2.
    const COpeningBuildResult r = BuildOpeningTable(*t, DefaultOpeningRecordFolder(m_dir / "Data"), path);
    // Four files are counted (a.ki2, b.KIF, c.kix, d.ki2) but not e.csa; the two failures are the
    // unknown extension and the undecodable d.ki2.
    EXPECT_EQ(r.m_nFiles, 4);
    EXPECT_EQ(r.m_nFailed, 2);
    EXPECT_TRUE(r.m_bSaved);
    EXPECT_EQ(r.m_strMessage, kOpeningBuildDone);
    EXPECT_EQ(t->Used(), expected->Used());
    EXPECT_EQ(t->Total(), expected->Total());
    EXPECT_GT(t->Total(), 0);
    EXPECT_TRUE(capture.Contains("      1/  4 a.ki2 [後手勝ち] \r\n"));
    EXPECT_TRUE(capture.Contains("不明な拡張子:[.kix]"));
    auto loaded = NewTable();
    // Comparing SaveBytes after Load shows the file on disk holds exactly the table in memory.
    EXPECT_TRUE(loaded->Load(path));
    EXPECT_EQ(loaded->SaveBytes(), t->SaveBytes());
}

TEST_F(OpeningBuildFolderTest, AFailedSaveIsReportedWithThePathAndKeepsTheOldFile) {
    const auto path = m_dir / "OpeningDB.dat";
    test::WriteBytes(path, "old table");
    // A directory in the place of the temporary file makes the save fail, so the test can check
    // that the error message carries the path and that the old file is untouched.
    std::filesystem::create_directory(m_dir / "OpeningDB.dat.tmp");
    auto t = NewTable();
    const COpeningBuildResult r = BuildOpeningTable(*t, m_dir / "BOOK2", path);
    EXPECT_FALSE(r.m_bSaved);
    EXPECT_NE(r.m_strMessage, kOpeningBuildDone);
    EXPECT_NE(r.m_strMessage.find(path.string()), std::string::npos) << r.m_strMessage;
    EXPECT_EQ(test::ReadBytes(path), "old table");
}

}  // namespace
}  // namespace marovan
