// The settings dialog's rules: the piece-image list and what OK refuses or stores.
#include "app/settingform.h"

#include <gtest/gtest.h>

#include "app/settings.h"
#include "platform/infowindow.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

// The fixture fixes the installed memory at 2048 MB and the processor count at 4, so the limits
// quoted in the refusal texts below are known.
class SettingFormTest : public test::TempFolderTest {
protected:
    static constexpr int kInstalledMB = 2048;
    static constexpr int kProcessors = 4;
    // Each call builds a fresh form from the given settings, which lists piece images from the
    // temporary folder.
    CSettingForm Form(const CSettings& settings) const {
        return CSettingForm(settings, m_dir, kInstalledMB, kProcessors);
    }
};

// Only regular files matching Koma*.png, with case ignored, are listed: Koma4.jpg, board.png and
// the folder KomaFolder.png are left out. The current setting's name comes first even though no
// matching file bears it, and the others follow in byte order with the extension dropped.
TEST_F(SettingFormTest, PieceImagesMatchKomaPngInAnyCaseAndKeepTheCurrentName) {
    for (const char* file :
         {"Koma_一文字.png", "KOMA2.PNG", "koma3.png", "Koma4.jpg", "board.png", "駒_１文字.png"}) {
        test::WriteBytes(m_dir / file, "x");
    }
    std::filesystem::create_directory(m_dir / "KomaFolder.png");
    COutputCapture capture;
    CSettings settings(m_dir);  // KOMA_IMG_FILE: 駒_１文字
    const CSettingForm form = Form(settings);
    EXPECT_EQ(form.PieceImages(), (std::vector<std::string>{"駒_１文字", "KOMA2", "Koma_一文字", "koma3"}));
    EXPECT_EQ(form.m_nPieceImage, 0);  // the current name is selected
    // The listing logs its search pattern, then each matched file under its own name and case,
    // indented by two spaces.
    EXPECT_TRUE(capture.Contains("■駒画像ファイルの列挙 [" + (m_dir / "Koma*.png").string() + "]\r\n"));
    EXPECT_TRUE(capture.Contains("  KOMA2.PNG\r\n"));
}

// Forty matching files are written, but the list stops at 32 while still holding and selecting the
// current name Koma105.
TEST_F(SettingFormTest, PieceImagesStopAtThirtyTwoFiles) {
    for (int i = 0; i < 40; ++i) test::WriteBytes(m_dir / ("Koma" + std::to_string(100 + i) + ".png"), "x");
    CSettings settings(m_dir);
    settings.m_strKomaImgFile = "Koma105";
    const CSettingForm form = Form(settings);
    EXPECT_EQ(form.PieceImages().size(), 32u);
    EXPECT_EQ(form.PieceImages()[form.m_nPieceImage], "Koma105");
}

// Every case has exactly one bad entry. Check names the field to focus and the text to show, and
// Apply refuses the same form. Memory 3001 also exceeds the 2048 MB installed, yet it gets the
// range text, so the 0 to 3000 range is tested before the installed size. Text that is not a
// number, such as "two" or an empty string, is refused like an out-of-range number.
TEST_F(SettingFormTest, OkRefusesOutOfRangeValuesAndFocusesTheirField) {
    using Field = CSettingForm::Field;
    struct Case {
        std::string memory, threads, seconds;
        Field field;
        const char* text;
    } cases[] = {
        {"2048", "1", "10", Field::kMemory,
         "搭載メモリ(2048MB)を超えています。"},  // equal to the installed memory
        {"3001", "1", "10", Field::kMemory, "0から3000までの整数を入力してください。"},
        {"-1", "1", "10", Field::kMemory, "0から3000までの整数を入力してください。"},
        {"40", "5", "10", Field::kThreads, "実CPU数(4)を超えています。"},  // one more than the processors
        {"40", "-1", "10", Field::kThreads, "0から4までの整数を入力してください。"},
        {"40", "two", "10", Field::kThreads, "0から4までの整数を入力してください。"},
        {"40", "1", "0", Field::kAnswerTime, "1から99999までの整数を入力してください。"},
        {"40", "1", "100000", Field::kAnswerTime, "1から99999までの整数を入力してください。"},
        {"40", "1", "", Field::kAnswerTime, "1から99999までの整数を入力してください。"},
    };
    CSettings settings(m_dir);
    for (const Case& c : cases) {
        // A new form for each case keeps one case's entries from carrying into the next.
        CSettingForm form = Form(settings);
        form.m_strMemory = c.memory;
        form.m_strThreads = c.threads;
        form.m_strAnswerTime = c.seconds;
        const auto refusal = form.Check();
        ASSERT_TRUE(refusal) << c.memory << " " << c.threads << " " << c.seconds;
        EXPECT_EQ(refusal->m_Field, c.field) << c.memory << " " << c.threads << " " << c.seconds;
        EXPECT_EQ(refusal->m_strText, c.text);
        EXPECT_FALSE(form.Apply(settings));
    }
    // The settings folder was empty, so the absent file shows that no refused Apply wrote
    // anything.
    EXPECT_FALSE(std::filesystem::exists(settings.IniPath()));  // nothing refused was stored
}

// These are the largest accepted values: memory one below the installed 2048, threads equal to the
// 4 processors, and the answer time at its 99999 ceiling.
TEST_F(SettingFormTest, OkStoresTheValuesAtTheEdgesOfTheirRanges) {
    test::WriteBytes(m_dir / "Koma_a.png", "x");
    CSettings settings(m_dir);
    CSettingForm form = Form(settings);
    form.m_strMemory = std::string("2047");
    form.m_strThreads = std::string("4");  // as many as the processors
    form.m_strAnswerTime = std::string("99999");
    form.m_nVolume = 0;
    // Index 0 holds the current default name, so index 1 picks the single file Koma_a.png.
    form.m_nPieceImage = 1;
    form.m_nOutputLevel = 5;
    ASSERT_EQ(form.PieceImages()[1], "Koma_a");
    ASSERT_FALSE(form.Check());
    ASSERT_TRUE(form.Apply(settings));

    // Reading a new CSettings from the folder shows that Apply wrote each form field to the file,
    // not just to the object.
    CSettings reread(m_dir);
    EXPECT_EQ(reread.m_nHashSize, 2047);
    EXPECT_EQ(reread.m_nThreadNum, 4);
    EXPECT_EQ(reread.m_nAnalysisTime, 99999);
    EXPECT_EQ(reread.m_nKomaotoVolume, 0);
    EXPECT_EQ(reread.m_strKomaImgFile, "Koma_a");
    EXPECT_EQ(reread.m_nOutputLevel, 5);
    EXPECT_EQ(TheInfoWindow().OutputLevel(), 5);  // at once, not at the next start
    // The info window is reached through a global accessor, so its level is set back for the tests
    // that follow.
    TheInfoWindow().SetOutputLevel(0);
}

}  // namespace
}  // namespace marovan
