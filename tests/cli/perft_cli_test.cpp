/*
 * Runs perft through several position options and checks the exit status and the start of standard
 * output. Repeated --moves options are played one after another, a second --sfen is a usage error
 * (status 2), and an unreadable position or an illegal move gives status 1.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/cli_run.h"

namespace marovan {
namespace {

TEST(PerftCli, PositionOptionsFollowTheRulesOfTheOtherCommands) {
    struct Case {
        const char* args;
        int status;
        const char* out;  // the start of standard output
    };
    const Case cases[] = {
        {"perft 2", 0, "perft 2 nodes 900 "},
        {"perft 1 --sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1 --moves 3c3d", 0,
         "perft 1 nodes 30 "},
        {"perft 1 --moves 7g7f --moves 3c3d", 0, "perft 1 nodes 39 "},
        {"perft 1 --sfen '4k4/9/9/9/9/9/9/9/4K4 b - 1' --sfen '4k4/9/9/9/9/9/9/9/4K4 w - 1'", 2, ""},
        {"perft 1 --sfen", 2, ""},
        {"perft 1 --sfen 'not a position'", 1, ""},
        {"perft 1 --moves 7g7f 7g7f", 1, ""},
    };
    for (const Case& c : cases) {
        const test::CliRun r = test::RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        // An empty expected prefix matches any output, so the failing cases check only the status
        // and that standard error has text.
        EXPECT_TRUE(r.out.starts_with(c.out)) << c.args << "\n" << r.out;
        if (c.status != 0) {
            EXPECT_NE(r.err, "") << c.args;
        }
    }
}

}  // namespace
}  // namespace marovan
