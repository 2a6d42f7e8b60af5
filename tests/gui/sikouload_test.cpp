// The desktop program loads the external thinking library from its own folder only: a library planted
// in the folder it is started from is never loaded, one beside the program is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "gui/childprocess.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

namespace fs = std::filesystem;

class SikouLoadTest : public test::TempFolderTest {
protected:
    void SetUp() override {
        test::TempFolderTest::SetUp();
        m_Previous = fs::current_path();
        setenv("MAROVAN_TEST_SIKOU_MARK", (m_dir / "loaded.txt").c_str(), 1);
        setenv("MAROVAN_DATA", (fs::path(MAROVAN_BINARY_DIR) / "Data").c_str(), 1);
    }
    void TearDown() override {
        fs::current_path(m_Previous);
        unsetenv("MAROVAN_TEST_SIKOU_MARK");
        unsetenv("MAROVAN_DATA");
        test::TempFolderTest::TearDown();
    }
    // Starts `program` from the current folder and lets it draw one screenshot and end.
    void RunOnce(const fs::path& program) {
        ASSERT_EQ(test::RunToEnd({program.string(), "--screenshot", (m_dir / "shot.png").string()}), 0);
    }
    bool Loaded() const { return fs::exists(m_dir / "loaded.txt"); }

    fs::path m_Previous;
};

TEST_F(SikouLoadTest, APlantedLibraryInTheStartFolderIsNotLoaded) {
    const fs::path start = m_dir / "start";
    fs::create_directories(start);
    fs::copy_file(fs::path(MAROVAN_TEST_LIBS) / "full" / "sikou.so", start / "sikou.so");
    fs::current_path(start);
    RunOnce(MAROVAN_PROGRAM);  // its own folder holds no sikou.so
    EXPECT_FALSE(Loaded());
}

TEST_F(SikouLoadTest, TheLibraryBesideTheProgramIsLoaded) {
    const fs::path folder = m_dir / "program";
    fs::create_directories(folder);
    fs::copy_file(MAROVAN_PROGRAM, folder / "marovan");
    fs::copy_file(fs::path(MAROVAN_TEST_LIBS) / "full" / "sikou.so", folder / "sikou.so");
    fs::current_path(m_dir);
    RunOnce(folder / "marovan");
    EXPECT_TRUE(Loaded());
}

}  // namespace
}  // namespace marovan
