// marovan-cli eval [--sfen SFEN] [--moves M ...] [--level L] [--data DIR]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "board/handicap.h"
#include "board/sfen.h"
#include "cli/command.h"
#include "platform/datafolder.h"
#include "eval/evaluate.h"
#include "eval/param.h"
#include "eval/progress.h"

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

std::string WithoutCarriageReturns(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\r') out += c;
    }
    return out;
}

int Eval(const std::vector<std::string>& args) {
    std::string sfen, data;
    bool haveSfen = false;
    std::vector<std::string> moves;
    int level = kEvalLevelFull;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--sfen") {
            if (haveSfen || i + 1 >= args.size()) return Usage();
            haveSfen = true;
            sfen = args[++i];
            // An unquoted SFEN arrives as several arguments: take them up to the next option.
            while (i + 1 < args.size() && !args[i + 1].starts_with("--")) sfen += ' ' + args[++i];
        } else if (a == "--moves") {
            while (i + 1 < args.size() && !args[i + 1].starts_with("--")) moves.push_back(args[++i]);
        } else if (a == "--level" && i + 1 < args.size()) {
            char* end = nullptr;
            const long v = std::strtol(args[++i].c_str(), &end, 10);
            if (end == args[i].c_str() || *end != '\0' || v < 1 || v > kEvalLevelFull) {
                std::fprintf(stderr, "marovan-cli: level must be 1..%d\n", kEvalLevelFull);
                return kExitUsage;
            }
            level = static_cast<int>(v);
        } else if (a == "--data" && i + 1 < args.size()) {
            data = args[++i];
        } else {
            return Usage();
        }
    }

    auto board = std::make_unique<CBoard>();
    // The reader has written its one error line.
    if (!(haveSfen ? ReadSFEN(*board, sfen) : SetHandicap(*board, 0))) return kExitRefused;
    for (const std::string& text : moves) {
        CSST m;
        if (!ReadUsiMove(*board, text, m)) {
            std::fprintf(stderr, "marovan-cli: move %d '%s' is not a legal move in this position\n",
                         board->m_nTesuu + 1, text.c_str());
            return kExitRefused;
        }
        board->Move(m);
        board->CommitMoves();
    }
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
