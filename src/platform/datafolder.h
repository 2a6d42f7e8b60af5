#pragma once
// Where the program's data files live.
#include <filesystem>
#include <string>

namespace marovan {

// The folder named on the command line (--data DIR), else MAROVAN_DATA, else "Data" beside the program.
std::filesystem::path DataFolder(const std::string& option = {});
// The running program's file; empty when it cannot be found.
std::filesystem::path ProgramFile();

}  // namespace marovan
