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

namespace {

// Runs `binary` with the shell text `args` (and redirections added here), optionally fed by `feeder`.
CliRun RunIn(const std::string& program, const std::string& args, const std::string& feeder) {
    CliRun r;
    const fs::path binary = fs::path(MAROVAN_BINARY_DIR) / program;
    if (!fs::exists(binary)) {
        ADD_FAILURE() << "build " << program << " first: " << binary;
        return r;
    }
    // A folder of its own for each run, so that runs from parallel tests do not meet.
    static std::atomic<int> runs{0};
    const fs::path dir = fs::temp_directory_path() /
                         ("marovan-cli-run-" + std::to_string(::getpid()) + "-" + std::to_string(runs++));
    fs::create_directories(dir);
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on a chain of string additions.
    std::string cmd = feeder.empty() ? "" : "{ " + feeder + "; } | ";
    for (const std::string& part :
         {std::string("'"), binary.string(), std::string("' "), args, std::string(" >'"),
          (dir / "out").string(), std::string("' 2>'"), (dir / "err").string()}) {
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

// The text as a single-quoted shell word.
std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace

CliRun RunCli(const std::string& args) { return RunIn("marovan-cli", args, ""); }

CliRun RunProgramWithInput(const std::string& program, const std::string& input, double pauseSeconds,
                           const std::string& lastLine) {
    return RunProgramWithSteps(program, {{input, pauseSeconds}, {lastLine + "\n"}});
}

CliRun RunProgramWithSteps(const std::string& program, const std::vector<InputStep>& steps,
                           const std::string& firstFile) {
    std::string feeder = "true";
    if (!firstFile.empty()) feeder += "; cat " + ShellQuoted(firstFile);
    for (const InputStep& step : steps) {
        feeder += "; printf '%s' ";
        feeder += ShellQuoted(step.text);
        if (step.pauseSeconds > 0) {
            feeder += "; sleep ";
            feeder += std::to_string(step.pauseSeconds);
        }
    }
    return RunIn(program, "", feeder);
}

}  // namespace marovan::test
