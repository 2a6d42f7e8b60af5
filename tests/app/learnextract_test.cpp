#include "app/learnextract.h"

#include <gtest/gtest.h>

#include "board/handicap.h"
#include "platform/infowindow.h"
#include "records/record_fixture.h"
#include "records/recordfile.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

// Eighteen moves without a capture in reach, then the rooks go out and back: the position after
// move 18 comes again after move 22.
#define QUIET_OPENING                                                                                       \
    "2g2f", "8c8d", "2f2e", "8d8e", "6i7h", "4a3b", "3i4h", "6a5b", "5i6h", "7a6b", "9g9f", "1c1d", "1g1f", \
        "9c9d", "4g4f", "5c5d", "6g6f", "3a4b"
#define ROOKS_OUT_AND_BACK "2h2f", "8b8c", "2f2h", "8c8b"

std::vector<int> Plies(const std::vector<CTrainingPosition>& positions) {
    std::vector<int> plies;
    for (const CTrainingPosition& p : positions) plies.push_back(p.m_nPly);
    return plies;
}

TEST(LearnExtractTest, PositionsFromThePlyOnWithoutRepeats) {
    auto rec = test::RecordFromUsi({QUIET_OPENING, ROOKS_OUT_AND_BACK});
    test::AddEnd(*rec, kStatusResign);
    std::unordered_set<std::string> seen;
    const auto positions = ExtractGamePositions(*rec, "g/a.kif", 0.0, kExtractFromPly, seen);
    // 16 .. 22, and 22 repeats 18.
    EXPECT_EQ(Plies(positions), (std::vector<int>{16, 17, 18, 19, 20, 21}));
    EXPECT_EQ(seen.size(), 6u);
    for (const CTrainingPosition& p : positions) {
        EXPECT_EQ(p.m_fResult, 0.0);
        EXPECT_EQ(p.m_Game, "g/a.kif");
        EXPECT_EQ(p.m_Key.size(), 24u);
    }
    // The same game again adds nothing: every position is known.
    EXPECT_TRUE(ExtractGamePositions(*rec, "g/b.kif", 0.0, kExtractFromPly, seen).empty());
}

TEST(LearnExtractTest, MatedPositionsAndWinningCapturesAreLeftOut) {
    // 後手 is mated by the gold.
    auto mated = test::RecordFromUsi({}, "4k4/4G4/4P4/9/9/9/9/9/4K4 w - 1");
    // 先手 can take the pawn on 5f for nothing; after 1g1f it is 後手's turn.
    auto hanging =
        test::RecordFromUsi({"1g1f"}, "lnsgkgsnl/1r5b1/pppp1pppp/9/9/4p4/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
    std::unordered_set<std::string> seen;
    EXPECT_TRUE(ExtractGamePositions(*mated, "m", 1.0, 0, seen).empty());
    const auto positions = ExtractGamePositions(*hanging, "h", 1.0, 0, seen);
    for (const CTrainingPosition& p : positions) EXPECT_NE(p.m_nPly, 0);
}

TEST(LearnExtractTest, TheResultFromBlacksView) {
    struct Case {
        int status;  // closing record, by the side to move after the moves (後手 after an odd count)
        int winner;
        std::optional<double> result;
    };
    const Case cases[] = {
        {kStatusResign, kWinnerNone, 1.0},  // 後手 resigns
        {kStatusTsumi, kWinnerNone, 1.0},
        {kStatusSennichite, kWinnerNone, 0.5},
        {kStatusJishogi, kWinnerNone, 0.5},
        {kStatusSuspend, kWinnerNone, std::nullopt},
        {-1, kWinnerNone, std::nullopt},  // no closing record
        {-1, kWinnerGote, 0.0},           // the header names the winner
    };
    for (const Case& c : cases) {
        auto rec = test::RecordFromUsi({"7g7f"});
        if (c.status >= 0) test::AddEnd(*rec, c.status);
        rec->m_nWinner = c.winner;
        EXPECT_EQ(GameResultForBlack(*rec), c.result) << c.status << " " << c.winner;
    }
}

class LearnExtractFileTest : public test::TempFolderTest {
protected:
    void SetUp() override {
        test::TempFolderTest::SetUp();
        m_games = m_dir / "games";
        std::filesystem::create_directories(m_games);
        auto game = test::RecordFromUsi({QUIET_OPENING, ROOKS_OUT_AND_BACK});
        test::AddEnd(*game, kStatusResign);
        ASSERT_TRUE(WriteRecordFile(m_games / "a.csa", *game));
        auto other = test::RecordFromUsi({QUIET_OPENING, "2h3h", "8b7b"});
        test::AddEnd(*other, kStatusResign);
        ASSERT_TRUE(WriteRecordFile(m_games / "b.KIF", *other));
        auto handicap = NewGameRecord();
        SetHandicap(handicap->m_StartBoard, 1);
        handicap->m_nStartIdx = 1;
        ASSERT_TRUE(WriteRecordFile(m_games / "c.kif", *handicap));
        test::WriteBytes(m_games / "d.kif", "\xff\xfe\xff\r\n");
    }
    std::filesystem::path m_games;
};

TEST_F(LearnExtractFileTest, ASecondRunSkipsTheGamesTheFileHolds) {
    const std::filesystem::path out = m_dir / "positions.tsv";
    COutputCapture capture;
    const CExtractSummary first = ExtractToFile(out, RecordFilesOf({m_games}), kExtractFromPly);
    EXPECT_EQ(first.m_nGames, 2);
    EXPECT_EQ(first.m_nSkipped, 2);  // the handicap game and the unreadable file
    // a: 16..21; b: 16, 17, 18 are a's, 19 and 20 are new.
    EXPECT_EQ(first.m_nPositions, 6 + 2);
    EXPECT_TRUE(capture.Contains("平手の棋譜ではありません")) << capture.Text();

    const CExtractSummary second = ExtractToFile(out, RecordFilesOf({m_games}), kExtractFromPly);
    EXPECT_EQ(second.m_nGames, 0);
    EXPECT_EQ(second.m_nDone, 2);
    EXPECT_EQ(second.m_nPositions, 0);
    EXPECT_EQ(second.m_nTotal, 8);

    CTrainingFileState state = ParseTrainingFile(test::ReadBytes(out));
    ASSERT_EQ(state.m_Positions.size(), 8u);
    EXPECT_EQ(state.m_Positions[0].m_Game, "games/a.csa");
    EXPECT_EQ(state.m_Positions[0].m_fResult, 0.0);  // 先手 resigned after 22 moves
    EXPECT_EQ(state.m_nBadLines, 0);
}

TEST_F(LearnExtractFileTest, AGameCutShortByAStopIsDoneAgain) {
    const std::filesystem::path out = m_dir / "positions.tsv";
    COutputCapture capture;
    ExtractToFile(out, RecordFilesOf({m_games / "a.csa"}), kExtractFromPly);
    const std::string whole = test::ReadBytes(out);
    // The run stopped while writing b: part of its lines, no closing line.
    test::WriteBytes(out, whole + "lnsgkgsnl/9/9/9/9/9/9/9/LNSGKGSNL b - 1\t1\tgames/b.KIF\t16\t0123");
    const CExtractSummary s = ExtractToFile(out, RecordFilesOf({m_games}), kExtractFromPly);
    EXPECT_EQ(s.m_nDone, 1);
    EXPECT_EQ(s.m_nGames, 1);
    const std::string after = test::ReadBytes(out);
    EXPECT_EQ(after.substr(0, whole.size()), whole);
    EXPECT_EQ(ParseTrainingFile(after).m_nBadLines, 0);
    EXPECT_EQ(ParseTrainingFile(after).m_Positions.size(), 8u);
}

TEST(TrainingFileTest, LinesThatAreNoPositionsAreCountedAndLeftOut) {
    const char* lines[] = {
        "only\tthree\tfields\n",
        "s b - 1\t2\tg\t16\t000000000000000000000000\n",  // result 2
        "s b - 1\t1\tg\t-1\t000000000000000000000000\n",  // negative ply
        "s b - 1\t1\tg\t16\t00\n",                        // short key
        "\t1\tg\t16\t000000000000000000000000\n",         // no position
    };
    std::string text;
    for (const char* l : lines) text += l;
    text += "#done\tg\t0\n";
    const CTrainingFileState state = ParseTrainingFile(text);
    EXPECT_EQ(state.m_nBadLines, 5);
    EXPECT_TRUE(state.m_Positions.empty());
    EXPECT_TRUE(state.m_DoneGames.contains("g"));
}

}  // namespace
}  // namespace marovan
