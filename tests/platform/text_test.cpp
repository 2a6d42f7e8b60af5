/*
 * Tests the CP932 and UTF-8 text layer: conversion in both directions with counts of unmappable
 * characters, byte widths used to pad and truncate columns, encoding detection, and reading and
 * writing text files with error and warning messages that name the file.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/infowindow.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

namespace fs = std::filesystem;

// One UTF-8 string and the exact CP932 bytes it must map to and from.
struct RoundTrip {
    const char* utf8;
    std::string_view cp932;
};

// Characters where a plain Shift_JIS table, or a careless byte scan, goes wrong.
const RoundTrip kRoundTrips[] = {
    {"～", "\x81\x60"},   // full-width tilde, not the wave dash
    {"①", "\x87\x40"},    // NEC special row
    {"Ⅸ", "\x87\x5C"},    // NEC special row, trail byte 0x5C
    {"ソ", "\x83\x5C"},   // trail byte 0x5C is not a backslash
    {"表", "\x95\x5C"},   //
    {"ｱﾝ", "\xB1\xDD"},   // half-width katakana are single bytes
    {"\\~", "\x5C\x7E"},  // ASCII stays ASCII
    {"▲７六歩(77)\r\n", "\x81\xA3\x82\x56\x98\x5A\x95\xE0(77)\r\n"},
};

TEST(Text, Cp932RoundTripsTheTrickyCharacters) {
    for (const RoundTrip& c : kRoundTrips) {
        SCOPED_TRACE(c.utf8);
        // Starts at -1 so the test sees that the conversion really writes the count.
        int missing = -1;
        EXPECT_EQ(Utf8ToCp932(c.utf8, &missing), c.cp932);
        EXPECT_EQ(missing, 0);
        std::string back;
        EXPECT_TRUE(Cp932ToUtf8(c.cp932, back));
        EXPECT_EQ(back, c.utf8);
        EXPECT_TRUE(IsValidCp932(c.cp932));
        // The width of the UTF-8 text must equal the CP932 byte length, which is what column
        // padding relies on.
        EXPECT_EQ(cp932Width(c.utf8), static_cast<int>(c.cp932.size()));
    }
}

TEST(Text, MissingCharactersBecomeFullWidthQuestionMarks) {
    struct Case {
        const char* utf8;
        std::string_view cp932;
        int missing;
    };
    // Each unmappable character becomes the two bytes 81 48 and adds one to the count. Each stray
    // non-UTF-8 byte counts on its own, so FF FE gives 2, and the width counts each replacement as
    // 2.
    const Case cases[] = {
        {"a😀b",
         "a\x81\x48"
         "b",
         1},
        {"𠮷野家", "\x81\x48\x96\xEC\x89\xC6", 1},
        {"x\xF3\xA0\x80\x81y", "x\x81\x48y", 1},  // a tag character the converter would drop silently
        {"\xFF\xFE", "\x81\x48\x81\x48", 2},      // bytes that are not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        int missing = 0;
        EXPECT_EQ(Utf8ToCp932(c.utf8, &missing), c.cp932);
        EXPECT_EQ(missing, c.missing);
        EXPECT_EQ(cp932Width(c.utf8), static_cast<int>(c.cp932.size()));
    }
}

// Encodes a code point by range into 1 to 4 bytes with no validity check; U+3042 gives E3 81 82.
std::string EncodeUtf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// Padding a KIF column by width only works when the width is exactly what gets written.
TEST(Text, WidthIsTheWrittenLengthForEveryBmpCharacter) {
    int mismatches = 0;
    // Surrogates are skipped because they are not characters. The loop counts every mismatch but
    // reports only the first five.
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        const std::string s = EncodeUtf8(c);
        const int written = static_cast<int>(Utf8ToCp932(s).size());
        if (cp932Width(s) != written && ++mismatches <= 5)
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " width " << cp932Width(s)
                          << " written " << written;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Text, UndecodableCp932ReportsTheLineOfTheFirstBadByte) {
    struct Case {
        std::string_view bytes;
        int line;
    };
    const Case cases[] = {
        {"abc\r\n\x80", 2},             // 0x80 is no character
        {"\x82\xA0\r\nx\r\ny\xA0", 3},  // 0xA0 neither
        {"ok\n\x82", 2},                // lead byte cut off at the end
        {"\x82\x0D\n", 1},              // lead byte followed by a line end
        {"\x85\x40", 1},                // an unassigned code
    };
    for (const Case& c : cases) {
        std::string out;
        int line = 0;
        EXPECT_FALSE(Cp932ToUtf8(c.bytes, out, &line));
        EXPECT_EQ(line, c.line);
        EXPECT_FALSE(IsValidCp932(c.bytes));
    }
}

TEST(Text, ValidUtf8IsStrict) {
    EXPECT_TRUE(IsValidUtf8("先手：あなた\r\n"));
    EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80"));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong "/"
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\xE3\x81"));          // cut off
    EXPECT_FALSE(IsValidUtf8("\x83\x5C"));          // CP932 "ソ"
}

TEST(Text, WidthPaddingAndTruncationNeverSplitACharacter) {
    // Full-width characters count 2 and ASCII and half-width katakana count 1: "▲７六歩" is 4×2=8.
    EXPECT_EQ(cp932Width("▲７六歩"), 8);
    EXPECT_EQ(cp932Width("ｿﾌﾄ abc"), 7);
    // "７六歩(77)" has width 10, so two spaces bring it to 12.
    EXPECT_EQ(PadToWidth("７六歩(77)", 12), "７六歩(77)  ");
    EXPECT_EQ(cp932Width(PadToWidth("７六歩(77)", 12)), 12);
    EXPECT_EQ(PadToWidth("▲７六歩", 5), "▲７六歩");  // already wider: unchanged

    // After "▲７", 4 bytes, the next character would need bytes 5 and 6, so it is dropped.
    EXPECT_EQ(TruncateToWidth("▲７六歩", 5), "▲７");  // 5 would split "六"
    EXPECT_EQ(TruncateToWidth("▲７六歩", 6), "▲７六");
    EXPECT_EQ(TruncateToWidth("aｱ表", 2), "aｱ");
    EXPECT_EQ(TruncateToWidth("表", 1), "");
    EXPECT_EQ(TruncateToWidth("abc", 0), "");
    EXPECT_EQ(TruncateToWidth("a😀", 3), "a😀");  // the emoji is written as "？", two bytes
}

TEST(Text, DetectEncoding) {
    const std::string utf8Kif = "開始日時：2024/01/01\r\n手合割：平手\r\n";
    const std::string cp932Kif = Utf8ToCp932(utf8Kif);
    EXPECT_EQ(DetectEncoding(cp932Kif), TextEncoding::Cp932);
    EXPECT_EQ(DetectEncoding(utf8Kif), TextEncoding::Utf8);
    EXPECT_EQ(DetectEncoding("\xEF\xBB\xBF"
                             "abc"),
              TextEncoding::Utf8);
    // ASCII-only text counts as CP932 unless the second argument is true.
    EXPECT_EQ(DetectEncoding("plain ascii"), TextEncoding::Cp932);
    EXPECT_EQ(DetectEncoding("plain ascii", true), TextEncoding::Utf8);
    // "ソ" alone is valid CP932; as UTF-8 it is not.
    EXPECT_EQ(DetectEncoding("\x83\x5C"), TextEncoding::Cp932);
}

class TextFile : public test::TempFolderTest {};

// By default the file is written in CP932. A true fourth argument appends instead of replacing, as
// the read-back of both lines shows.
TEST_F(TextFile, WritesCp932AndReadsItBack) {
    const fs::path p = m_dir / "a.kif";
    const std::string text = "先手：ソフト表①\r\n";
    ASSERT_TRUE(WriteTextFile(p, text));
    EXPECT_EQ(test::ReadBytes(p), Utf8ToCp932(text));
    ASSERT_TRUE(WriteTextFile(p, "～\r\n", false, true));
    std::string back;
    ASSERT_TRUE(ReadTextFile(p, back));
    EXPECT_EQ(back, text + "～\r\n");
}

// A BOM is stripped on reading. The .kifu file comes back the same with the UTF-8 flag or without
// it, and writing with the third argument true stores plain UTF-8 bytes.
TEST_F(TextFile, ReadsUtf8ByBomByNameFlagAndByContent) {
    const std::string text = "手合割：平手\r\n";
    test::WriteBytes(m_dir / "bom.kif", "\xEF\xBB\xBF" + text);
    test::WriteBytes(m_dir / "plain.kifu", text);
    std::string out;
    ASSERT_TRUE(ReadTextFile(m_dir / "bom.kif", out));
    EXPECT_EQ(out, text);
    ASSERT_TRUE(ReadTextFile(m_dir / "plain.kifu", out, nullptr, true));
    EXPECT_EQ(out, text);
    ASSERT_TRUE(ReadTextFile(m_dir / "plain.kifu", out));
    EXPECT_EQ(out, text);
    ASSERT_TRUE(WriteTextFile(m_dir / "w.kifu", text, true));
    EXPECT_EQ(test::ReadBytes(m_dir / "w.kifu"), text);
}

TEST_F(TextFile, BadBytesAndMissingFilesAreErrorsNamingTheFile) {
    test::WriteBytes(m_dir / "bad.kif", "a\r\nb\r\n\x80\r\n");
    std::string out, error;
    EXPECT_FALSE(ReadTextFile(m_dir / "bad.kif", out, &error));
    EXPECT_NE(error.find("bad.kif"), std::string::npos);
    EXPECT_NE(error.find("3行目"), std::string::npos);

    test::WriteBytes(m_dir / "bad.kifu", "ok\n\xE3\x81\n");
    EXPECT_FALSE(ReadTextFile(m_dir / "bad.kifu", out, &error, true));
    EXPECT_NE(error.find("2行目"), std::string::npos);

    EXPECT_FALSE(ReadTextFile(m_dir / "none.kif", out, &error));
    EXPECT_NE(error.find("none.kif"), std::string::npos);
    EXPECT_FALSE(WriteTextFile(m_dir / "no" / "such" / "dir.kif", "x", false, false, &error));
    EXPECT_NE(error.find("dir.kif"), std::string::npos);
}

TEST_F(TextFile, MissingCharactersGiveOneWarningLineNamingTheFile) {
    // The capture at level 1 collects the warning that WriteTextFile issues about unmappable
    // characters.
    COutputCapture capture(1);
    const fs::path p = m_dir / "c.kif";
    ASSERT_TRUE(WriteTextFile(p, "*コメント😀と𠮷\r\n"));
    EXPECT_EQ(test::ReadBytes(p), Utf8ToCp932("*コメント？と？\r\n"));
    const std::vector<OutputRun> runs = capture.Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].colour, colour::kDarkRed);
    EXPECT_NE(runs[0].text.find("c.kif"), std::string::npos);
    // Both missing characters are reported together: one dark red line that names the file and
    // contains the count 2.
    EXPECT_NE(runs[0].text.find("2"), std::string::npos);
    EXPECT_EQ(std::count(runs[0].text.begin(), runs[0].text.end(), '\n'), 1);

    ASSERT_TRUE(WriteTextFile(m_dir / "d.kif", "all here\r\n"));
    EXPECT_EQ(capture.Runs().size(), 1u);  // nothing to warn about
}

}  // namespace
}  // namespace marovan
