// marovan-cli: the command-line tools of Marovan.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command.h"
#include "platform/infowindow.h"

namespace marovan::cli {

// A function-local static is built on first use, so CliCommand objects in other files can register
// during static initialization whatever order those files are initialized in.
static std::vector<CommandEntry>& Registry() {
    static std::vector<CommandEntry> commands;
    return commands;
}

// Each file-scope `reg` object appends its entry while statics are initialized. The list, and so
// the help text, follows that order, which is not fixed across files.
CliCommand::CliCommand(const char* name, const char* usage, CommandFn fn) {
    Registry().push_back({name, usage, fn});
}

const std::vector<CommandEntry>& Commands() { return Registry(); }

static void PrintUsage(FILE* out) {
    std::fprintf(out, "usage: marovan-cli COMMAND [ARGS...]\n\ncommands:\n");
    for (const CommandEntry& c : Commands()) std::fprintf(out, "  %s\n", c.usage);
}

}  // namespace marovan::cli

int main(int argc, char** argv) {
    using namespace marovan::cli;
    // No window here: error lines go to standard error.
    marovan::TheInfoWindow().SetCommandLineMode(true);
    // No command, "help" or "--help" prints the list to stdout and returns success.
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        PrintUsage(stdout);
        return kExitOk;
    }
    // The first registered entry whose name matches is run, so a duplicate name registered later
    // is never reached.
    for (const CommandEntry& c : Commands()) {
        if (std::strcmp(argv[1], c.name) == 0) {
            // Only the arguments after the command name are passed on, and the command's return
            // value becomes the exit code.
            return c.fn(std::vector<std::string>(argv + 2, argv + argc));
        }
    }
    // An unknown command prints its name and the command list to stderr, with the usage code.
    std::fprintf(stderr, "marovan-cli: unknown command '%s'\n", argv[1]);
    PrintUsage(stderr);
    return kExitUsage;
}
