/*
 * Checks that MaskPassword, applied to a line before it is shown, hides the password of a LOGIN
 * command behind five asterisks.
 */
#include "platform/mask.h"

#include <gtest/gtest.h>

namespace marovan {
namespace {

TEST(MaskPassword, HidesTheLoginPasswordAndNothingElse) {
    struct Case {
        const char* line;
        const char* shown;
    };
    // Blanks and line ends are kept. The last token "x1" survives only after a password, and lines
    // that do not start with LOGIN as a command stay unchanged.
    const Case cases[] = {
        {"LOGIN Marovan secret\n", "LOGIN Marovan *****\n"},
        {"LOGIN Marovan secret x1\r\n", "LOGIN Marovan ***** x1\r\n"},
        {"  LOGIN  Marovan\tsecret", "  LOGIN  Marovan\t*****"},
        {"LOGIN Marovan pass word x1\n", "LOGIN Marovan ***** x1\n"},  // no half of it leaks
        {"LOGIN Marovan x1", "LOGIN Marovan *****"},                   // the password may be "x1"
        {"LOGIN Marovan\n", "LOGIN Marovan\n"},
        {"LOGIN:Marovan OK\n", "LOGIN:Marovan OK\n"},
        {"LOGOUT\n", "LOGOUT\n"},
        {"%%CHAT LOGIN a b\n", "%%CHAT LOGIN a b\n"},
        {"+7776FU\n", "+7776FU\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(MaskPassword(c.line), c.shown);
    }
}

}  // namespace
}  // namespace marovan
