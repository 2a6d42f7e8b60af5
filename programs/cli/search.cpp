// marovan-cli search [--sfen SFEN] [--moves M ...] --level L [--hash MB] [--data DIR] [--log]
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "board/sfen.h"
#include "cli/command.h"
#include "cli/searchsetup.h"
#include "eval/param.h"
#include "platform/datafolder.h"
#include "platform/sysinfo.h"
#include "search/alphabeta_iterate.h"
#include "search/searchlimits.h"

namespace marovan::cli {

namespace {

constexpr const char* kUsage =
    "usage: marovan-cli search [--sfen SFEN] [--moves M1 M2 ...] --level L [--hash MB] [--data DIR] [--log]\n"
    "  searches the position on one thread within level L's limits (1..37) and prints\n"
    "  'bestmove MOVE score S nodes N nps X' (S from 先手's point of view)\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int Search(const std::vector<std::string>& args) {
    CSearchSetupArgs setup;
    int level = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        bool bad = false;
        if (TakeSetupOption(args, i, setup, bad)) {
            if (bad) return Usage();
            continue;
        }
        if (args[i] == "--level" && i + 1 < args.size()) {
            char* end = nullptr;
            const long v = std::strtol(args[++i].c_str(), &end, 10);
            if (end == args[i].c_str() || *end != '\0' || v < kLevelMin || v > kLevelMax) {
                std::fprintf(stderr, "marovan-cli: level must be %d..%d\n", kLevelMin, kLevelMax);
                return kExitUsage;
            }
            level = static_cast<int>(v);
        } else {
            return Usage();
        }
    }
    if (level == 0) return Usage();

    auto start = std::make_unique<CBoard>();
    auto moves = std::make_unique<CSSTList<CSearch::kMaxRecord>>();
    if (!ReadSearchPosition(setup, *start, *moves)) return kExitRefused;

    // Missing parameter files are reported and leave their values at zero; the search still runs.
    auto params = std::make_unique<CShogiParamManager>(DataFolder(setup.m_Data));
    params->Load();
    auto search = std::make_unique<CSearch>(params.get());
    search->InitTables(InstalledMemoryMB(), setup.m_nHashMB);
    if (!search->SetRootPosition(*start, *moves)) return kExitRefused;
    search->m_nLevel = level;
    search->m_nRequestCode = kRequestNormal;
    search->PrepareSearch(false);

    CSearchControl control;
    auto data = std::make_unique<CSearchData>();
    data->m_Board = *search->m_pRootBoard;
    CSearchWorker worker{search.get(), &control, data.get(), 0};
    CIterativeResult result;
    size_t stack = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    // The clock starts inside the thread, after its stack was prepared.
    if (!RunSearchThread(
            [&] {
                const double cpu0 = ThreadCpuSeconds();
                control.Reset();
                result = IterativeSearch(worker);
                seconds = control.Elapsed();
                cpuSeconds = ThreadCpuSeconds() - cpu0;
            },
            stack)) {
        return kExitRefused;
    }
    const CSearchStats& st = data->m_Stats;
    const unsigned long long nodes = st.m_nNodes + st.m_nTsumeNodes;
    const unsigned long long nps = seconds > 0 ? static_cast<unsigned long long>(nodes / seconds) : 0;

    std::string line;
    for (const CSST& m : result.m_BestLine) {
        if (!line.empty()) line += ' ';
        line += GetUsiMove(m);
    }
    // On a shared machine the thread's processor time tells the engine's own speed.
    const unsigned long long cpuNps =
        cpuSeconds > 0 ? static_cast<unsigned long long>(nodes / cpuSeconds) : 0;
    std::printf(
        "info iterations %d time_ms %lld cpu_ms %lld cpu_nps %llu normal_nodes %llu mate_nodes %llu "
        "stack_bytes %zu\n",
        result.m_nIterations, static_cast<long long>(seconds * 1000 + 0.5),
        static_cast<long long>(cpuSeconds * 1000 + 0.5), cpuNps, static_cast<unsigned long long>(st.m_nNodes),
        static_cast<unsigned long long>(st.m_nTsumeNodes), stack);
    std::printf("pv %s\n", line.c_str());
    const std::string best = result.m_BestSST.IsOrdinary() ? GetUsiMove(result.m_BestSST)
                             : result.m_nOutcome == -1     ? std::string("resign")
                                                           : GetUsiMove(result.m_BestSST);
    std::printf("bestmove %s score %d nodes %llu nps %llu\n", best.c_str(), result.m_nScore, nodes, nps);
    return kExitOk;
}

CliCommand reg(
    "search",
    "search [--sfen SFEN] [--moves M1 M2 ...] --level L [--hash MB] [--data DIR]   search a position",
    &Search);

}  // namespace

}  // namespace marovan::cli
