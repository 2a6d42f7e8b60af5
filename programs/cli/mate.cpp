// marovan-cli mate [--sfen SFEN] [--moves M ...] [--time SECONDS] [--hash MB] [--log]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "board/sfen.h"
#include "cli/command.h"
#include "cli/searchsetup.h"
#include "platform/sysinfo.h"
#include "search/searchlimits.h"
#include "search/tsumeroot.h"

namespace marovan::cli {

namespace {

constexpr const char* kUsage =
    "usage: marovan-cli mate [--sfen SFEN] [--moves M1 M2 ...] [--time SECONDS] [--hash MB] [--log]\n"
    "  solves the position as a mate problem (level 34, SECONDS per move, 10 by default) and prints\n"
    "  the mate line in USI moves, then 'mate PLIES nodes N time_ms T' or 'nomate nodes N time_ms T'\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

int Mate(const std::vector<std::string>& args) {
    CSearchSetupArgs setup;
    double perMove = 10;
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
            perMove = v;
        } else {
            return Usage();
        }
    }

    auto start = std::make_unique<CBoard>();
    auto moves = std::make_unique<CSSTList<CSearch::kMaxRecord>>();
    if (!ReadSearchPosition(setup, *start, *moves)) return kExitRefused;

    // The mate search reads no evaluation.
    auto search = std::make_unique<CSearch>(nullptr);
    search->InitTables(InstalledMemoryMB(), setup.m_nHashMB);
    if (!search->SetRootPosition(*start, *moves)) return kExitRefused;
    search->m_nLevel = kLevelConfiguredSeconds;
    search->m_dSecondsPerMove = perMove;
    search->m_eRequest = RequestKind::kProblem;
    search->PrepareSearch(false);

    CSearchControl control;
    auto data = std::make_unique<CSearchData>();
    data->m_Board = *search->m_pRootBoard;
    CSearchWorker worker{search.get(), &control, data.get(), 0};
    CTsumeRootResult result;
    size_t stack = 0;
    double seconds = 0;
    // The clock starts inside the thread, after its stack was prepared.
    if (!RunSearchThread(
            [&] {
                control.Reset();
                result = TsumeRoot(worker);
                seconds = control.Elapsed();
            },
            stack)) {
        return kExitRefused;
    }
    const long long ms = static_cast<long long>(seconds * 1000.0 + 0.5);
    const unsigned long long nodes = data->m_Stats.m_nTsumeNodes;

    std::printf("info iterations %d stack_bytes %zu\n", result.m_nIterations, stack);
    if (result.m_bMate) {
        std::string line;
        for (const CSST& m : result.m_BestLine) {
            if (!line.empty()) line += ' ';
            line += GetUsiMove(m);
        }
        std::printf("pv %s\n", line.c_str());
        std::printf("mate %d nodes %llu time_ms %lld\n", static_cast<int>(result.m_BestLine.size()), nodes,
                    ms);
    } else {
        std::printf("nomate nodes %llu time_ms %lld\n", nodes, ms);
    }
    return kExitOk;
}

CliCommand reg("mate",
               "mate [--sfen SFEN] [--moves M1 M2 ...] [--time SECONDS] [--hash MB]   solve a mate problem",
               &Mate);

}  // namespace

}  // namespace marovan::cli
