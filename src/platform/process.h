#pragma once
// Running another program with an argument list: no shell sees the arguments.
#include <string>
#include <vector>

namespace marovan {

// Runs args[0] (searched on PATH) with the arguments and waits for it. Its exit code, or -1 when it
// could not be started or did not exit normally.
int RunProgram(const std::vector<std::string>& args);

}  // namespace marovan
