/*
 * Checks the three outcomes of ReadUsiLine: a whole line, a line over the limit that is dropped in
 * full, and the end of input.
 */
#include "usi/usiinput.h"

#include <gtest/gtest.h>

#include <sstream>

namespace marovan {
namespace {

TEST(UsiInput, ALineLongerThanTheLimitIsDroppedAndTheNextReadsWhole) {
    std::istringstream in("usi\n" + std::string(100, 'x') + "\nisready\r\n" + std::string(100, 'y'));
    std::string line;
    // With a limit of 20, the carriage return stays in the line, and a last over-long line with no
    // newline still gives kTooLong before kEnd.
    const struct {
        UsiLineRead read;
        const char* line;
    } expected[] = {{UsiLineRead::kLine, "usi"},
                    {UsiLineRead::kTooLong, ""},
                    {UsiLineRead::kLine, "isready\r"},
                    {UsiLineRead::kTooLong, ""},
                    {UsiLineRead::kEnd, ""}};
    for (const auto& e : expected) {
        EXPECT_EQ(ReadUsiLine(in, line, 20), e.read);
        EXPECT_EQ(line, e.line);
    }
}

TEST(UsiInput, AFullRecordOfMovesFitsTheLimit) {
    std::string position =
        "position sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1 moves";
    // Six characters a move, 3000 times, make over 18,000 characters, and all of them must fit the
    // default limit.
    for (int i = 0; i < 3000; ++i) position += " 2h3h+";
    std::istringstream in(position + "\n");
    std::string line;
    EXPECT_EQ(ReadUsiLine(in, line), UsiLineRead::kLine);
    EXPECT_EQ(line, position);
}

}  // namespace
}  // namespace marovan
