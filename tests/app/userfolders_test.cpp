/*
 * Checks how the settings and log folders are picked from a data folder and three XDG-style base
 * folders. With no Marovan.ini in the data folder, both go to a Marovan subfolder of their base,
 * and those subfolders get created. With the file present, both point at the data folder.
 */
#include "app/userfolders.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace marovan::test {
namespace {

class UserFoldersTest : public TempFolderTest {};

// Settings and log live in the user's folders; a Marovan.ini beside the program still wins.
TEST_F(UserFoldersTest, TheConfigurationFolderUnlessTheDataFolderHoldsASettingsFile) {
    const std::filesystem::path data = m_dir / "Data";
    std::filesystem::create_directories(data);
    const CXdgFolders xdg{m_dir / "share", m_dir / "config", m_dir / "state"};
    const CUserFolders fresh = UserFolders(data, xdg);
    EXPECT_EQ(fresh.m_Settings, m_dir / "config" / "Marovan");
    EXPECT_EQ(fresh.m_Log, m_dir / "state" / "Marovan");
    EXPECT_TRUE(std::filesystem::is_directory(fresh.m_Settings));
    EXPECT_TRUE(std::filesystem::is_directory(fresh.m_Log));

    WriteBytes(data / "Marovan.ini", "[SETTING]\r\n");
    const CUserFolders old = UserFolders(data, xdg);
    EXPECT_EQ(old.m_Settings, data);
    EXPECT_EQ(old.m_Log, data);
}

}  // namespace
}  // namespace marovan::test
