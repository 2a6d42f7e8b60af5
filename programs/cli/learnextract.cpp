// marovan-cli learn extract OUT FILE|DIR... [--from PLY]
#include "app/learnextract.h"

#include <cstdio>

#include "cli/args.h"
#include "cli/command.h"
#include "cli/learncommands.h"

namespace marovan::cli {

// args[0] is "extract". The first word that is not an option becomes OUT, and each later one is an
// input file or folder. --from takes the next word as its value, and any other "--" word is
// refused by name.
int LearnExtract(const std::vector<std::string>& args) {
    std::string out, from;
    std::vector<std::filesystem::path> inputs;
    for (size_t i = 1; i < args.size(); ++i) {
        if (TakeValue(args, i, "--from", from)) continue;
        if (args[i].starts_with("--")) {
            std::fprintf(stderr, "marovan-cli learn extract: unknown option %s\n", args[i].c_str());
            return kExitUsage;
        }
        if (out.empty())
            out = args[i];
        else
            inputs.emplace_back(args[i]);
    }
    // Without --from the start ply is kExtractFromPly. A given --from must read as an integer from
    // 0 to 1000, and OUT with at least one input is required.
    int fromPly = kExtractFromPly;
    if (out.empty() || inputs.empty() || (!from.empty() && !ReadInt(from, 0, 1000, fromPly))) {
        std::fputs("usage: marovan-cli learn extract OUT FILE|DIR... [--from PLY]\n", stderr);
        return kExitUsage;
    }
    const CExtractSummary s = ExtractToFile(out, RecordFilesOf(inputs), fromPly);
    std::printf("games %d (already there %d, skipped %d), positions appended %d, in the file %d\n",
                s.m_nGames, s.m_nDone, s.m_nSkipped, s.m_nPositions, s.m_nTotal);
    // The summary is printed even when writing failed; only a failed write turns the exit code
    // into kExitRefused.
    return s.m_bWriteFailed ? kExitRefused : kExitOk;
}

}  // namespace marovan::cli
