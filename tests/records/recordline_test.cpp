/*
 * Tests CRLF-, LF- and CR-ended lines for CRecordLineReader, which gives back only non-blank lines
 * not starting with #. Lines are limited to 9999 bytes counted as in CP932. A too-long line ends
 * reading and prints a warning. PeekLine looks at the next line without consuming it, and
 * LineNumber counts every line of the text, skipped ones included.
 */
#include "records/recordline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/infowindow.h"

namespace marovan {
namespace {

// Reads until ReadLine fails; TooLong afterwards tells whether the reading stopped at an over-long
// line.
std::vector<std::string> Lines(std::string_view text, bool* tooLong = nullptr) {
    CRecordLineReader reader(text);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.ReadLine(line)) lines.emplace_back(line);
    if (tooLong) *tooLong = reader.TooLong();
    return lines;
}

TEST(RecordLineReader, SkipsBlankAndHashLinesWhateverTheLineEnds) {
    EXPECT_EQ(Lines("a\r\n\r\n#x\nb\r\rc\n\n"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Lines("last without end"), (std::vector<std::string>{"last without end"}));
    EXPECT_TRUE(Lines("\r\n\n#only\n").empty());
}

TEST(RecordLineReader, LongestLineIs9999Cp932Bytes) {
    COutputCapture capture;
    bool tooLong = false;
    EXPECT_EQ(Lines(std::string(9999, 'a') + "\nb", &tooLong).size(), 2u);
    EXPECT_FALSE(tooLong);
    // Kanji count two bytes each, as in the file.
    std::string kanji;
    for (int i = 0; i < 5000; ++i) kanji += "歩";
    // 5000 kanji are 10000 CP932 bytes, one over the limit, so reading stops there and "b" is
    // never returned.
    EXPECT_EQ(Lines("a\n" + kanji + "\nb", &tooLong), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(tooLong);
    EXPECT_TRUE(capture.Contains("長すぎる行が存在する\r\n"));
    // Dropping 3 UTF-8 bytes removes one kanji: 4999 × 2 = 9998 bytes plus "a" is exactly 9999,
    // the longest allowed.
    kanji.resize(kanji.size() - 3);
    EXPECT_EQ(Lines(kanji + "a", &tooLong).size(), 1u);
    EXPECT_FALSE(tooLong);
    EXPECT_TRUE(Lines(std::string(10000, 'a'), &tooLong).empty());
    EXPECT_TRUE(tooLong);
}

TEST(RecordLineReader, PeekDoesNotMoveOnAndLineNumbersCountTheText) {
    CRecordLineReader reader("one\r\n\r\n#c\r\ntwo\nthree");
    std::string_view line;
    ASSERT_TRUE(reader.ReadLine(line));
    ASSERT_TRUE(reader.PeekLine(line));
    EXPECT_EQ(line, "two");
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "two");
    // "two" is the fourth line of the text, because the blank and # lines that were skipped still
    // count.
    EXPECT_EQ(reader.LineNumber(), 4);
}

}  // namespace
}  // namespace marovan
