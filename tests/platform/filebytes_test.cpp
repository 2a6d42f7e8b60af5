#include "platform/filebytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace marovan {
namespace {

namespace fs = std::filesystem;

class FileBytes : public test::TempFolderTest {};

TEST_F(FileBytes, TheLimitHoldsForFilesOfEveryKind) {
    test::WriteBytes(m_dir / "ten", "0123456789");
    fs::create_symlink("/dev/zero", m_dir / "zero");
    fs::create_directories(m_dir / "dir");
    struct Case {
        fs::path path;
        size_t limit;
        bool ok;
        const char* error;  // part of the message
    };
    const Case cases[] = {
        {m_dir / "ten", 10, true, ""},
        {m_dir / "ten", 9, false, "は9バイトを超えるため読み込みません"},
        {"/dev/zero", 1000, false, "は1000バイトを超えるため読み込みません"},
        {"/dev/urandom", 100000, false, "は100000バイトを超えるため読み込みません"},
        {m_dir / "zero", kTextFileLimit, false, "バイトを超えるため読み込みません"},
        {"/dev/null", 10, true, ""},
        {m_dir / "dir", 10, false, "が読めません"},
        {m_dir / "missing", 10, false, "が開けません"},
    };
    for (const Case& c : cases) {
        std::string bytes = "old", error;
        EXPECT_EQ(ReadFileBytes(c.path, c.limit, bytes, &error), c.ok) << c.path;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.path << ": " << error;
        if (c.ok) {
            EXPECT_EQ(bytes, test::ReadBytes(c.path)) << c.path;
        }
    }

    // The head of a file: as much as there is, up to the limit.
    std::string bytes;
    ASSERT_TRUE(ReadFileHead("/dev/zero", 5000, bytes, nullptr));
    EXPECT_EQ(bytes, std::string(5000, '\0'));
    ASSERT_TRUE(ReadFileHead(m_dir / "ten", 4, bytes, nullptr));
    EXPECT_EQ(bytes, "0123");
    ASSERT_TRUE(ReadFileHead(m_dir / "ten", 400, bytes, nullptr));
    EXPECT_EQ(bytes, "0123456789");
}

}  // namespace
}  // namespace marovan
