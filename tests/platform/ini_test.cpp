#include <gtest/gtest.h>

#include <filesystem>

#include "platform/inifile.h"
#include "platform/text.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public test::TempFolderTest {};

TEST(IniFile, ReadsWithThePrivateProfileRules) {
    CIniFile ini;
    ini.Parse(
        "; settings\n"
        "top=before any section\n"
        "[Setting]\n"
        "  Pos_X =  12  \n"
        "POS_X=99\n"  // a second occurrence is never seen
        "EMPTY=\n"
        "QUOTED=\"  spaced  \"\n"
        "SINGLE='x'\n"
        "HALF=\"open\n"
        "INLINE=5 ; not a comment\n"
        ";POS_Y=3\n"
        "noequals\n"
        "  [ tcp ]  \n"
        "TCP_USER_NAME=Marovan\r\n"
        "[SETTING]\n"
        "LATE=in a repeated section\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;  // "<default>" when the default must come back
    };
    const Case cases[] = {
        {"SETTING", "POS_X", "12"},  // names ignore case and blanks
        {"setting", "pos_x", "12"},
        {"SETTING", "EMPTY", ""},             // present but empty is not the default
        {"SETTING", "QUOTED", "  spaced  "},  // one pair of quotes comes off
        {"SETTING", "SINGLE", "x"},
        {"SETTING", "HALF", "\"open"},
        {"SETTING", "INLINE", "5 ; not a comment"},
        {"SETTING", "POS_Y", "<default>"},  // commented out
        {"SETTING", "noequals", "<default>"},
        {"SETTING", "top", "<default>"},      // keys before the first section belong to none
        {"SETTING", "LATE", "<default>"},     // only the first section of a name counts
        {"TCP", "TCP_USER_NAME", "Marovan"},  // CR LF line ends
        {"TCP", "POS_X", "<default>"},
        {"GAME", "POS_X", "<default>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.GetString(c.section, c.key, "<default>"), c.expected);
        EXPECT_EQ(ini.HasKey(c.section, c.key), std::string(c.expected) != "<default>");
    }
}

TEST(IniFile, BufferSizeCutsCp932BytesWithoutSplittingACharacter) {
    CIniFile ini;
    ini.Parse("[GAME]\nNAME=あいうえお\nNUM=1234567890123\n");
    EXPECT_EQ(ini.GetString("GAME", "NAME", "", 255), "あいうえお");
    EXPECT_EQ(ini.GetString("GAME", "NAME", "", 6), "あい");  // 5 bytes room: the third would split
    EXPECT_EQ(ini.GetString("GAME", "NUM", "", 10), "123456789");
    EXPECT_EQ(ini.GetString("GAME", "MISSING", "default", 4), "def");
}

TEST(IniFile, WritingChangesOnlyTheKeyAndKeepsEverythingElse) {
    CIniFile ini;
    ini.Parse(
        "; Marovan\r\n"
        "[SETTING]\r\n"
        "Pos_X=1\r\n"
        "; keep me\r\n"
        "DEBUG=NO\r\n"
        "\r\n"
        "[MINE]\r\n"
        "unknown = kept as written \r\n"
        "[TCP]\r\n"
        "TCP_MODE=0\r\n");
    ini.SetString("setting", "POS_X", "250");         // in place, the file's spelling of the key stays
    ini.SetString("SETTING", "POS_Y", "-3");          // after the section's last key
    ini.SetString("TCP", "TCP_USER_NAME", "a\r\nb");  // a value is one line
    ini.SetString("GAME", "SENTE_NAME", "羽生");      // a new section goes at the end
    EXPECT_EQ(ini.Text(),
              "; Marovan\r\n"
              "[SETTING]\r\n"
              "Pos_X=250\r\n"
              "; keep me\r\n"
              "DEBUG=NO\r\n"
              "POS_Y=-3\r\n"
              "\r\n"
              "[MINE]\r\n"
              "unknown = kept as written \r\n"
              "[TCP]\r\n"
              "TCP_MODE=0\r\n"
              "TCP_USER_NAME=a  b\r\n"
              "[GAME]\r\n"
              "SENTE_NAME=羽生\r\n");

    ini.DeleteKey("SETTING", "DEBUG");
    ini.DeleteSection("MINE");
    EXPECT_EQ(ini.Text(),
              "; Marovan\r\n"
              "[SETTING]\r\n"
              "Pos_X=250\r\n"
              "; keep me\r\n"
              "POS_Y=-3\r\n"
              "\r\n"
              "[TCP]\r\n"
              "TCP_MODE=0\r\n"
              "TCP_USER_NAME=a  b\r\n"
              "[GAME]\r\n"
              "SENTE_NAME=羽生\r\n");
}

TEST_F(IniFileTest, MissingFileIsAnEmptyProfile) {
    CIniFile ini(m_dir / "none.ini");
    std::string error;
    EXPECT_TRUE(ini.Load(&error));
    EXPECT_FALSE(ini.Exists());
    EXPECT_EQ(ini.GetString("SETTING", "POS_X", "0"), "0");
}

TEST_F(IniFileTest, FileIsCp932WithCrLfAndJapaneseSurvivesARoundTrip) {
    const fs::path path = m_dir / "Marovan.ini";
    test::WriteBytes(path, Utf8ToCp932("; 設定ファイル\n[GAME]\nFORM_SENTE=矢倉\nSENTE_NAME=表ソ\n"));
    CIniFile ini(path);
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.GetString("GAME", "FORM_SENTE", ""), "矢倉");
    EXPECT_EQ(ini.GetString("GAME", "SENTE_NAME", ""), "表ソ");  // trail bytes 0x5C
    ini.SetString("GAME", "GOTE_NAME", "羽生善治");
    ASSERT_TRUE(ini.Save());

    EXPECT_EQ(test::ReadBytes(path),
              Utf8ToCp932("; 設定ファイル\r\n[GAME]\r\nFORM_SENTE=矢倉\r\nSENTE_NAME=表ソ\r\n"
                          "GOTE_NAME=羽生善治\r\n"));
    EXPECT_FALSE(fs::exists(m_dir / "Marovan.ini.tmp"));
    CIniFile again(path);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetString("GAME", "GOTE_NAME", ""), "羽生善治");
}

TEST_F(IniFileTest, UndecodableFileFailsToLoadAndFailedSaveKeepsTheOldFile) {
    const fs::path path = m_dir / "bad.ini";
    test::WriteBytes(path, "[SETTING]\r\nPOS_X=1\r\n\x80\r\n");
    CIniFile ini(path);
    std::string error;
    EXPECT_FALSE(ini.Load(&error));
    EXPECT_TRUE(ini.Exists());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ini.GetString("SETTING", "POS_X", "d"), "d");

    // A link to an endless device is read up to the limit and refused.
    fs::create_symlink("/dev/zero", m_dir / "zero.ini");
    CIniFile endless(m_dir / "zero.ini");
    EXPECT_FALSE(endless.Load(&error));
    EXPECT_NE(error.find("バイトを超えるため読み込みません"), std::string::npos) << error;

    CIniFile nowhere(m_dir / "no_such_dir" / "x.ini");
    nowhere.SetString("A", "B", "C");
    error.clear();
    EXPECT_FALSE(nowhere.Save(&error));
    EXPECT_FALSE(error.empty());

    // A directory standing where the file should be: the rename fails, nothing is left behind.
    fs::create_directories(m_dir / "dir.ini");
    CIniFile blocked(m_dir / "dir.ini");
    blocked.SetString("A", "B", "C");
    EXPECT_FALSE(blocked.Save());
    EXPECT_TRUE(fs::is_directory(m_dir / "dir.ini"));
    EXPECT_FALSE(fs::exists(m_dir / "dir.ini.tmp"));
}

}  // namespace
}  // namespace marovan
