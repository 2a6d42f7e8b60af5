// marovan-cli search [--sfen SFEN] [--moves M ...] --level L [--threads N] [--game] [--hash MB] [--data DIR]
//                    [--log]
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "board/sfen.h"
#include "cli/command.h"
#include "cli/searchsetup.h"
#include "eval/param.h"
#include "platform/datafolder.h"
#include "search/searchlimits.h"
#include "search/searchthread.h"

namespace marovan::cli {

namespace {

constexpr const char* kUsage =
    "usage: marovan-cli search [--sfen SFEN] [--moves M1 M2 ...] --level L [--threads N] [--game]\n"
    "                          [--hash MB] [--data DIR] [--log]\n"
    "  searches the position within level L's limits (1..37) on N threads (1 by default) and prints\n"
    "  'bestmove MOVE score S nodes N nps X' (S from 先手's point of view); --game thinks as for a\n"
    "  game move (the mate-solving search first, late in the game)\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// Setup options are tried first. After them come --level (required, kLevelMin..kLevelMax),
// --threads (1..kMaxSearchThreads) and --game. A --level or --threads with no value after it falls
// to the usage text.
int Search(const std::vector<std::string>& args) {
    CSearchSetupArgs setup;
    int level = 0;
    int threads = 1;
    bool game = false;
    for (size_t i = 0; i < args.size(); ++i) {
        bool bad = false;
        if (TakeSetupOption(args, i, setup, bad)) {
            if (bad) return Usage();
            continue;
        }
        if (args[i] == "--level" && i + 1 < args.size()) {
            if (!ReadInt(args[++i], kLevelMin, kLevelMax, level)) {
                std::fprintf(stderr, "marovan-cli: level must be %d..%d\n", kLevelMin, kLevelMax);
                return kExitUsage;
            }
        } else if (args[i] == "--game") {
            game = true;
        } else if (args[i] == "--threads" && i + 1 < args.size()) {
            if (!ReadInt(args[++i], 1, kMaxSearchThreads, threads)) {
                std::fprintf(stderr, "marovan-cli: --threads must be 1..%d\n", kMaxSearchThreads);
                return kExitUsage;
            }
        } else {
            return Usage();
        }
    }
    // `level` stays 0 when --level was not given.
    if (level == 0) return Usage();

    auto start = std::make_shared<CBoard>();
    // The moves list holds up to kMaxRecord moves; ReadSearchPosition refuses more before adding
    // any.
    auto moves = std::make_unique<CSSTList<CSearch::kMaxRecord>>();
    if (!ReadSearchPosition(setup, *start, *moves)) return kExitRefused;

    // Missing parameter files are reported and leave their values at zero; the search still runs.
    auto params = std::make_unique<CShogiParamManager>(DataFolder(setup.m_Data));
    params->Load();
    CSearchThreadConfig config;
    config.m_nThreads = threads;
    config.m_nHashMB = setup.m_nHashMB;
    auto engine = std::make_unique<CSearchThread>(params.get(), config, nullptr);

    CSearchRequest request;
    request.m_nRequestCode = game ? kRequestGame : kRequestNormal;
    request.m_pStart = start;
    request.m_Moves.assign(moves->begin(), moves->end());
    request.m_nLevel = level;
    request.m_bSynchronous = true;
    // The CPU clock is read around Start, and Result is read as soon as Start returns. For the
    // request marked synchronous, this spans the whole search.
    const double cpu0 = ProcessCpuSeconds();
    if (!engine->Start(request)) return kExitRefused;
    const double cpuSeconds = ProcessCpuSeconds() - cpu0;
    const CSearchResult result = engine->Result();

    std::string line;
    for (const CSST& m : result.m_BestLine) {
        if (!line.empty()) line += ' ';
        line += GetUsiMove(m);
    }
    const unsigned long long nodes = result.m_nNodes;
    // The CPU rate is nodes divided by CPU seconds. For example, 3,000,000 nodes in 1.5 s give
    // 2,000,000; no CPU time gives 0.
    const unsigned long long cpuNps =
        cpuSeconds > 0 ? static_cast<unsigned long long>(nodes / cpuSeconds) : 0;
    // On a shared machine the processor time tells the engine's own speed.
    std::printf("info iterations %d time_ms %lld cpu_ms %lld cpu_nps %llu threads %d\n", result.m_nIteration,
                static_cast<long long>(result.m_dSeconds * 1000 + 0.5),
                static_cast<long long>(cpuSeconds * 1000 + 0.5), cpuNps, threads);
    std::printf("pv %s\n", line.c_str());
    // Any outcome other than a move is printed as resign.
    const std::string best =
        result.m_nOutcome == kOutcomeMove ? GetUsiMove(result.m_BestSST) : std::string("resign");
    std::printf("bestmove %s score %d nodes %llu nps %llu\n", best.c_str(), result.m_nScore, nodes,
                static_cast<unsigned long long>(result.m_nNps));
    return kExitOk;
}

CliCommand reg("search",
               "search [--sfen SFEN] [--moves M1 M2 ...] --level L [--threads N] [--hash MB] [--data DIR]   "
               "search a position",
               &Search);

}  // namespace

}  // namespace marovan::cli
