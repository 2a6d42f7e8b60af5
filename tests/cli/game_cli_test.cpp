// marovan-cli game end to end: a game between two levels, saved, read back by marovan-cli record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "records/recordfile.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

class GameCli : public TempFolderTest {};

// Returns the last non-empty line; empty output gives "".
std::string LastLine(const std::string& out) {
    std::string line, last;
    std::istringstream in(out);
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

TEST_F(GameCli, AGameEndsWithItsResultAndTheRecordReadsBack) {
    const std::string kif = (m_dir / "g.kif").string();
    // A game between levels 1 and 3, saved as KIF in the temporary folder.
    const CliRun game = RunCli("game --black 1 --white 3 --kif '" + kif + "'");
    ASSERT_EQ(game.status, 0) << game.err;
    int winner = 9, plies = 0, code = 0;
    // All three fields of the last line must parse; winner starts at 9 so that a missing value
    // could not pass the range check.
    ASSERT_EQ(std::sscanf(LastLine(game.out).c_str(), "result %d %d %d", &winner, &plies, &code), 3)
        << game.out;
    EXPECT_TRUE(winner >= -1 && winner <= 1);
    EXPECT_GE(code, 2);

    const CliRun record = RunCli("record '" + kif + "'");
    ASSERT_EQ(record.status, 0) << record.err;
    // The first line of the record output is taken as the move list, with one space counted per
    // ply.
    const std::string moves = record.out.substr(0, record.out.find('\n'));
    EXPECT_EQ(std::count(moves.begin(), moves.end(), ' '), plies) << moves;
    auto rec = NewGameRecord();
    ASSERT_TRUE(ReadRecordFile(kif, *rec));
    // Read back directly, the record must give the same ply count and a closing record with the
    // status code the game printed.
    EXPECT_EQ(rec->PlayedMoveCount(), plies);
    ASSERT_NE(rec->EndRecord(), nullptr);
    EXPECT_EQ(rec->EndRecord()->m_nStatus, code);
}

TEST(GameCliUsage, LevelsTheDialogDoesNotOfferAreRefused) {
    // Each set is refused with the usage status 2: level 34, no --white, a level that is not a
    // number, and --moves given to game.
    for (const char* args : {"game --black 34 --white 3", "game --black 1", "game --black 1 --white x",
                             "game --black 1 --white 3 --moves 7g7f"}) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2) << args;
    }
}

}  // namespace
}  // namespace marovan::test
