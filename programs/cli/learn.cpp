// marovan-cli learn progress DIR [--data DIR], and the dispatch of the other learn subcommands
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/progresslearning.h"
#include "cli/args.h"
#include "cli/command.h"
#include "cli/learncommands.h"
#include "platform/datafolder.h"

namespace marovan::cli {

namespace {

// Printed to standard error whenever Learn or Progress rejects its arguments; the extract and fit
// lines only describe those subcommands, which check their own arguments in their own functions.
constexpr const char* kUsage =
    "usage: marovan-cli learn progress DIR [--data DIR]\n"
    "         progress learning: the even-game records of DIR (*.kif, *.ki2, *.csa in any case) give\n"
    "         PhaseIN.txt in the data folder, and the fitted weights are appended to PhaseOUT.txt there\n"
    "       marovan-cli learn extract OUT FILE|DIR... [--from PLY]\n"
    "         appends the training positions of the records (from ply 16 on, not mated, no capture\n"
    "         winning material at once, no repeats) to OUT, skipping records OUT already holds\n"
    "       marovan-cli learn fit POSITIONS LABELS OUTDIR [options]   (learn fit alone for its options)\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// args[0] is the word "progress", so parsing starts at index 1. Exactly one folder is accepted,
// plus an optional --data value. For example, "progress games --data d" gives folder "games" and
// data "d". A second folder, or any other "--" word, prints the usage.
int Progress(const std::vector<std::string>& args) {
    std::string data, folder;
    for (size_t i = 1; i < args.size(); ++i) {
        if (TakeValue(args, i, "--data", data)) continue;
        if (args[i].starts_with("--") || !folder.empty()) return Usage();
        folder = args[i];
    }
    if (folder.empty()) return Usage();
    if (!std::filesystem::is_directory(folder)) {
        std::fprintf(stderr, "marovan-cli learn: no folder %s\n", folder.c_str());
        return kExitRefused;
    }
    CProgressLearning learning(DataFolder(data), folder);
    // Run is given a stop flag that nothing here ever sets, so the command never asks the learning
    // to stop early.
    const std::atomic<bool> never{false};
    const CProgressLearningOutcome outcome = learning.Run(never);
    // The regression text is printed only when it is non-empty; the message text is always
    // printed.
    if (!outcome.m_RegressionBox.empty()) std::printf("%s\n", outcome.m_RegressionBox.c_str());
    std::printf("%s\n", outcome.m_MessageBox.c_str());
    // Only the Done outcome exits with kExitOk; every other kind exits with kExitRefused.
    return outcome.m_eKind == CProgressLearningOutcome::Kind::Done ? kExitOk : kExitRefused;
}

// The whole vector, subcommand included, goes to each handler, so every handler skips index 0.
int Learn(const std::vector<std::string>& args) {
    if (args.empty()) return Usage();
    if (args[0] == "progress") return Progress(args);
    if (args[0] == "extract") return LearnExtract(args);
    if (args[0] == "fit") return LearnFit(args);
    return Usage();
}

// Binds the name "learn" and its one-line help to Learn through CliCommand.
const CliCommand kCommand("learn", "learn progress|extract|fit ...  (learning tools; learn alone for usage)",
                          Learn);

}  // namespace

}  // namespace marovan::cli
