/*
 * Tests CSettings, which reads an ini file kept in the CP932 code page from a given folder and
 * replaces any value outside its accepted range with a default. It writes settings back one group
 * at a time, keeping unknown sections, keys and comments where they were. The network password is
 * kept out of the file and held in a secret store passed to the constructor, and a clear-text
 * password found in an older file is moved there. A file that does not decode is read as all
 * defaults and is never overwritten.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/infowindow.h"
#include "platform/text.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public test::TempFolderTest {
protected:
    fs::path Ini() const { return m_dir / "Marovan.ini"; }
    // PutUtf8 converts the UTF-8 test text to CP932 before writing, so Japanese values land in the
    // file's own code page; PutBytes writes bytes unchanged, for content that must not be
    // converted.
    void PutUtf8(std::string_view text) { PutBytes(Utf8ToCp932(text)); }
    void PutBytes(std::string_view bytes) { test::WriteBytes(Ini(), bytes); }
    std::string Bytes() const { return test::ReadBytes(Ini()); }
    // Utf8 converts the file back to UTF-8 for comparison and fails the test if that conversion
    // fails.
    std::string Utf8() const {
        std::string text;
        EXPECT_TRUE(Cp932ToUtf8(Bytes(), text));
        return text;
    }
};

// The folder holds no ini file here, so every field reads its default value.
TEST_F(SettingsTest, MissingFileGivesTheDefaults) {
    CMemorySecretStore store;
    CSettings s(m_dir, &store);
    EXPECT_EQ(s.IniPath(), Ini());
    EXPECT_FALSE(fs::exists(Ini()));  // reading writes nothing
    EXPECT_TRUE(s.m_bEvalGraphDisp);
    EXPECT_EQ(s.m_nEvalGraphPosW, 360);
    EXPECT_EQ(s.m_nEvalGraphPosH, 240);
    EXPECT_EQ(s.m_nKomaotoVolume, 2);
    EXPECT_EQ(s.m_strKomaImgFile, "駒_１文字");
    EXPECT_FALSE(s.m_bDebug);
    EXPECT_EQ(s.m_nOutputLevel, 1);  // answers and errors show
    EXPECT_EQ(s.m_nHashSize, 40);
    EXPECT_EQ(s.m_nBookSize, 4);
    EXPECT_EQ(s.m_nThreadNum, 0);
    EXPECT_EQ(s.m_strTcpClientIp, "127.0.0.1");
    EXPECT_EQ(s.m_nTcpClientPort, 4081);
    EXPECT_EQ(s.m_nTcpServerPort, 4081);
    EXPECT_EQ(s.m_strTcpUserName, "Marovan");
    EXPECT_EQ(s.m_strTcpPassword, CSettings::kDefaultPassword);
    EXPECT_EQ(std::string(CSettings::kDefaultPassword).size(), 6u);
    EXPECT_TRUE(s.m_bTcpKeepPasswd);
    EXPECT_TRUE(s.m_bTcpExtMode);
    EXPECT_EQ(s.m_strTcpGameName, "Marovan");
    EXPECT_TRUE(s.m_bTcpGameNameNoSpecifi);
    EXPECT_FALSE(s.m_bTcpChangeSide);
    EXPECT_EQ(s.m_nKifAnalysisLevel, 7);
    EXPECT_EQ(s.m_nAnalysisTime, 10);
    EXPECT_EQ(s.m_strSenteName, "");
    EXPECT_TRUE(s.m_bUseBook);
    EXPECT_FALSE(s.m_bBookSearch);
    EXPECT_TRUE(s.m_bRandom && s.m_bExpectThink && s.m_bKifCommentDisp && s.m_bNyuugyoku &&
                s.m_bSennichiteSel);
    EXPECT_EQ(s.m_nSentePlayer, 0);
    EXPECT_EQ(s.m_nGotePlayer, 1);
    EXPECT_EQ(s.m_nSenteLevel, 3);
    EXPECT_EQ(s.m_nGoteLevel, 3);
    EXPECT_EQ(s.m_strFormSente, "全戦型");
    EXPECT_EQ(s.m_strFormGote, "全戦型");
    EXPECT_EQ(s.m_nSenteComPort, 1);
}

// Every value read is one the program can use; what is outside reads as the default.
TEST_F(SettingsTest, ReadRulesAndRanges) {
    // Each case writes one key alone under one section, then reads the field back through the
    // getter and compares it with the expected value.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        int expected;
        std::function<int(const CSettings&)> get;
    };
    // Ports from 1 to 65535 are taken as written; 0, 70000 and -4081 read as the default 4081.
    auto clientPort = [](const CSettings& s) { return s.m_nTcpClientPort; };
    auto serverPort = [](const CSettings& s) { return s.m_nTcpServerPort; };
    auto outputLevel = [](const CSettings& s) { return s.m_nOutputLevel; };
    // DEBUG is true when the value begins with upper-case YES, so YESSIR counts but yes and an
    // empty value do not; USE_BOOK reads NO and Y as false.
    auto debug = [](const CSettings& s) { return static_cast<int>(s.m_bDebug); };
    // THREAD_NUM 16 is lowered to 8, and -3 reads as 0.
    auto threads = [](const CSettings& s) { return s.m_nThreadNum; };
    // KOMAOTO_VOLUME keeps 0 to 3; both 4 and -1 read as the default 2.
    auto volume = [](const CSettings& s) { return s.m_nKomaotoVolume; };
    // BOOK_SIZE must be above zero: 0 and -8 read as 4, while 64 is kept.
    auto book = [](const CSettings& s) { return s.m_nBookSize; };
    // HASH_SIZE skips leading blanks and stops at the first non-digit, so "  256MB" gives 256; -1
    // reads as 40.
    auto hash = [](const CSettings& s) { return s.m_nHashSize; };
    // SENTE_PLAYER accepts 6 but not 5 or -1, which read as 0; GOTE_PLAYER accepts 4 but reads 7
    // as its default 1.
    auto sentePlayer = [](const CSettings& s) { return s.m_nSentePlayer; };
    auto gotePlayer = [](const CSettings& s) { return s.m_nGotePlayer; };
    // Game levels 30 and 37 are kept for the first player, but the second player reads 35 and 38,
    // like 0, as the default 3.
    auto senteLevel = [](const CSettings& s) { return s.m_nSenteLevel; };
    auto goteLevel = [](const CSettings& s) { return s.m_nGoteLevel; };
    // The record-analysis level keeps 1 to 30, and 0 or 31 read as 7; an analysis time of 0 reads
    // as 10.
    auto analysisLevel = [](const CSettings& s) { return s.m_nKifAnalysisLevel; };
    auto analysisTime = [](const CSettings& s) { return s.m_nAnalysisTime; };
    // Out-of-range TCP_MODE and TCP_GAME_NAME_MODE values both read as 1, although the written
    // default for each is 0.
    auto tcpMode = [](const CSettings& s) { return s.m_nTcpMode; };
    auto gameNameMode = [](const CSettings& s) { return s.m_nTcpGameNameMode; };
    // COM port 0 reads as 1; a negative graph width reads as 360.
    auto comPort = [](const CSettings& s) { return s.m_nGoteComPort; };
    auto graphW = [](const CSettings& s) { return s.m_nEvalGraphPosW; };
    auto posX = [](const CSettings& s) { return s.m_nPosX; };
    auto useBook = [](const CSettings& s) { return static_cast<int>(s.m_bUseBook); };
    const Case cases[] = {
        {"TCP", "TCP_CLIENT_PORT", "0", 4081, clientPort},
        {"TCP", "TCP_CLIENT_PORT", "70000", 4081, clientPort},
        {"TCP", "TCP_CLIENT_PORT", "65535", 65535, clientPort},
        {"TCP", "TCP_CLIENT_PORT", "1", 1, clientPort},
        {"TCP", "TCP_SERVER_PORT", "-4081", 4081, serverPort},
        {"TCP", "TCP_SERVER_PORT", "4082", 4082, serverPort},
        {"SETTING", "OUTPUT_LEVEL", "12", 1, outputLevel},  // only the first character counts
        {"SETTING", "OUTPUT_LEVEL", "x", 0, outputLevel},
        {"SETTING", "OUTPUT_LEVEL", "9", 9, outputLevel},
        {"SETTING", "DEBUG", "yes", 0, debug},
        {"SETTING", "DEBUG", "YES", 1, debug},
        {"SETTING", "DEBUG", "YESSIR", 1, debug},
        {"SETTING", "DEBUG", "", 0, debug},
        {"GAME", "USE_BOOK", "NO", 0, useBook},
        {"GAME", "USE_BOOK", "Y", 0, useBook},
        {"SETTING", "THREAD_NUM", "16", 8, threads},
        {"SETTING", "THREAD_NUM", "-3", 0, threads},
        {"SETTING", "THREAD_NUM", "4", 4, threads},
        {"SETTING", "KOMAOTO_VOLUME", "3", 3, volume},
        {"SETTING", "KOMAOTO_VOLUME", "4", 2, volume},
        {"SETTING", "KOMAOTO_VOLUME", "-1", 2, volume},
        {"SETTING", "KOMAOTO_VOLUME", "0", 0, volume},
        {"SETTING", "BOOK_SIZE", "0", 4, book},
        {"SETTING", "BOOK_SIZE", "-8", 4, book},
        {"SETTING", "BOOK_SIZE", "64", 64, book},
        {"SETTING", "HASH_SIZE", "-1", 40, hash},
        {"SETTING", "HASH_SIZE", "0", 0, hash},
        {"SETTING", "HASH_SIZE", "", 0, hash},  // present but empty is 0, as the C rule reads it
        {"SETTING", "HASH_SIZE", "  256MB", 256, hash},
        {"SETTING", "HASH_SIZE", "12345678901", 123456789, hash},  // the 10-byte buffer
        {"GAME", "SENTE_PLAYER", "6", 6, sentePlayer},
        {"GAME", "SENTE_PLAYER", "5", 0, sentePlayer},
        {"GAME", "SENTE_PLAYER", "-1", 0, sentePlayer},
        {"GAME", "GOTE_PLAYER", "7", 1, gotePlayer},
        {"GAME", "GOTE_PLAYER", "4", 4, gotePlayer},
        {"GAME", "SENTE_LEVEL", "0", 3, senteLevel},
        {"GAME", "SENTE_LEVEL", "30", 30, senteLevel},
        {"GAME", "SENTE_LEVEL", "37", 37, senteLevel},
        {"GAME", "GOTE_LEVEL", "35", 3, goteLevel},  // no time limit: no game level
        {"GAME", "GOTE_LEVEL", "38", 3, goteLevel},
        {"KIF_ANALYSIS", "LEVEL", "31", 7, analysisLevel},
        {"KIF_ANALYSIS", "LEVEL", "0", 7, analysisLevel},
        {"KIF_ANALYSIS", "LEVEL", "30", 30, analysisLevel},
        {"KIF_ANALYSIS", "LEVEL", "11", 11, analysisLevel},
        {"ANALYSIS", "TIME", "0", 10, analysisTime},
        {"ANALYSIS", "TIME", "1", 1, analysisTime},
        {"TCP", "TCP_MODE", "5", 1, tcpMode},
        {"TCP", "TCP_GAME_NAME_MODE", "-2", 1, gameNameMode},
        {"GAME", "GOTE_COM_PORT", "0", 1, comPort},
        {"GAME", "GOTE_COM_PORT", "3", 3, comPort},
        {"SETTING", "EVAL_GRAPH_POS_W", "-5", 360, graphW},
        {"setting", "pos_x", "-20", -20, posX},  // names ignore case; negative positions are allowed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "=" + c.value);
        // The whole file is rewritten for each case, so keys from earlier cases never linger and
        // every other field reads its default.
        PutUtf8(std::string("[") + c.section + "]\r\n" + c.key + "=" + c.value + "\r\n");
        CSettings s(m_dir);
        EXPECT_EQ(c.get(s), c.expected);
    }
}

// A value that is a path, not a bare name, is dropped and the default piece image is kept; a plain
// Japanese name is accepted.
TEST_F(SettingsTest, KomaImageFileIsABareName) {
    PutUtf8("[SETTING]\r\nKOMA_IMG_FILE=../../etc/passwd\r\n");
    EXPECT_EQ(CSettings(m_dir).m_strKomaImgFile, "駒_１文字");
    PutUtf8("[SETTING]\r\nKOMA_IMG_FILE=駒_２文字\r\n");
    EXPECT_EQ(CSettings(m_dir).m_strKomaImgFile, "駒_２文字");
}

// The bytes go in unconverted because the device path is plain ASCII. A port with no COM entry
// maps to /dev/ttyS followed by the port number less one: 1 gives ttyS0 and 9 gives ttyS8.
TEST_F(SettingsTest, SerialPortDevicesComeFromTheComSectionOrTheDefault) {
    PutBytes("[COM]\r\nCOM2=/dev/ttyUSB0\r\n");
    CSettings s(m_dir);
    EXPECT_EQ(s.ComDevice(1), "/dev/ttyS0");
    EXPECT_EQ(s.ComDevice(2), "/dev/ttyUSB0");
    EXPECT_EQ(s.ComDevice(9), "/dev/ttyS8");
}

// The file carries a comment line, an unknown GAME key, a blank line and an unknown section, and
// all of them must survive the group writers unchanged.
TEST_F(SettingsTest, GroupWritersKeepUnknownSectionsCommentsOrderAndJapanese) {
    PutUtf8(
        "; 自分用のメモ\r\n"
        "[GAME]\r\n"
        "GOTE_LEVEL=5\r\n"
        "MY_KEY=残す\r\n"
        "SENTE_NAME=先手さん\r\n"
        "\r\n"
        "[PLUGIN]\r\n"
        "x=1\r\n"
        "[SETTING]\r\n"
        "EVAL_GRAPH_DISP=NO\r\n");
    CSettings s(m_dir);
    EXPECT_EQ(s.m_strSenteName, "先手さん");
    EXPECT_FALSE(s.m_bEvalGraphDisp);
    s.m_strSenteName = "羽生善治";
    s.m_strFormGote = "美濃囲い";
    s.m_nGoteLevel = 31;
    s.m_bBookSearch = true;
    s.m_nEvalGraphPosX = 640;
    // WriteGame changes GOTE_LEVEL and SENTE_NAME in place and appends the group's missing keys
    // with their current values ahead of the blank line. WriteGraph appends its position keys
    // after EVAL_GRAPH_DISP.
    ASSERT_TRUE(s.WriteGame());
    ASSERT_TRUE(s.WriteGraph());

    const std::string text = Utf8();
    // What was there keeps its place; the group's new keys follow the section's last key.
    EXPECT_EQ(text.substr(0, text.find("[SETTING]")),
              "; 自分用のメモ\r\n"
              "[GAME]\r\n"
              "GOTE_LEVEL=31\r\n"
              "MY_KEY=残す\r\n"
              "SENTE_NAME=羽生善治\r\n"
              "GOTE_NAME=\r\n"
              "USE_BOOK=YES\r\n"
              "BOOK_SEARCH=YES\r\n"
              "RANDOM=YES\r\n"
              "EXPECT_THINK=YES\r\n"
              "KIF_COMMENT_DISP=YES\r\n"
              "NYUUGYOKU=YES\r\n"
              "SENNICHITE_SEL=YES\r\n"
              "SENTE_PLAYER=0\r\n"
              "GOTE_PLAYER=1\r\n"
              "SENTE_LEVEL=3\r\n"
              "FORM_SENTE=全戦型\r\n"
              "FORM_GOTE=美濃囲い\r\n"
              "SENTE_COM_PORT=1\r\n"
              "GOTE_COM_PORT=1\r\n"
              "\r\n"
              "[PLUGIN]\r\n"
              "x=1\r\n");
    EXPECT_EQ(text.substr(text.find("[SETTING]")),
              "[SETTING]\r\n"
              "EVAL_GRAPH_DISP=NO\r\n"
              "EVAL_GRAPH_POS_X=640\r\n"
              "EVAL_GRAPH_POS_Y=0\r\n"
              "EVAL_GRAPH_POS_W=360\r\n"
              "EVAL_GRAPH_POS_H=240\r\n");

    // A second read returns the written values, so the round trip through CP932 holds.
    CSettings again(m_dir);
    EXPECT_EQ(again.m_strSenteName, "羽生善治");
    EXPECT_EQ(again.m_strFormGote, "美濃囲い");
    EXPECT_EQ(again.m_nGoteLevel, 31);
    EXPECT_TRUE(again.m_bBookSearch);
    EXPECT_EQ(again.m_nEvalGraphPosX, 640);
}

// Each writer starts from no file and creates only its own sections. WriteSettingDialog's group
// spans SETTING and ANALYSIS, and WriteNetwork writes TCP_PASSWORD empty even though the default
// password is not empty.
TEST_F(SettingsTest, EachWriterWritesOnlyItsGroup) {
    struct Case {
        std::function<bool(CSettings&)> write;
        const char* text;
    };
    const Case cases[] = {
        {[](CSettings& s) { return s.WriteWindowPos(); }, "[SETTING]\r\nPOS_X=0\r\nPOS_Y=0\r\n"},
        {[](CSettings& s) { return s.WriteAnalysisLevel(); }, "[KIF_ANALYSIS]\r\nLEVEL=7\r\n"},
        {[](CSettings& s) { return s.WriteSettingDialog(); },
         "[SETTING]\r\nHASH_SIZE=40\r\nTHREAD_NUM=0\r\nKOMAOTO_VOLUME=2\r\nKOMA_IMG_FILE=駒_１文字\r\nOUTPUT_LEVEL=1\r\n"
         "[ANALYSIS]\r\nTIME=10\r\n"},
        {[](CSettings& s) { return s.WriteNetwork(); },
         "[TCP]\r\nTCP_MODE=0\r\nTCP_CLIENT_IP=127.0.0.1\r\nTCP_CLIENT_PORT=4081\r\nTCP_SERVER_PORT=4081\r\n"
         "TCP_USER_NAME=Marovan\r\nTCP_PASSWORD=\r\nTCP_KEEP_PASSWD=YES\r\nTCP_EXT_MODE=YES\r\n"
         "TCP_GAME_NAME_MODE=0\r\nTCP_GAME_NAME=Marovan\r\nTCP_GAME_NAME_NO_SPECIFI=YES\r\n"
         "TCP_CHANGE_SIDE=NO\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fs::remove(Ini());
        CMemorySecretStore store;
        CSettings s(m_dir, &store);
        ASSERT_TRUE(c.write(s));
        EXPECT_EQ(Utf8(), c.text);
    }
}

// With keeping on, the file gets an empty TCP_PASSWORD while the secret store holds the value, and
// a new CSettings reads it from the store.
TEST_F(SettingsTest, PasswordNeverReachesTheFile) {
    CMemorySecretStore store;
    {
        CSettings s(m_dir, &store);
        s.m_strTcpPassword = "hunter2";
        ASSERT_TRUE(s.WriteNetwork());
        EXPECT_EQ(Bytes().find("hunter2"), std::string::npos);
        EXPECT_NE(Bytes().find("TCP_PASSWORD=\r\n"), std::string::npos);
    }
    // Kept: the next start finds it in the secret store.
    EXPECT_EQ(CSettings(m_dir, &store).m_strTcpPassword, "hunter2");

    // Not kept: the store forgets it, the game still uses the typed one, the next start has none.
    {
        CSettings s(m_dir, &store);
        // Turning keeping off empties the store on the next write, but the object's own password
        // is left as typed.
        s.m_bTcpKeepPasswd = false;
        s.m_strTcpPassword = "typed";
        ASSERT_TRUE(s.WriteNetwork());
        EXPECT_EQ(s.m_strTcpPassword, "typed");
        EXPECT_TRUE(store.Secrets().empty());
        EXPECT_EQ(Bytes().find("typed"), std::string::npos);
        EXPECT_NE(Bytes().find("TCP_KEEP_PASSWD=NO\r\n"), std::string::npos);
    }
    EXPECT_EQ(CSettings(m_dir, &store).m_strTcpPassword, "");
}

// A store that cannot keep secrets leaves the password unremembered. Two writes show the notice
// only once, and the password reaches neither the file nor the output.
TEST_F(SettingsTest, WithoutASecretStoreThePasswordIsNotRememberedAndTheUserIsToldOnce) {
    COutputCapture capture;
    CNoSecretStore none;
    CSettings s(m_dir, &none);
    s.m_strTcpPassword = "hunter2";
    ASSERT_TRUE(s.WriteNetwork());
    ASSERT_TRUE(s.WriteNetwork());
    EXPECT_EQ(Bytes().find("hunter2"), std::string::npos);
    const std::string said = capture.Text();
    const std::string notice = "パスワードは記憶しません";
    const size_t first = said.find(notice);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(said.find(notice, first + 1), std::string::npos);
    EXPECT_EQ(said.find("hunter2"), std::string::npos);
    EXPECT_EQ(CSettings(m_dir, &none).m_strTcpPassword, "");
}

// The move happens in the constructor: the file is rewritten with the password value blanked and
// every other line kept, and the old value is stored under kPasswordSecretKey.
TEST_F(SettingsTest, ClearTextPasswordInAnOldFileMovesToTheStoreAndLeavesTheFile) {
    PutUtf8(
        "[TCP]\r\nTCP_USER_NAME=me\r\nTCP_PASSWORD=oldsecret\r\nTCP_KEEP_PASSWD=YES\r\n[MINE]\r\na=b\r\n");
    CMemorySecretStore store;
    CSettings s(m_dir, &store);
    EXPECT_EQ(s.m_strTcpPassword, "oldsecret");
    EXPECT_EQ(Utf8(),
              "[TCP]\r\nTCP_USER_NAME=me\r\nTCP_PASSWORD=\r\nTCP_KEEP_PASSWD=YES\r\n[MINE]\r\na=b\r\n");
    std::string kept;
    ASSERT_TRUE(store.Read(CSettings::kPasswordSecretKey, kept));
    EXPECT_EQ(kept, "oldsecret");
}

TEST_F(SettingsTest, UnreadableFileGivesDefaultsAndIsNeverOverwritten) {
    // The stray byte after the valid lines fails the code-page conversion, so even the
    // HASH_SIZE=100 before it is not used and the default 40 stays.
    const std::string bytes = "[SETTING]\r\nHASH_SIZE=100\r\n\x80\r\n";
    PutBytes(bytes);
    COutputCapture capture;
    CSettings s(m_dir);
    EXPECT_EQ(s.m_nHashSize, 40);
    EXPECT_TRUE(capture.Contains("設定ファイルが読めない"));
    s.m_nPosX = 5;
    // After a failed read every writer refuses, so the file keeps its original bytes.
    EXPECT_FALSE(s.WriteWindowPos());
    EXPECT_FALSE(s.WriteNetwork());
    EXPECT_EQ(Bytes(), bytes);
}

}  // namespace
}  // namespace marovan
