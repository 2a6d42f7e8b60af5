/*
 * Tests for record files chosen by extension, for decoding raw record bytes, and for the
 * marovan-cli record and convert commands. WriteRecordFile and ReadRecordFile pick the format and
 * text encoding from the file name. DecodeRecordBytes turns bytes into UTF-8 text, trying a
 * byte-order mark, a declaration, UTF-8, CP932 and then EUC-JP. The command tests write files with
 * the library, run the built binary and check its output, the files it writes and its exit status.
 */
#include "records/recordfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "platform/infowindow.h"
#include "platform/text.h"
#include "record_fixture.h"
#include "records/kif.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

namespace fs = std::filesystem;
using test::MovesText;
using test::ReadBytes;
using test::RecordFromUsi;
using test::WriteBytes;

// Temporary-folder fixture shared by the file tests and, through RecordCli, by the command tests.
class RecordFiles : public test::TempFolderTest {};

TEST_F(RecordFiles, Cp932ByDefaultUtf8ForTheUNames) {
    auto rec = RecordFromUsi({"7g7f", "3c3d"});
    rec->m_SenteName = "羽生①";
    for (const char* name : {"a.kif", "a.KI2", "a.csa", "a.kifu", "a.ki2u"}) {
        SCOPED_TRACE(name);
        const fs::path path = m_dir / name;
        ASSERT_TRUE(WriteRecordFile(path, *rec));
        const std::string bytes = ReadBytes(path);
        // Names ending in "u" (.kifu, .ki2u) must be written as UTF-8; all others, .csa and the
        // upper-case .KI2 included, as CP932.
        const bool utf8 = std::string_view(name).ends_with("u");
        // The name is searched for both as UTF-8 and as CP932, so exactly one of the two forms
        // must appear in the file.
        EXPECT_EQ(bytes.find("羽生①") != std::string::npos, utf8);
        EXPECT_EQ(bytes.find(Utf8ToCp932("羽生①")) != std::string::npos, !utf8);
        EXPECT_NE(bytes.find("\r\n"), std::string::npos);
        auto back = NewGameRecord();
        std::string error;
        ASSERT_TRUE(ReadRecordFile(path, *back, &error)) << error;
        EXPECT_EQ(MovesText(*back), "7g7f 3c3d");
        EXPECT_EQ(back->m_SenteName, "羽生①");
    }
    std::string error;
    auto back = NewGameRecord();
    // A .txt name is refused for writing and reading alike; error is reused, so each find checks
    // only the latest message.
    EXPECT_FALSE(WriteRecordFile(m_dir / "a.txt", *rec, &error));
    EXPECT_FALSE(ReadRecordFile(m_dir / "a.txt", *back, &error));
    EXPECT_NE(error.find("不明な拡張子"), std::string::npos);
    EXPECT_FALSE(ReadRecordFile(m_dir / "missing.kif", *back, &error));
    EXPECT_NE(error.find("が開けません"), std::string::npos);
}

TEST(RecordDecode, TheSignsOfUtf8AndTheFallbacks) {
    // The second member marks a name whose extension asks for UTF-8; here it is off, so the bytes
    // decide.
    const RecordFileKind kif{RecordFormat::Kif, false};
    std::string text;
    // A byte-order mark, a declaration on the first line, or bytes that are only UTF-8.
    ASSERT_TRUE(DecodeRecordBytes("\xEF\xBB\xBF先手：あ\r\n", kif, text, nullptr));
    // The byte-order mark is dropped from the decoded text.
    EXPECT_EQ(text, "先手：あ\r\n");
    ASSERT_TRUE(
        DecodeRecordBytes("'CSA encoding=UTF-8\r\nN+名前\r\n", {RecordFormat::Csa, false}, text, nullptr));
    EXPECT_EQ(text, "'CSA encoding=UTF-8\r\nN+名前\r\n");
    // A declaration that the bytes contradict is only a hint.
    ASSERT_TRUE(DecodeRecordBytes("#KIF version=2.0 encoding=UTF-8\r\n" + Utf8ToCp932("先手：あ\r\n"), kif,
                                  text, nullptr));
    // The body is CP932 and not valid UTF-8, so the UTF-8 declaration is overruled and the
    // declaration line stays in the text.
    EXPECT_EQ(text, "#KIF version=2.0 encoding=UTF-8\r\n先手：あ\r\n");
    ASSERT_TRUE(DecodeRecordBytes(Utf8ToCp932("先手：羽生\r\n"), kif, text, nullptr));
    // With no sign of UTF-8, CP932 is the default.
    EXPECT_EQ(text, "先手：羽生\r\n");
    // EUC-JP, as old server records were written.
    ASSERT_TRUE(DecodeRecordBytes("N-\xBB\xB3\xC5\xC4\xBE\xAD\xB4\xFD\r\n", {RecordFormat::Csa, false}, text,
                                  nullptr));
    // Bytes that fit neither UTF-8 nor CP932 are tried as EUC-JP.
    EXPECT_EQ(text, "N-山田将棋\r\n");
    // Bytes nothing decodes: an error naming the line.
    std::string error;
    EXPECT_FALSE(DecodeRecordBytes("a\r\nb\r\n\x81\xFF\xFF\xFF\r\n", kif, text, &error, "x.kif"));
    // The third line is the one that fails, and the error must name it.
    EXPECT_NE(error.find("3行目"), std::string::npos) << error;
    // When the extension asks for UTF-8, bytes that are not UTF-8 fail instead of falling back.
    EXPECT_FALSE(DecodeRecordBytes("\xFF\xFE", {RecordFormat::Kif, true}, text, &error, "x.kifu"));
}

TEST(RecordDecode, TheEucJpCorpusRecordReads) {
    const fs::path path = test::CorpusDir() / "json-kifu-format_test_files_csa_2005_YAMADA_GPS.csa";
    // The corpus is optional, so the test is skipped instead of failing when the file is absent.
    if (!fs::exists(path)) GTEST_SKIP() << "no corpus";
    COutputCapture capture;
    auto rec = NewGameRecord();
    std::string error;
    ASSERT_TRUE(ReadRecordFile(path, *rec, &error)) << error;
    EXPECT_EQ(rec->m_GoteName, "山田将棋 Version 2.18 (LEVEL5)");
    EXPECT_EQ(rec->m_Moves.Size(), 108);
}

// The two commands, run as a user would.
class RecordCli : public RecordFiles {
protected:
    // The binary comes from the build directory; the command tests assert that it exists instead
    // of skipping.
    static fs::path Binary() { return fs::path(MAROVAN_BINARY_DIR) / "marovan-cli"; }

    // args is one shell command line: paths are quoted with single quotes and input can be
    // redirected with <.
    static int Run(const std::string& args, std::string& out, std::string& err) {
        test::CliRun r = test::RunCli(args);
        out = std::move(r.out);
        err = std::move(r.err);
        return r.status;
    }
};

TEST_F(RecordCli, RecordPrintsMovesResultAndHeaders) {
    ASSERT_TRUE(fs::exists(Binary())) << "build marovan-cli first";
    auto rec = RecordFromUsi({"7g7f", "3c3d", "8h2b+"});
    test::AddEnd(*rec, kStatusResign);
    rec->m_SenteName = "先手名";
    rec->m_Event = "棋戦名";
    ASSERT_TRUE(WriteRecordFile(m_dir / "g.kif", *rec));
    std::string out, err;
    // Prints the moves in USI, then the result, then the headers, the start position in SFEN last.
    ASSERT_EQ(Run("record '" + (m_dir / "g.kif").string() + "'", out, err), 0) << err;
    EXPECT_EQ(out,
              "moves 7g7f 3c3d 8h2b+\n"
              "result 投了\n"
              "棋戦: 棋戦名\n"
              "手合割: 平手\n"
              "先手: 先手名\n"
              "開始局面: lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1\n");
    WriteBytes(m_dir / "bad.kif", "手数----指手--\r\n");
    // A KIF file with only the move-table header reads as a game with no moves: status 0 and a
    // bare "moves" line.
    EXPECT_EQ(Run("record '" + (m_dir / "bad.kif").string() + "'", out, err), 0);
    EXPECT_EQ(out.substr(0, 6), "moves\n");
    WriteBytes(m_dir / "bad.ki2", "▲７七歩\r\n");
    EXPECT_EQ(Run("record '" + (m_dir / "bad.ki2").string() + "'", out, err), 1);
    EXPECT_NE(err.find("読み込みに失敗しました"), std::string::npos);
    EXPECT_EQ(Run("record", out, err), 2);
}

TEST_F(RecordCli, ConvertByNamesAndThroughThePipes) {
    ASSERT_TRUE(fs::exists(Binary())) << "build marovan-cli first";
    auto rec = RecordFromUsi({"7g7f", "3c3d"});
    // Times are indexed by move number, so the first CSA move gets T3 and the second, left at 0,
    // gets T0.
    rec->m_nTimes[1] = 3;
    ASSERT_TRUE(WriteRecordFile(m_dir / "g.kif", *rec));
    std::string out, err;
    ASSERT_EQ(
        Run("convert '" + (m_dir / "g.kif").string() + "' '" + (m_dir / "g.csa").string() + "'", out, err), 0)
        << err;
    EXPECT_NE(ReadBytes(m_dir / "g.csa").find("+7776FU,T3\r\n-3334FU,T0\r\n"), std::string::npos);
    // Standard input to standard output: the formats come from the options.
    ASSERT_EQ(Run("convert - - --from csa --to ki2u < '" + (m_dir / "g.csa").string() + "'", out, err), 0)
        << err;
    EXPECT_NE(out.find("▲７六歩    △３四歩    \r\n"), std::string::npos) << out;
    // Reading standard input without --from is a usage error (2), as is an unknown output
    // extension below.
    EXPECT_EQ(Run("convert - '" + (m_dir / "x.kif").string() + "' < '" + (m_dir / "g.csa").string() + "'",
                  out, err),
              2);
    EXPECT_EQ(
        Run("convert '" + (m_dir / "g.kif").string() + "' '" + (m_dir / "x.txt").string() + "'", out, err),
        2);
    WriteBytes(m_dir / "bad.csa", "PI\n+\n+7775FU\n");
    EXPECT_EQ(
        Run("convert '" + (m_dir / "bad.csa").string() + "' '" + (m_dir / "x.kif").string() + "'", out, err),
        1);
    // A conversion whose input fails to read must leave no output file behind.
    EXPECT_FALSE(fs::exists(m_dir / "x.kif"));
}

}  // namespace
}  // namespace marovan
