// The desktop program's command line: screenshots, data drawing and bad arguments.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>

#include "gui/boardfinder.h"
#include "gui/childprocess.h"
#include "gui/qtapp.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

// Runs the built program as a child process, with each test's standard error kept in a file in the
// temporary folder.
class ProgramTest : public test::TempFolderTest {
protected:
    // Runs marovan with the arguments; its exit code, standard error in `errors`.
    int Marovan(std::vector<std::string> args, std::string& errors) {
        // The program path goes first as the child's argv[0].
        args.insert(args.begin(), MAROVAN_PROGRAM);
        const std::filesystem::path log = m_dir / "stderr.txt";
        FILE* err = std::fopen(log.c_str(), "wb");
        // The log file's descriptor becomes the child's standard error, so the messages survive
        // until it ends.
        const int code = test::RunToEnd(std::move(args), -1, fileno(err));
        std::fclose(err);
        errors = test::ReadBytes(log);
        return code;
    }
};

TEST_F(ProgramTest, ScreenshotDrawsTheMainWindowWithTheBoardAtItsPlace) {
    const std::string png = (m_dir / "shot.png").string();
    std::string errors;
    // On failure the child's error output is printed with the assertion.
    ASSERT_EQ(Marovan({"--screenshot", png, "--moves", "7g7f", "3c3d", "--flip"}, errors), 0) << errors;
    const QImage shot(QString::fromStdString(png));
    ASSERT_EQ(shot.width(), 1032);
    // The board is searched for in the picture, so the check below is relative to wherever the
    // bars leave it.
    const auto board = test::FindBoard(shot);
    ASSERT_TRUE(board);
    // The client area starts below the menu and tool bars; the marker stands on 3四, flipped.
    const int x = board->x() + 2 * 60, y = board->y() + 5 * 64;
    // Sampled five pixels inside the square, the marker must have this exact colour.
    EXPECT_EQ(shot.pixel(x + 5, y + 5), qRgb(255, 80, 60));
}

// Usage mistakes end with code 2, and failures while doing the work (a refused move, a bad
// position, an unwritable path) end with code 1.
TEST_F(ProgramTest, BadArgumentsAndRefusedMovesEndWithAClearError) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{"--bogus"}, 2, "unknown option --bogus"},
        {{"--screenshot"}, 2, "--screenshot needs a value"},
        {{"--flip"}, 2, "go with --screenshot"},
        {{"a.kif", "b.kif"}, 2, "more than one record file"},
        {{"--screenshot", "x.png", "--moves", "7g7f", "7g7f"}, 1, "指し手が無効 ： 7g7f"},
        {{"--screenshot", "x.png", "--sfen", "not a position"}, 1, "SFEN"},
        {{"--screenshot", "/nonexistent/dir/x.png"}, 1, "cannot write /nonexistent/dir/x.png"},
        {{"--generate-data", "/proc/no/such"}, 1, "cannot create"},
    };
    // Each case also prints its first argument and the child's errors, so a failing case can be
    // told apart.
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(Marovan(c.args, errors), c.code) << c.args[0] << " " << errors;
        // The message only has to appear somewhere in standard error.
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

}  // namespace
}  // namespace marovan
