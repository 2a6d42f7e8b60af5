// Starts the desktop program on a virtual X display and looks for the board in a picture of the screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstring>
#include <thread>

#include "gui/datafiles.h"
#include "gui/piecesprites.h"
#include "gui/qtapp.h"
#include "support/temp_folder.h"

extern char** environ;

namespace marovan {
namespace {

namespace fs = std::filesystem;

bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Starts a program found on PATH (or by its path), with more environment and standard output to
// stdoutFd when it is not -1; the process id, or -1.
pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& extraEnv, int stdoutFd) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env(extraEnv);
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// A child process that is killed and reaped when the object goes.
class CChild {
public:
    CChild(std::vector<std::string> args, const std::vector<std::string>& extraEnv)
        : m_pid(Spawn(std::move(args), extraEnv, -1)) {}
    ~CChild() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    bool Started() const { return m_pid > 0; }
    bool Running() const { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_pid;
};

// Runs a command to its end; true when it exits with 0.
bool RunToEnd(std::vector<std::string> args, int stdoutFd) {
    const pid_t pid = Spawn(std::move(args), {}, stdoutFd);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

uint32_t Be32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
}

// An X window dump of a screen of depth 24 with 24 or 32 bits a pixel, as xwd writes it.
QImage ReadXwd(const std::string& b) {
    if (b.size() < 100 || Be32(b, 4) != 7 || Be32(b, 8) != 2 || Be32(b, 12) != 24) return {};
    const uint32_t headerSize = Be32(b, 0), width = Be32(b, 16), height = Be32(b, 20);
    const bool lsbFirst = Be32(b, 28) == 0;
    const uint32_t bytesPerLine = Be32(b, 48), colours = Be32(b, 76);
    const uint32_t step = Be32(b, 44) / 8;
    const size_t start = headerSize + 12 * size_t(colours);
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
                const uint32_t byte = uint8_t(b[at + (lsbFirst ? k : step - 1 - k)]);
                v |= byte << (8 * k);
            }
            image.setPixel(int(x), int(y), 0xFF000000 | v);
        }
    }
    return image;
}

// The board's top-left corner on the screen: found by the shadow band right of it (3 pixels of
// (140,120,80) from 2 below the board's top), then checked by the outer grid lines.
std::optional<QPoint> FindBoard(const QImage& screen) {
    const QRgb shadow = qRgb(140, 120, 80);
    for (int x = 541; x + 2 < screen.width(); ++x) {
        int run = 0;
        for (int y = 0; y < screen.height(); ++y) {
            run = screen.pixel(x, y) == shadow && screen.pixel(x + 2, y) == shadow ? run + 1 : 0;
            if (run != 570) continue;
            const QPoint corner(x - 541, y - 569 - 2);
            if (screen.pixel(x - 1, y - 300) != shadow &&
                screen.pixel(corner.x(), corner.y() + 300) == qRgb(0, 0, 0) &&
                screen.pixel(corner.x() + 540, corner.y() + 300) == qRgb(0, 0, 0)) {
                return corner;
            }
        }
    }
    return std::nullopt;
}

class RealWindowTest : public test::TempFolderTest {};

TEST_F(RealWindowTest, TheProgramOnAVirtualDisplayShowsTheBoard) {
    if (!OnPath("Xvfb") || !OnPath("xwd")) GTEST_SKIP() << "Xvfb or xwd missing: run scripts/setup";
    for (const char* name : {datafile::kBoardImage, "駒_１文字.png", "Koma_一文字.png", datafile::kToolbar}) {
        fs::copy_file(test::SourceData() / name, m_dir / name);
    }
    int displayPipe[2];
    ASSERT_EQ(pipe(displayPipe), 0);
    CChild server({"Xvfb", "-displayfd", std::to_string(displayPipe[1]), "-screen", "0", "1280x1024x24",
                   "-nolisten", "tcp"},
                  {});
    close(displayPipe[1]);
    ASSERT_TRUE(server.Started());
    std::string number;
    char c;
    while (read(displayPipe[0], &c, 1) == 1 && c != '\n') number += c;
    close(displayPipe[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
    const std::string display = ":" + number;

    CChild program({MAROVAN_PROGRAM, "--data", m_dir.string()},
                   {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"});
    ASSERT_TRUE(program.Started());
    const QImage sheet(QString::fromStdString((test::SourceData() / "駒_１文字.png").string()));
    const fs::path dump = m_dir / "screen.xwd";
    std::optional<QPoint> board;
    QImage screen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!board && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(program.Running()) << "marovan ended";
        FILE* out = std::fopen(dump.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        const bool dumped = RunToEnd({"xwd", "-root", "-silent", "-display", display}, fileno(out));
        std::fclose(out);
        if (!dumped) continue;
        screen = ReadXwd(test::ReadBytes(dump));
        ASSERT_FALSE(screen.isNull()) << "unreadable window dump";
        board = FindBoard(screen);
    }
    ASSERT_TRUE(board) << "no board on the screen";
    // Black's king stands on 5九, two pixels low, as the sheet draws it.
    const QRect cell = SpriteCell(8);
    int compared = 0, equal = 0;
    for (int dy = 0; dy < kSpriteHeight; ++dy) {
        for (int dx = 0; dx < kSpriteWidth; ++dx) {
            const QRgb want = sheet.pixel(cell.left() + dx, cell.top() + dy) | 0xFF000000;
            if (want == kTransparentKey) continue;
            ++compared;
            equal += screen.pixel(board->x() + 240 + dx, board->y() + 512 + 2 + dy) == want;
        }
    }
    EXPECT_GT(compared, 1000);
    EXPECT_EQ(equal, compared);
}

}  // namespace
}  // namespace marovan
