// marovan-cli gen-params DIR: writes the default evaluation parameter files.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/command.h"
#include "eval/paramdefaults.h"

namespace marovan::cli {

namespace {

// Exactly one argument is accepted. The folder tree is created (an existing one is fine), the
// defaults are written, and then the path of each parameter set under DIR is printed.
int GenParams(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: marovan-cli gen-params DIR\n");
        return kExitUsage;
    }
    const std::filesystem::path dir = args[0];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "marovan-cli: cannot create %s: %s\n", dir.string().c_str(),
                     ec.message().c_str());
        return kExitRefused;
    }
    // A write failure returns the refused code without printing a message here.
    if (!WriteDefaultParams(dir)) return kExitRefused;
    // The printed paths are formed by ParamPath for DIR, one per name in kSetNames, in that order.
    for (const char* name : CShogiParamManager::kSetNames) {
        std::printf("%s\n", CShogiParamManager::ParamPath(dir, name).string().c_str());
    }
    return kExitOk;
}

CliCommand reg("gen-params", "gen-params DIR   write the default evaluation parameter files", &GenParams);

}  // namespace

}  // namespace marovan::cli
