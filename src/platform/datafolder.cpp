/*
 * Resolves the data folder by precedence, locating the program through the Linux /proc link to its
 * executable.
 */
#include "platform/datafolder.h"

#include <cstdlib>

namespace marovan {

std::filesystem::path DataFolder(const std::string& option) {
    if (!option.empty()) return option;
    if (const char* env = std::getenv("MAROVAN_DATA"); env != nullptr && *env != '\0') return env;
    const std::filesystem::path exe = ProgramFile();
    // An unknown program file falls back to "Data" relative to the current directory.
    return exe.empty() ? std::filesystem::path("Data") : exe.parent_path() / "Data";
}

std::filesystem::path ProgramFile() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe;
}

}  // namespace marovan
