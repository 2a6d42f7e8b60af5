// Starts the desktop program on a virtual X display and looks for the board in a picture of the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstring>
#include <thread>

#include "gui/boardfinder.h"
#include "gui/childprocess.h"
#include "gui/piecesprites.h"
#include "gui/qtapp.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

namespace fs = std::filesystem;

// Reads four bytes as a big-endian number; for example, bytes 00 00 00 07 give 7.
uint32_t Be32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
}

// An X window dump of a screen of depth 24 with 24 or 32 bits a pixel, as xwd writes it.
QImage ReadXwd(const std::string& b) {
    // Accepts only an XWD header of file version 7, ZPixmap format and depth 24; any other input
    // gives a null image.
    if (b.size() < 100 || Be32(b, 4) != 7 || Be32(b, 8) != 2 || Be32(b, 12) != 24) return {};
    const uint32_t headerSize = Be32(b, 0), width = Be32(b, 16), height = Be32(b, 20);
    const bool lsbFirst = Be32(b, 28) == 0;
    // Offset 28 is the byte order (0 means least significant byte first), 44 the bits a pixel, 48
    // the bytes a scan line, and 76 the number of colour map entries.
    const uint32_t bytesPerLine = Be32(b, 48), colours = Be32(b, 76);
    const uint32_t step = Be32(b, 44) / 8;
    // Pixels start after the header and the colour map, at 12 bytes per map entry.
    const size_t start = headerSize + 12 * size_t(colours);
    // Rejects pixel sizes other than 3 or 4 bytes, and files too short for every scan line, before
    // any byte is indexed.
    if ((step != 3 && step != 4) || bytesPerLine < step * width ||
        b.size() < start + size_t(bytesPerLine) * height) {
        return {};
    }
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = start + y * size_t(bytesPerLine) + step * x;
            uint32_t v = 0;
            for (uint32_t k = 0; k < 3; ++k) {
                // With least significant byte first and 4-byte pixels B,G,R,X, k=0..2 reads B,G,R
                // into bits 0, 8 and 16; with most significant first, X,R,G,B is read from the
                // end, with the same result.
                const uint32_t byte = uint8_t(b[at + (lsbFirst ? k : step - 1 - k)]);
                v |= byte << (8 * k);
            }
            // The unused top byte is forced opaque, to match the sheet pixels compared later.
            image.setPixel(int(x), int(y), 0xFF000000 | v);
        }
    }
    return image;
}

class RealWindowTest : public test::TempFolderTest {};

TEST_F(RealWindowTest, TheProgramOnAVirtualDisplayShowsTheBoard) {
    // The test is skipped, not failed, when the tools are not installed.
    if (!test::OnPath("Xvfb") || !test::OnPath("xwd"))
        GTEST_SKIP() << "Xvfb or xwd missing: run scripts/setup";
    // The whole Data folder: a missing data file stops start-up with a message box on a real display.
    for (const fs::directory_entry& e : fs::directory_iterator(test::SourceData())) {
        // Only plain files are copied; subfolders are left out.
        if (e.is_regular_file()) fs::copy_file(e.path(), m_dir / e.path().filename());
    }
    int displayPipe[2];
    ASSERT_EQ(pipe(displayPipe), 0);
    // With -displayfd, Xvfb picks a free display and writes its number to the pipe, one line ended
    // by a newline.
    test::CChild server({"Xvfb", "-displayfd", std::to_string(displayPipe[1]), "-screen", "0", "1280x1024x24",
                         "-nolisten", "tcp"},
                        {});
    // The parent closes its write end so that the read below sees end of file if Xvfb exits
    // without writing.
    close(displayPipe[1]);
    ASSERT_TRUE(server.Started());
    std::string number;
    char c;
    while (read(displayPipe[0], &c, 1) == 1 && c != '\n') number += c;
    close(displayPipe[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
    const std::string display = ":" + number;

    // The program runs against the copied data folder on the virtual display through the xcb
    // platform.
    test::CChild program({MAROVAN_PROGRAM, "--data", m_dir.string()},
                         {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"});
    ASSERT_TRUE(program.Started());
    const QImage sheet(QString::fromStdString((test::SourceData() / "駒_１文字.png").string()));
    const fs::path dump = m_dir / "screen.xwd";
    std::optional<QPoint> board;
    QImage screen;
    // Every 300 ms, up to 60 seconds, the root window is dumped and searched for the board until
    // it is found.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!board && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Fails at once if the program has exited, instead of waiting out the deadline.
        ASSERT_TRUE(program.Running()) << "marovan ended";
        FILE* out = std::fopen(dump.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        const bool dumped =
            test::RunToEnd({"xwd", "-root", "-silent", "-display", display}, fileno(out)) == 0;
        std::fclose(out);
        // A failed xwd run is retried on the next pass.
        if (!dumped) continue;
        screen = ReadXwd(test::ReadBytes(dump));
        ASSERT_FALSE(screen.isNull()) << "unreadable window dump";
        board = test::FindBoard(screen);
    }
    ASSERT_TRUE(board) << "no board on the screen";
    // Black's king stands on 5九, two pixels low, as the sheet draws it.
    const QRect cell = SpriteCell(8);
    int compared = 0, equal = 0;
    for (int dy = 0; dy < kSpriteHeight; ++dy) {
        for (int dx = 0; dx < kSpriteWidth; ++dx) {
            // The sheet pixel is made opaque so it compares with the screen's RGB32 pixels.
            const QRgb want = sheet.pixel(cell.left() + dx, cell.top() + dy) | 0xFF000000;
            // Transparent-key pixels are skipped, because the board shows through there.
            if (want == kTransparentKey) continue;
            ++compared;
            equal += screen.pixel(board->x() + 240 + dx, board->y() + 512 + 2 + dy) == want;
        }
    }
    // At least 1000 opaque pixels must be compared, and every one must match the screen.
    EXPECT_GT(compared, 1000);
    EXPECT_EQ(equal, compared);
}

}  // namespace
}  // namespace marovan
