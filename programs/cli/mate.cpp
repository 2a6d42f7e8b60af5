// marovan-cli mate [--sfen SFEN] [--moves M ...] [--time SECONDS] [--hash MB] [--quiet]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "board/sfen.h"
#include "cli/command.h"
#include "cli/searchsetup.h"
#include "search/dfpn.h"
#include "search/dfpnprogress.h"

namespace marovan::cli {

namespace {

constexpr const char* kUsage =
    "usage: marovan-cli mate [--sfen SFEN] [--moves M1 M2 ...] [--time SECONDS] [--hash MB] [--quiet]\n"
    "  solves the position as a mate problem with the proof-number solver (SECONDS, 10 by default;\n"
    "  a table of MB, 64 by default) and prints the mate line in USI moves, then 'mate PLIES nodes N\n"
    "  time_ms T', 'nomate nodes N time_ms T' or 'timeout nodes N time_ms T'. Progress goes to\n"
    "  standard error every second unless --quiet.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

int Mate(const std::vector<std::string>& args) {
    CSearchSetupArgs setup;
    double seconds = 10;
    bool quiet = false;
    for (size_t i = 0; i < args.size(); ++i) {
        bool bad = false;
        if (TakeSetupOption(args, i, setup, bad)) {
            if (bad) return Usage();
            continue;
        }
        if (args[i] == "--time" && i + 1 < args.size()) {
            char* end = nullptr;
            const double v = std::strtod(args[++i].c_str(), &end);
            if (end == args[i].c_str() || *end != '\0' || !(v > 0) || v > 86400) {
                std::fprintf(stderr, "marovan-cli: --time must be a number of seconds above 0\n");
                return kExitUsage;
            }
            seconds = v;
        } else if (args[i] == "--quiet") {
            quiet = true;
        } else {
            return Usage();
        }
    }

    auto start = std::make_unique<CBoard>();
    auto moves = std::make_unique<CSSTList<CSearch::kMaxRecord>>();
    if (!ReadSearchPosition(setup, *start, *moves)) return kExitRefused;
    auto board = std::make_unique<CBoard>(*start);
    for (const CSST& m : *moves) board->Move(m);
    board->CommitMoves();

    CDfpnTable table;
    if (!table.Init(static_cast<size_t>(setup.m_nHashMB))) {
        std::fprintf(stderr, "marovan-cli: no memory for a table of %d MB\n", setup.m_nHashMB);
        return kExitRefused;
    }
    CDfpnLimits limits;
    limits.m_dSeconds = seconds;
    if (!quiet) {
        limits.m_Progress = [](const CDfpnProgress& p) {
            std::fprintf(stderr, "%s\n", DfpnProgressText(p).c_str());
        };
    }
    // The solver keeps its frames on the heap: the main thread's stack is enough.
    CDfpnSolver solver(table);
    const CDfpnResult result = solver.Solve(*board, limits);
    const long long ms = static_cast<long long>(result.m_dSeconds * 1000.0 + 0.5);
    const unsigned long long nodes = result.m_nNodes;
    switch (result.m_eOutcome) {
        case DfpnOutcome::kMate: {
            std::string line;
            for (const CSST& m : result.m_Line) {
                if (!line.empty()) line += ' ';
                line += GetUsiMove(m);
            }
            std::printf("pv %s\n", line.c_str());
            std::printf("mate %d nodes %llu time_ms %lld\n", static_cast<int>(result.m_Line.size()), nodes,
                        ms);
            break;
        }
        case DfpnOutcome::kNoMate:
            std::printf("nomate nodes %llu time_ms %lld\n", nodes, ms);
            break;
        case DfpnOutcome::kTimeOut:
        case DfpnOutcome::kStopped:
            std::printf("timeout nodes %llu time_ms %lld\n", nodes, ms);
            break;
    }
    return kExitOk;
}

CliCommand reg("mate",
               "mate [--sfen SFEN] [--moves M1 M2 ...] [--time SECONDS] [--hash MB]   solve a mate problem",
               &Mate);

}  // namespace

}  // namespace marovan::cli
