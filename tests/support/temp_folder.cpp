#include "support/temp_folder.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

namespace marovan::test {

namespace fs = std::filesystem;

void TempFolderTest::SetUp() {
    std::string suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    for (char& c : suite) {
        if (c == '/') c = '_';  // parameterised suites are named "Prefix/Suite"
    }
    m_dir = fs::temp_directory_path() / ("marovan_" + suite + "_" + std::to_string(::getpid()));
    // A folder left by a run that crashed must not leak into this one.
    std::error_code ec;
    fs::remove_all(m_dir, ec);
    fs::create_directories(m_dir);
}

void TempFolderTest::TearDown() {
    std::error_code ec;
    fs::remove_all(m_dir, ec);
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace marovan::test
