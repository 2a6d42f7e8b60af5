#pragma once
// Runs the built marovan-cli as a user would, for the end-to-end tests of its subcommands.
#include <string>
#include <vector>

namespace marovan::test {

struct CliRun {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs "marovan-cli ARGS" (ARGS already quoted for the shell) and catches what it prints.
CliRun RunCli(const std::string& args);
// Runs a built program of the project, feeding it `input` on standard input, then after `pauseSeconds`
// the line `lastLine` (a protocol's "quit", so that the program answers before it is told to end).
CliRun RunProgramWithInput(const std::string& program, const std::string& input, double pauseSeconds,
                           const std::string& lastLine);

// A piece of standard input and the pause after it.
struct InputStep {
    std::string text;
    double pauseSeconds = 0;
};
// Runs a built program of the project, feeding it the steps in turn, after the bytes of `firstFile`
// when one is named (input too long for a command line).
CliRun RunProgramWithSteps(const std::string& program, const std::vector<InputStep>& steps,
                           const std::string& firstFile = "");

}  // namespace marovan::test
