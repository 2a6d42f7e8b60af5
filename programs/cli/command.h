#pragma once
// The subcommands of marovan-cli. Each command file registers itself with a static CliCommand.
#include <string>
#include <vector>

namespace marovan::cli {

// Exit statuses shared by every subcommand.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;  // input refused (bad position, move, file)
inline constexpr int kExitUsage = 2;    // wrong usage

using CommandFn = int (*)(const std::vector<std::string>& args);

struct CliCommand {
    CliCommand(const char* name, const char* usage, CommandFn fn);
};

struct CommandEntry {
    const char* name;
    const char* usage;
    CommandFn fn;
};
const std::vector<CommandEntry>& Commands();

}  // namespace marovan::cli
