/*
 * Checks that the data generator reproduces the committed data files, and that the committed piece
 * sheets and click sounds have the expected shape. GenerateData writes into a fresh temporary
 * folder, and each output named by DataFileNames is compared byte for byte with the same name
 * under the source data folder. The sheets are read as images and examined one cell at a time
 * through SpriteCell, with CountCell sorting each pixel by colour. SpriteIndex is checked against
 * a small table. The WAV files are parsed field by field with the little-endian reader Le.
 */
#include "gui/datagenerator.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <cstring>

#include "board/types.h"
#include "gui/datafiles.h"
#include "gui/piecesprites.h"
#include "gui/qtapp.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

namespace fs = std::filesystem;

// Each test gets an empty folder m_dir from TempFolderTest, so GenerateData never meets files left
// by another test.
class DataGeneratorTest : public test::TempFolderTest {};

// Lists every file GenerateData must produce. The two piece-sheet names carry no extension, so
// ".png" is appended to each, and every entry of kClicks is added after the fixed five.
std::vector<std::string> DataFileNames() {
    std::vector<std::string> names = {datafile::kBoardImage, std::string(datafile::kMinchoPieces) + ".png",
                                      std::string(datafile::kGothicPieces) + ".png", datafile::kToolbar,
                                      datafile::kAppIcon};
    for (const char* click : datafile::kClicks) names.push_back(click);
    return names;
}

TEST_F(DataGeneratorTest, ReproducesTheCommittedDataByteForByte) {
    std::string error;
    ASSERT_TRUE(GenerateData(m_dir, error)) << error;
    for (const std::string& name : DataFileNames()) {
        const std::string made = test::ReadBytes(m_dir / name);
        // An empty output is refused before the comparison, so two empty reads can never pass as
        // equal.
        ASSERT_FALSE(made.empty()) << name;
        EXPECT_TRUE(made == test::ReadBytes(test::SourceData() / name)) << name << " differs from data/";
    }
}

TEST_F(DataGeneratorTest, AFolderThatCannotBeMadeIsAnError) {
    // A regular file named "file" is written first, so the path "file/sub" cannot be created as a
    // folder beneath it.
    test::WriteBytes(m_dir / "file", "x");
    std::string error;
    EXPECT_FALSE(GenerateData(m_dir / "file" / "sub", error));
    // The check needs the message to contain "cannot create", so merely returning false is not
    // enough.
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

// Reads a committed sheet; cell (index) pixels counted by what they are.
struct CCellCounts {
    // The magenta, red and other counts add up to the cell's pixel count. Pinkish is only a subset
    // of other.
    int magenta = 0, red = 0, other = 0, pinkish = 0;
};

// Walks the cell rectangle inclusively, from top to bottom and from left to right, so a 60 by 64
// cell yields 3840 classified pixels.
CCellCounts CountCell(const QImage& sheet, int index) {
    CCellCounts counts;
    const QRect cell = SpriteCell(index);
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QRgb c = sheet.pixel(x, y);
            // OR-ing in 0xFF000000 forces the alpha byte to full, so a key pixel matches whatever
            // alpha the file stored.
            if ((c | 0xFF000000) == kTransparentKey) {
                ++counts.magenta;
            } else if (qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80) {
                ++counts.red;
            } else {
                ++counts.other;
                // A piece pixel blended with the key: strong red and blue over a weak green.
                if (qRed(c) > 150 && qBlue(c) > 150 && qGreen(c) < 120) ++counts.pinkish;
            }
        }
    }
    return counts;
}

TEST(PieceSheetTest, SheetsHaveTheirCellsColoursAndTurnedRows) {
    for (const char* name : {datafile::kMinchoPieces, datafile::kGothicPieces}) {
        SCOPED_TRACE(name);
        const QImage sheet(
            QString::fromStdString((test::SourceData() / (std::string(name) + ".png")).string()));
        // 480 by 256 holds 8 columns of 60-pixel cells and 4 rows of 64-pixel cells, which makes
        // the 32 cells walked below.
        ASSERT_EQ(sheet.size(), QSize(480, 256));
        for (int index = 0; index < 32; ++index) {
            SCOPED_TRACE(index);
            const CCellCounts counts = CountCell(sheet, index);
            EXPECT_EQ(counts.pinkish, 0);
            // Cells 11 and 27 must be pure key, all 60 * 64 = 3840 of their pixels.
            if (index % 16 == 11) {
                EXPECT_EQ(counts.magenta, 60 * 64);  // no promoted gold
                continue;
            }
            EXPECT_GT(counts.magenta, 300);  // round the pentagon
            EXPECT_GT(counts.other, 1200);
            // Within each half of 16 cells, indices 9 to 15 must show more than 40 red pixels, and
            // indices 0 to 8 none at all.
            const bool promoted = index % 16 >= 9;
            if (promoted) {
                EXPECT_GT(counts.red, 40);
            } else {
                EXPECT_EQ(counts.red, 0);
            }
        }
        // Rows 2-3 are rows 0-1 turned by 180 degrees cell by cell.
        for (int index = 0; index < 16; ++index) {
            const QRect up = SpriteCell(index), down = SpriteCell(index + 16);
            // Only every third pixel is sampled. For example, with x = 3 and y = 6, cell 0 at (3,
            // 6) must equal cell 16 at (56, 185): cell 16 spans 0..59 by 128..191, so the point is
            // counted back from its bottom-right corner.
            for (int y = 0; y < 64; y += 3) {
                for (int x = 0; x < 60; x += 3) {
                    ASSERT_EQ(sheet.pixel(up.left() + x, up.top() + y),
                              sheet.pixel(down.right() - x, down.bottom() - y))
                        << index << " " << x << "," << y;
                }
            }
        }
    }
    // The kings differ: cell 0 "王", cell 8 "玉".
    const QImage sheet(QString::fromStdString((test::SourceData() / "Koma_一文字.png").string()));
    // Only this one sheet is checked for the two king cells, and the two copied cell images must
    // differ.
    EXPECT_NE(sheet.copy(SpriteCell(0)), sheet.copy(SpriteCell(8)));
}

TEST(PieceSheetTest, SpriteIndexFollowsKindPromotionTurnAndKingOwner) {
    struct Case {
        uint8_t code;
        bool upsideDown;
        int index;
    } cases[] = {
        {PieceCode(0, 0, kPawn), false, 7},  {PieceCode(1, 0, kPawn), true, 23},
        {PieceCode(0, 1, kRook), false, 9},  {PieceCode(1, 1, kBishop), true, 26},
        {PieceCode(0, 0, kKing), false, 8},  {PieceCode(0, 0, kKing), true, 24},
        {PieceCode(1, 0, kKing), true, 16},  {PieceCode(1, 0, kKing), false, 0},
        {PieceCode(1, 1, kPawn), false, 15},
    };
    // Reading the table: a piece turned upside down adds 16, so the pawn at 7 becomes 23 and index
    // 10 becomes 26. The king is 8 when PieceCode's first argument is 0 and 0 when it is 1, and
    // turning still adds 16.
    for (const Case& c : cases) EXPECT_EQ(SpriteIndex(c.code, c.upsideDown), c.index) << int(c.code);
    // Cell 26 sits in row 26 / 8 = 3 and column 26 % 8 = 2, which gives x = 2 * 60 = 120 and y = 3
    // * 64 = 192.
    EXPECT_EQ(SpriteCell(26), QRect(120, 192, 60, 64));
}

// Builds the value from the last byte down, so the byte at `at` ends up lowest. For example, the
// bytes 0x22 then 0x56 give 0x5622 = 22050. The caller must keep at + bytes within the string.
uint32_t Le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

TEST(ClickSoundTest, EachClickIsMono16Bit22050HzOf177SamplesWithItsPeak) {
    constexpr int kPeaks[3] = {8224, 16416, 32767};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(datafile::kClicks[i]);
        const std::string wav = test::ReadBytes(test::SourceData() / datafile::kClicks[i]);
        // The file is a 44-byte header plus 177 two-byte samples, 398 bytes in all.
        ASSERT_EQ(wav.size(), 44u + 2 * 177);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        // The RIFF size counts everything after the "RIFF" tag and the size field itself, hence
        // size - 8.
        EXPECT_EQ(Le(wav, 4, 4), wav.size() - 8);
        EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(Le(wav, 16, 4), 16u);
        EXPECT_EQ(Le(wav, 20, 2), 1u);      // PCM
        EXPECT_EQ(Le(wav, 22, 2), 1u);      // mono
        EXPECT_EQ(Le(wav, 24, 4), 22050u);  // rate
        // 22050 frames a second times a 2-byte mono frame gives 44100.
        EXPECT_EQ(Le(wav, 28, 4), 44100u);  // bytes a second
        EXPECT_EQ(Le(wav, 32, 2), 2u);      // frame
        EXPECT_EQ(Le(wav, 34, 2), 16u);     // bits
        EXPECT_EQ(wav.substr(36, 4), "data");
        // The data chunk length is in bytes, so dividing by the 2-byte sample size must give 177
        // samples.
        EXPECT_EQ(Le(wav, 40, 4) / 2, 177u);
        int peak = 0;
        // Each sample is read unsigned, then narrowed to int16_t, so a raw value above 32767 turns
        // negative before abs. The peak is the largest magnitude found.
        for (int s = 0; s < 177; ++s) peak = std::max(peak, std::abs(int(int16_t(Le(wav, 44 + 2 * s, 2)))));
        EXPECT_EQ(peak, kPeaks[i]);
    }
}

}  // namespace
}  // namespace marovan
