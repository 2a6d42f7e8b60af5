#include "support/cli_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "support/temp_folder.h"

namespace marovan::test {

namespace fs = std::filesystem;

CliRun RunCli(const std::string& args) {
    CliRun r;
    const fs::path binary = fs::path(MAROVAN_BINARY_DIR) / "marovan-cli";
    if (!fs::exists(binary)) {
        ADD_FAILURE() << "build marovan-cli first: " << binary;
        return r;
    }
    // A folder of its own for each run, so that runs from parallel tests do not meet.
    static std::atomic<int> runs{0};
    const fs::path dir =
        fs::temp_directory_path() / ("marovan-cli-run-" + std::to_string(::getpid()) + "-" + std::to_string(runs++));
    fs::create_directories(dir);
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on a chain of string additions.
    std::string cmd = "'";
    for (const std::string& part : {binary.string(), std::string("' "), args, std::string(" >'"), (dir / "out").string(),
                                    std::string("' 2>'"), (dir / "err").string()}) {
        cmd += part;
    }
    cmd += "'";
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadBytes(dir / "out");
    r.err = ReadBytes(dir / "err");
    std::error_code ec;
    fs::remove_all(dir, ec);
    return r;
}

}  // namespace marovan::test
