// marovan-cli mate and search, end to end: the result lines and the refused input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace marovan {
namespace {

namespace fs = std::filesystem;

struct CliRun {
    int status = -1;
    std::string out;
    std::string lastLine;
};

class SearchCli : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("marovan-search-cli-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        ASSERT_TRUE(fs::exists(Binary())) << "build marovan-cli first: " << Binary();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    static fs::path Binary() { return fs::path(MAROVAN_BINARY_DIR) / "marovan-cli"; }

    // Runs "marovan-cli ARGS" (ARGS already quoted for the shell) with the smallest tables.
    CliRun Run(const std::string& args) {
        const fs::path out = m_dir / "out";
        std::string cmd = "'";
        cmd += Binary().string();
        cmd += "' ";
        cmd += args;
        cmd += " --hash 32 >'";
        cmd += out.string();
        cmd += "' 2>/dev/null";
        const int raw = std::system(cmd.c_str());
        CliRun r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(out);
        std::ostringstream s;
        s << in.rdbuf();
        r.out = s.str();
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) r.lastLine = line;
        }
        return r;
    }

    fs::path m_dir;
};

TEST_F(SearchCli, MatePrintsTheLineAndEndsWithTheMateLine) {
    const CliRun r = Run("mate --sfen '4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l16p 1' --time 2");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("pv G*5b\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::regex_match(r.lastLine, std::regex("mate 1 nodes [0-9]+ time_ms [0-9]+"))) << r.lastLine;
    // Moves from the start position are played first; a position without a mate says so.
    const CliRun none = Run("mate --moves 7g7f 3c3d --time 0.3");
    EXPECT_EQ(none.status, 0);
    EXPECT_TRUE(std::regex_match(none.lastLine, std::regex("nomate nodes [0-9]+ time_ms [0-9]+")))
        << none.lastLine;
}

TEST_F(SearchCli, SearchEndsWithBestMoveScoreNodesAndSpeed) {
    const CliRun r = Run("search --level 8 --moves 7g7f");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_match(
        r.lastLine,
        std::regex("bestmove [1-9][a-i][1-9][a-i]\\+? score -?[0-9]+ nodes [1-9][0-9]* nps [0-9]+")))
        << r.lastLine;
}

TEST_F(SearchCli, RefusedInputGetsAStatusAndNoSearch) {
    struct Case {
        const char* args;
        int status;
    } cases[] = {
        {"mate --sfen 'not a position'", 1},
        {"mate --moves 7g7f 7g7f", 1},
        {"mate --time -1", 2},
        {"mate --time", 2},
        {"search", 2},
        {"search --level 99", 2},
        {"search --level 10 --frobnicate", 2},
    };
    for (const Case& c : cases) {
        const CliRun r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out.find("bestmove"), std::string::npos) << c.args;
    }
}

}  // namespace
}  // namespace marovan
