#pragma once
// Runs the built marovan-cli as a user would, for the end-to-end tests of its subcommands.
#include <string>

namespace marovan::test {

struct CliRun {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs "marovan-cli ARGS" (ARGS already quoted for the shell) and catches what it prints.
CliRun RunCli(const std::string& args);

}  // namespace marovan::test
