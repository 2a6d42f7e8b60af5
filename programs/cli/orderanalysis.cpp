// marovan-cli order-analysis [DIR] [--out DIR] [--data DIR]: the debug command 指し手解析 over the KIF
// and KI2 records of DIR (default: SSTAnalysis beside the data folder).
#include "app/orderanalysis.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/command.h"
#include "eval/param.h"
#include "platform/datafolder.h"

namespace marovan::cli {

namespace {

constexpr const char* kUsage =
    "usage: marovan-cli order-analysis [DIR] [--out DIR] [--data DIR]\n"
    "  ranks every played move of the *.KI? records of DIR (default: SSTAnalysis beside the data folder)\n"
    "  in the generator's move order, prints the report per stage and writes the badly ordered\n"
    "  positions to 読みもれ局面.txt in the --out folder (default: beside the data folder)\n";

// --data and --out each take a value. At most one bare argument is accepted, and it is the records
// folder. Any other "--" option, or a second bare argument, prints the usage text.
int OrderAnalysis(const std::vector<std::string>& args) {
    std::string data, out, folder;
    for (size_t i = 0; i < args.size(); ++i) {
        if (TakeValue(args, i, "--data", data) || TakeValue(args, i, "--out", out)) continue;
        if (args[i].starts_with("--") || !folder.empty()) {
            std::fputs(kUsage, stderr);
            return kExitUsage;
        }
        folder = args[i];
    }
    const std::filesystem::path dataFolder = DataFolder(data);
    // Both defaults are resolved against the parent of the data folder: the records are read from
    // kOrderAnalysisFolder beside it, and the output goes beside it.
    const std::filesystem::path beside = dataFolder.parent_path();
    CShogiParamManager params(dataFolder);
    // The parameters are loaded before the analysis is built from them and from the data folder's
    // Form.dat.
    params.Load();
    COrderAnalysis analysis(params, dataFolder / "Form.dat");
    const bool ok =
        analysis.Run(folder.empty() ? beside / kOrderAnalysisFolder : std::filesystem::path(folder),
                     out.empty() ? beside : std::filesystem::path(out));
    // The report is printed even when Run fails, with its carriage returns removed; only the exit
    // code tells the two cases apart.
    std::fputs(WithoutCarriageReturns(analysis.Text()).c_str(), stdout);
    return ok ? kExitOk : kExitRefused;
}

CliCommand reg("order-analysis",
               "order-analysis [DIR] [--out DIR] [--data DIR]   the move-ordering analysis 指し手解析",
               &OrderAnalysis);

}  // namespace

}  // namespace marovan::cli
