// The start-up lines: thread counts, the banner and the folder listing.
#include "app/startuplog.h"

#include <gtest/gtest.h>

#include "platform/infowindow.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

TEST(StartupThreads, EffectiveCountFollowsTheSettingWithinProcessorsAndEight) {
    struct Case {
        int processors, setting, effective;
    } cases[] = {
        {4, 16, 4},                                                 // more than the machine has
        {16, 0, 8},                                                 // one a processor, at most eight
        {4, 0, 4},  {4, 2, 2}, {1, 0, 1}, {16, 12, 8}, {4, -3, 4},  // a negative setting is as good as none
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EffectiveThreadCount(c.processors, c.setting), c.effective)
            << c.processors << " " << c.setting;
    }
    EXPECT_EQ(ThreadLine(4, 16, 4), "CPU数:4　指定探索スレッド数：16  実行探索スレッド数：4\r\n");
}

TEST(StartupBanner, NamesVersionMakerBitsDateAndProgramInOrder) {
    const std::string banner = StartBanner("3.6.0", 0, "/opt/marovan/marovan");
    // The maker lines are the about box's: the home page is the project's real address.
    EXPECT_EQ(banner.rfind("Marovan Ver.3.6.0\r\nCopyright (C) 2026 The Marovan developers\r\n"
                           "https://github.com/marovan/marovan\r\n",
                           0),
              0u);
    const size_t bits = banner.find("--- 64bit版 ---\r\n");
    const size_t date = banner.find("起動日時 : ");
    const size_t program = banner.find("実行ファイル名 [/opt/marovan/marovan]\r\n");
    ASSERT_NE(bits, std::string::npos);
    EXPECT_NE(banner.find("\r\n\r\n--- 64bit版"), std::string::npos);  // a blank line after the maker lines
    EXPECT_LT(bits, date);
    EXPECT_LT(date, program);
}

class StartupFolderTest : public test::TempFolderTest {};

TEST_F(StartupFolderTest, ListingPadsNamesByCodePageWidthAndMarksFolders) {
    test::WriteBytes(m_dir / "board.jpg", "12345");
    test::WriteBytes(m_dir / "駒_１文字.png", "123");
    std::filesystem::create_directory(m_dir / "KIF");
    COutputCapture capture;
    ASSERT_TRUE(ListFolder(m_dir));
    const std::string text = capture.Text();
    EXPECT_NE(text.find("■ディレクトリのチェック [" + (m_dir / "*").string() + "]\r\n"), std::string::npos);
    EXPECT_NE(text.find("* KIF                      0\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  board.jpg                5\r\n"), std::string::npos) << text;
    // Four double-width characters and five single ones: 13 columns, so 11 blanks make 24.
    EXPECT_NE(text.find("  駒_１文字.png" + std::string(11, ' ') + " 3\r\n"), std::string::npos) << text;
}

TEST_F(StartupFolderTest, AFolderThatCannotBeListedIsReportedInDarkRed) {
    COutputCapture capture;
    EXPECT_FALSE(ListFolder(m_dir / "missing"));
    const auto runs = capture.Runs();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back().text, "ディレクトリが開けません [" + (m_dir / "missing" / "*").string() + "]\r\n");
    EXPECT_EQ(runs.back().colour, colour::kDarkRed);
}

}  // namespace
}  // namespace marovan
