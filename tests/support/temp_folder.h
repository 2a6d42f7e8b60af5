#pragma once
// Tests that work on files: a fresh temporary folder for each test, and whole-file reads and writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace marovan::test {

// m_dir is an empty folder of its own during each test (named after the suite and the process) and
// is removed afterwards.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path m_dir;
};

// The bytes of a file; "" when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);
// Writes the bytes as they are, replacing the file.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace marovan::test
