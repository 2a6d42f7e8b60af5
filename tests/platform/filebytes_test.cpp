#include "platform/filebytes.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "platform/text.h"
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

// The files the program writes (records, settings) replace the old file whole or not at all.
TEST_F(FileBytes, AWriteThatFailsMidwayLeavesTheOldFile) {
    const fs::path file = m_dir / "game.kif";
    test::WriteBytes(file, "old record\r\n");
    ::chmod(file.c_str(), 0640);
    // A full disk: the process may not write past 4 KB (the signal would end the test instead).
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool written = WriteTextFile(file, std::string(10000, 'x'), false, false, &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_NE(error.find("に書き込めません"), std::string::npos) << error;
    EXPECT_EQ(test::ReadBytes(file), "old record\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);  // no stray file

    // A write that succeeds keeps the file's mode, and through a link replaces the link's target.
    ASSERT_TRUE(WriteTextFile(file, "new", false, false, &error)) << error;
    EXPECT_EQ(test::ReadBytes(file), "new");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
    fs::create_symlink(file, m_dir / "link.kif");
    ASSERT_TRUE(WriteTextFile(m_dir / "link.kif", "through the link", false, false, &error)) << error;
    EXPECT_TRUE(fs::is_symlink(m_dir / "link.kif"));
    EXPECT_EQ(test::ReadBytes(file), "through the link");
}

}  // namespace
}  // namespace marovan
