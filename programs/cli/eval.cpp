// marovan-cli eval [--sfen SFEN] [--moves M ...] [--level L] [--data DIR]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "board/progress.h"
#include "cli/args.h"
#include "cli/command.h"
#include "eval/evaluate.h"
#include "eval/param.h"
#include "platform/datafolder.h"

namespace marovan::cli {

namespace {

constexpr const char* kUsage =
    "usage: marovan-cli eval [--sfen SFEN] [--moves M1 M2 ...] [--level L] [--data DIR]\n"
    "  prints the evaluation breakdown (every term), then 'eval N': the score at level L (1..37,\n"
    "  default 37) from 先手's point of view\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

int Eval(const std::vector<std::string>& args) {
    CPositionArgs position;
    std::string data;
    int level = kEvalLevelFull;
    for (size_t i = 0; i < args.size(); ++i) {
        bool bad = false;
        if (TakePositionOption(args, i, position, bad)) {
            if (bad) return Usage();
        } else if (args[i] == "--level" && i + 1 < args.size()) {
            char* end = nullptr;
            const long v = std::strtol(args[++i].c_str(), &end, 10);
            if (end == args[i].c_str() || *end != '\0' || v < 1 || v > kEvalLevelFull) {
                std::fprintf(stderr, "marovan-cli: level must be 1..%d\n", kEvalLevelFull);
                return kExitUsage;
            }
            level = static_cast<int>(v);
        } else if (!TakeValue(args, i, "--data", data)) {
            return Usage();
        }
    }

    auto board = std::make_unique<CBoard>();
    if (!SetUpPosition(position, *board)) return kExitRefused;
    // Moves leave progress as it was at set-up; the position evaluated here is a root of its own.
    CalcProgress(*board);

    // Missing parameter files are reported and leave their values at zero; the evaluation still runs.
    CShogiParamManager params(DataFolder(data));
    params.Load();

    CEvalContext ctx;
    ctx.m_pParam = &params;
    std::string text;
    EvaluateBreakdown(ctx, *board, nullptr, nullptr, text);
    ctx.m_nLevel = level;
    const int score = Evaluate(ctx, *board, nullptr, nullptr, false);
    std::fputs(WithoutCarriageReturns(text).c_str(), stdout);
    std::printf("eval %d\n", score);
    return kExitOk;
}

CliCommand reg("eval",
               "eval [--sfen SFEN] [--moves M1 M2 ...] [--level L] [--data DIR]   evaluate a position",
               &Eval);

}  // namespace

}  // namespace marovan::cli
