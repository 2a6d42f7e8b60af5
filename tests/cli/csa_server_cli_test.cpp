// Two marovan-cli game clients play whole games through a scripted shogi server on 127.0.0.1, in
// standard and extended mode, each ended by one of the server's verdicts.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <thread>

#include "board/sst.h"
#include "cli/csa_server.h"
#include "cli/main_line.h"
#include "platform/mask.h"
#include "records/recordfile.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

class CsaServerCli : public TempFolderTest {};

// A winner of 9 remains when no result line was parsed, which the tests then fail on.
struct Result {
    int winner = 9, plies = 0, code = 0;
};

// Each line is tried in turn, so the last line matching "result" supplies the values. A line that
// does not start with "result" assigns nothing, and a partial match assigns only the leading
// fields.
Result LastResult(const std::string& out) {
    Result r;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        std::sscanf(line.c_str(), "result %d %d %d", &r.winner, &r.plies, &r.code);
    return r;
}

TEST_F(CsaServerCli, ClientsPlayWholeGamesToTheServersVerdict) {
    // After the summary's two moves and 16 relayed ones Black moves and the server judges that move.
    struct Case {
        bool extended;
        const char* verdict;
        int winner;  // 0 Black, 1 White, -1 none
        int code;    // the closing record both sides write
        // The expected counts are 2 moves from the summary plus 16 relayed, or 19 when a
        // repetition verdict also plays the judged move.
        size_t moves;
    } cases[] = {
        {false, "#TIME_UP", 1, kStatusTimeUp, 18},
        {false, "#SENNICHITE", -1, kStatusSennichite, 19},
        {true, "#ILLEGAL_MOVE", 1, kStatusFoulLose, 18},
        {true, "#OUTE_SENNICHITE", 1, kStatusSennichite, 19},
    };
    // The standard file holds "<game name>,<trip>"; the extended file holds a plain password, with
    // the game name passed as an option.
    WriteBytes(m_dir / "standard", "Marovan-600-10,trip\n");
    WriteBytes(m_dir / "extended", "secret-pass\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verdict);
        CScriptedCsaServer::Options options;
        options.m_bExtended = c.extended;
        options.m_Verdict = c.verdict;
        // Each case gets its own server, and its port goes into the --connect option.
        CScriptedCsaServer server(options);
        const std::string common = " --connect 127.0.0.1:" + std::to_string(server.Port()) +
                                   " --password-file '" +
                                   (m_dir / (c.extended ? "extended" : "standard")).string() + "'" +
                                   (c.extended ? " --ext --game-name Marovan-600-10" : "");
        const std::string kif[2] = {(m_dir / "black.kif").string(), (m_dir / "white.kif").string()};
        CliRun runs[2];
        // Black runs on a second thread because the server pairs two logins before anything can go
        // on, so both clients must run at the same time.
        std::thread black([&] {
            runs[0] = RunCli("game --black 1 --white net --user alice" + common + " --kif '" + kif[0] + "'");
        });
        runs[1] = RunCli("game --black net --white 1 --user bob" + common + " --kif '" + kif[1] + "'");
        black.join();
        ASSERT_EQ(server.Finish(), "");
        Result r[2];
        auto rec = [] { return NewGameRecord(); };
        std::unique_ptr<CGameRecord> records[2] = {rec(), rec()};
        for (int s = 0; s < 2; ++s) {
            ASSERT_EQ(runs[s].status, 0) << runs[s].err;
            // Neither client may echo its password or trip on stderr.
            EXPECT_EQ(runs[s].err.find(c.extended ? "secret-pass" : "trip"), std::string::npos);
            r[s] = LastResult(runs[s].out);
            ASSERT_TRUE(ReadRecordFile(kif[s], *records[s])) << kif[s];
        }
        // Both records must hold the same moves, as many as the verdict implies.
        EXPECT_EQ(MainLine(*records[0]), MainLine(*records[1]));
        EXPECT_EQ(MainLine(*records[0]).size(), c.moves);
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(r[s].winner, c.winner) << runs[s].out;
            EXPECT_EQ(r[s].code, c.code) << runs[s].out;
        }
        const auto& received = server.Received();
        for (const std::string& line : received)
            EXPECT_EQ(line.find("LOGIN"), line.rfind("LOGIN", 0) == 0 ? 0u : std::string::npos);
        if (c.extended) {
            // In extended mode, Black's client must have asked for the game with the mark '+'.
            EXPECT_NE(std::find(received.begin(), received.end(), "%%GAME Marovan-600-10 +"), received.end());
        }
    }
}

}  // namespace
}  // namespace marovan::test
