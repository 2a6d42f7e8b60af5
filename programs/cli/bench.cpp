// marovan-cli bench [--threads N] [--repeat K] [--latency] [--depth D] [--hash MB] [--data DIR] [--log]
// The benchmark of the research commands ("zaベンチ"): the benchmark position searched at level 24
// for 1.0 second on one thread, and with --threads N also on N threads (measured, not estimated).
// --latency measures instead how soon a search that is told to answer (MoveNow) or to stop (Stop)
// does so. --depth D searches D iterations on one thread with no clock, so that its node count
// stays the same from run to run: a check that a change left the search as it was. --positions
// searches four middle games for a second each (the design's search, and with --tech the listed
// techniques beside it) and prints the depth reached and the speed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/benchmark.h"
#include "board/sfen.h"
#include "cli/command.h"
#include "cli/searchsetup.h"
#include "eval/param.h"
#include "platform/datafolder.h"
#include "platform/uiqueue.h"
#include "search/searchlimits.h"
#include "search/searchthread.h"

namespace marovan::cli {

namespace {

constexpr const char* kUsage =
    "usage: marovan-cli bench [--threads N] [--repeat K] [--latency] [--depth D] [--hash MB] [--data DIR] "
    "[--log]\n"
    "  searches the benchmark position at level 24 for 1 second, on one thread and, with --threads N,\n"
    "  on N threads (K runs each, 1 by default); the last line is 'bench nodes N nps X threads T'.\n"
    "  --latency: K times, a long search told to answer (and one told to stop) after half a second;\n"
    "  prints the milliseconds until the answer arrives and until Stop returns\n"
    "  --depth D: one thread, D iterations (1..30) and no time limit; prints 'bench depth D nodes N'\n"
    "  --positions [--tech T1,T2,...]: four middle games, 1 second each on one thread at level 34; one\n"
    "  line each with the depth reached and the nodes per second, and with --tech a second line with\n"
    "  those search techniques on (Quiescence, KeepTable, Aspiration, TreeRepetition, ShallowPruning)\n";

constexpr int kMaxBenchDepth = 30;

// A named position for --positions. A null SFEN stands for the start position that
// BenchmarkRequest already carries, so Positions leaves that request's start as it is.
struct CBenchPosition {
    const char* m_pName;
    const char* m_pSfen;
};
// The benchmark position, a sharp middle game, and two middle games of 2005 computer games at move 61.
constexpr CBenchPosition kBenchPositions[] = {
    {"benchmark", nullptr},
    {"matsuri", "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1"},
    {"gps-kshogi-61", "1n1g4l/1k4gb1/1psp1snr1/2p1pp2p/3P2S2/l1PBPP+R2/PP2S3P/2K1G2p1/LN1G3NL b 2P2p 61"},
    {"yamada-gps-61", "ln1g2b1l/1ks1gs3/1ppp1p1pp/p3S1Pr1/3NP2n1/1BPPG4/PP3PRPP/4G4/LKS4NL b 2P 61"},
};

// Prints the help on stderr and returns the usage exit code, so a caller can return it directly.
int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// One search's figures as RunOnce reports them. m_bOk stays false when the engine refuses the
// request or ends with any outcome besides a move, no move or all-lose, and the other fields then
// keep their zero defaults.
struct CBenchRun {
    bool m_bOk = false;
    int m_nDepth = 0;  // iterations completed
    unsigned long long m_nNodes = 0;
    double m_dSeconds = 0;
    double m_dCpuSeconds = 0;
    std::string m_Best;
};

// One search of the position on fresh tables, so that no run profits from an earlier one. With a
// depth, the search has no clock and stops after that many iterations.
CBenchRun RunOnce(const CShogiParamManager* params, int threads, int hashMB, int depth = 0,
                  const CSearchRequest* custom = nullptr) {
    CBenchRun run;
    CSearchThreadConfig config;
    config.m_nThreads = threads;
    config.m_nHashMB = hashMB;
    // A new engine is built for every call with no result queue, so each run starts on tables
    // built here.
    auto engine = std::make_unique<CSearchThread>(params, config, nullptr);
    CSearchRequest request = custom != nullptr ? *custom : BenchmarkRequest();
    // The depth overrides whatever level and time the request brought, a custom request from
    // Positions included.
    if (depth > 0) {
        request.m_nLevel = kLevelNoLimit;
        request.m_dTimeLimit = 0;
        request.m_nMaxIteration = depth;
    }
    // The CPU time is the whole process's, sampled on both sides of Start. It stays zero when
    // Start refuses the request.
    const double cpu0 = ProcessCpuSeconds();
    if (!engine->Start(request)) return run;
    run.m_dCpuSeconds = ProcessCpuSeconds() - cpu0;
    const CSearchResult r = engine->Result();
    // Any other outcome, a stopped search for one, counts as a failed run.
    if (r.m_eOutcome != SearchOutcome::kMove && r.m_eOutcome != SearchOutcome::kNoMove &&
        r.m_eOutcome != SearchOutcome::kAllLose)
        return run;
    run.m_bOk = true;
    run.m_nDepth = r.m_nIteration;
    run.m_nNodes = r.m_nNodes;
    run.m_dSeconds = r.m_dSeconds;
    // The best move is written in USI only for kMove; no move and all-lose both print as "resign".
    run.m_Best = r.m_eOutcome == SearchOutcome::kMove ? GetUsiMove(r.m_BestSST) : "resign";
    return run;
}

// The averages that Measure returns over its K runs.
struct CBenchFigure {
    unsigned long long m_nNodes = 0;
    unsigned long long m_nNps = 0;
    double m_dCpuSeconds = 0;
    double m_dSeconds = 0;
};

// Runs RunOnce K times, printing one 'run' line each, and stops at the first failed run with out
// untouched. Nodes and CPU time are means, but nps is total nodes over total seconds, so longer
// runs weigh more. For example, 1,000,000 nodes in 1.0 s and 1,500,000 in 1.5 s give 1,000,000
// nps.
bool Measure(const CShogiParamManager* params, int threads, int repeat, int hashMB, CBenchFigure& out) {
    double nodes = 0, seconds = 0, cpu = 0;
    for (int k = 0; k < repeat; ++k) {
        const CBenchRun run = RunOnce(params, threads, hashMB);
        if (!run.m_bOk) return false;
        // Seconds become whole milliseconds rounded half up, so 0.9996 s prints 1000. A run
        // reporting zero seconds prints nps 0 rather than dividing by zero.
        std::printf(
            "run threads %d nodes %llu time_ms %lld cpu_ms %lld nps %llu bestmove %s\n", threads,
            run.m_nNodes, static_cast<long long>(run.m_dSeconds * 1000 + 0.5),
            static_cast<long long>(run.m_dCpuSeconds * 1000 + 0.5),
            run.m_dSeconds > 0 ? static_cast<unsigned long long>(run.m_nNodes / run.m_dSeconds) : 0ULL,
            run.m_Best.c_str());
        nodes += static_cast<double>(run.m_nNodes);
        seconds += run.m_dSeconds;
        cpu += run.m_dCpuSeconds;
    }
    // Bench passes repeat only in 1..100, so the means never divide by zero. nps falls to 0 if no
    // run reported any time.
    out.m_nNodes = static_cast<unsigned long long>(nodes / repeat);
    out.m_nNps = seconds > 0 ? static_cast<unsigned long long>(nodes / seconds) : 0;
    out.m_dSeconds = seconds / repeat;
    out.m_dCpuSeconds = cpu / repeat;
    return true;
}

// A long search of the position, told after half a second to answer now (the time until its answer
// reaches the queue) or to stop (the time until Stop returns).
int Latency(const CShogiParamManager* params, const std::shared_ptr<const CBoard>& start, int threads,
            int repeat, int hashMB) {
    using Clock = std::chrono::steady_clock;
    // Converts a steady_clock span to fractional milliseconds.
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    // A game move first runs the mate-solving search (half a second in, it is still there); a plain
    // search is in the normal search by then.
    for (int t : {1, threads})
        for (RequestKind code : {RequestKind::kGame, RequestKind::kNormal}) {
            // For each thread count and request kind, these hold the worst and the summed times
            // over the K runs; the printed means divide the sums by K.
            double answerMax = 0, answerSum = 0, stopMax = 0, stopSum = 0;
            for (int k = 0; k < repeat; ++k) {
                // Each run gets its own queue and engine, so nothing of the previous run's queue
                // or tables carries over.
                CManualUiQueue queue;
                CSearchThreadConfig config;
                config.m_nThreads = t;
                config.m_nHashMB = hashMB;
                auto engine = std::make_unique<CSearchThread>(params, config, &queue);
                bool answered = false;
                // The handler only records that an answer came. The time is read on this thread
                // once pumpUntil returns.
                engine->SetResultHandler([&](SearchOutcome) { answered = true; });
                CSearchRequest request;
                request.m_eRequest = code;
                request.m_pStart = start;
                request.m_nLevel = kLevelConfiguredSeconds;
                // Ten minutes a move, so the search is still running when MoveNow or Stop comes
                // half a second in.
                request.m_dSecondsPerMove = 600;
                // A refused start ends the whole measurement with kExitRefused, and no latency
                // line is printed for that pass.
                if (!engine->Start(request)) return kExitRefused;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                const auto t0 = Clock::now();
                engine->MoveNow();
                // pumpUntil works the queue on this thread until the handler has set answered,
                // giving up after 60 seconds.
                if (!queue.pumpUntil([&] { return answered; }, std::chrono::seconds(60))) {
                    std::printf("latency threads %d: no answer within 60 s\n", t);
                    return kExitRefused;
                }
                const double answer = ms(Clock::now() - t0);
                answerMax = std::max(answerMax, answer);
                answerSum += answer;

                // The second search reuses this engine. What is timed is only how long the Stop
                // call takes to return.
                if (!engine->Start(request)) return kExitRefused;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                const auto t1 = Clock::now();
                engine->Stop();
                const double stop = ms(Clock::now() - t1);
                stopMax = std::max(stopMax, stop);
                stopSum += stop;
            }
            std::printf(
                "latency threads %d %s runs %d answer_ms mean %.2f max %.2f stop_ms mean %.2f max %.2f\n", t,
                code == RequestKind::kGame ? "game(mate first)" : "normal", repeat, answerSum / repeat,
                answerMax, stopSum / repeat, stopMax);
            // With --threads 1 the outer list is {1, 1}. Returning after the first pass's normal
            // search keeps those runs from being measured twice.
            if (threads == 1 && code == RequestKind::kNormal) return kExitOk;
        }
    return kExitOk;
}

// Techniques named in a comma-separated list; false for an unknown name.
bool ParseTechniques(const std::string& list, uint32_t& out) {
    // Each piece between commas must equal a kSearchTechniqueNames entry, and the bits are ORed.
    // For "A,B": end 1 gives "A" and start 2, then end 3 gives "B" and start 4, which ends the
    // loop. An empty piece, from a trailing comma for one, is looked up like any other name.
    out = 0;
    size_t start = 0;
    while (start <= list.size()) {
        // With no further comma, find gives npos, which is clamped to the size so the last piece
        // runs to the end.
        const size_t end = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, end - start);
        const auto* t = std::find_if(std::begin(kSearchTechniqueNames), std::end(kSearchTechniqueNames),
                                     [&](const CSearchTechniqueName& k) { return name == k.m_pName; });
        if (t == std::end(kSearchTechniqueNames)) return false;
        out |= t->m_eTechnique;
        start = end + 1;
    }
    return true;
}

// Each position for a second at level 34 on one thread: the default search, then with the techniques.
int Positions(const CShogiParamManager* params, int hashMB, bool compare, uint32_t techniques) {
    // Every position runs through RunOnce on a new engine. A SFEN that fails to read ends the
    // command before the later positions.
    for (const CBenchPosition& p : kBenchPositions) {
        CSearchRequest request = BenchmarkRequest();
        if (p.m_pSfen != nullptr) {
            auto start = std::make_shared<CBoard>();
            if (!ReadSFEN(*start, p.m_pSfen)) return kExitRefused;
            // The read position is committed before it becomes the request's start, as
            // PlayUsiMoves does after each move.
            start->CommitMoves();
            request.m_pStart = std::move(start);
        }
        // The benchmark request's level gives way to one configured second a move and a one-second
        // limit.
        request.m_nLevel = kLevelConfiguredSeconds;
        request.m_dSecondsPerMove = 1;
        request.m_dTimeLimit = 1;
        // Without --tech only the default pass runs. With it, the same request runs again with
        // just the listed technique bits, which replace kDefaultTechniques rather than adding to
        // them.
        for (int pass = 0; pass < (compare ? 2 : 1); ++pass) {
            request.m_nTechniques = pass == 0 ? kDefaultTechniques : techniques;
            const CBenchRun run = RunOnce(params, 1, hashMB, 0, &request);
            if (!run.m_bOk) return kExitRefused;
            std::printf(
                "position %-14s %-9s depth %2d nodes %8llu nps %7llu bestmove %s\n", p.m_pName,
                pass == 0 ? "default" : "techniques", run.m_nDepth, run.m_nNodes,
                run.m_dSeconds > 0 ? static_cast<unsigned long long>(run.m_nNodes / run.m_dSeconds) : 0ULL,
                run.m_Best.c_str());
        }
    }
    return kExitOk;
}

int Bench(const std::vector<std::string>& args) {
    CSearchSetupArgs setup;
    // Bench's own hash default is set before the options are read, so --hash, taken by
    // TakeSetupOption, can replace it.
    setup.m_nHashMB = 64;
    int threads = 1;
    int repeat = 1;
    bool latency = false;
    bool positions = false;
    bool compare = false;
    uint32_t techniques = 0;
    int depth = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        bool bad = false;
        // --sfen and --moves are kept from the setup options and fall through to the final else,
        // which prints the usage; the bench positions are fixed in this file.
        if (args[i] != "--sfen" && args[i] != "--moves" && TakeSetupOption(args, i, setup, bad)) {
            if (bad) return Usage();
            continue;
        }
        char* end = nullptr;
        // A value option whose value is missing fails its test here and ends up in the final else,
        // which prints the usage.
        if (args[i] == "--threads" && i + 1 < args.size()) {
            const long v = std::strtol(args[++i].c_str(), &end, 10);
            // Nothing checks that strtol read any digit. An empty value reads as 0, and the range
            // test then refuses it.
            if (*end != '\0' || v < 1 || v > kMaxSearchThreads) {
                std::fprintf(stderr, "marovan-cli: --threads must be 1..%d\n", kMaxSearchThreads);
                return kExitUsage;
            }
            threads = static_cast<int>(v);
        } else if (args[i] == "--latency") {
            latency = true;
        } else if (args[i] == "--positions") {
            positions = true;
        } else if (args[i] == "--tech" && i + 1 < args.size()) {
            if (!ParseTechniques(args[++i], techniques)) {
                std::fprintf(stderr, "marovan-cli: --tech takes a list of technique names\n");
                return kExitUsage;
            }
            compare = true;
        } else if (args[i] == "--repeat" && i + 1 < args.size()) {
            const long v = std::strtol(args[++i].c_str(), &end, 10);
            if (*end != '\0' || v < 1 || v > 100) {
                std::fprintf(stderr, "marovan-cli: --repeat must be 1..100\n");
                return kExitUsage;
            }
            repeat = static_cast<int>(v);
        } else if (args[i] == "--depth" && i + 1 < args.size()) {
            const long v = std::strtol(args[++i].c_str(), &end, 10);
            if (*end != '\0' || v < 1 || v > kMaxBenchDepth) {
                std::fprintf(stderr, "marovan-cli: --depth must be 1..%d\n", kMaxBenchDepth);
                return kExitUsage;
            }
            depth = static_cast<int>(v);
        } else {
            return Usage();
        }
    }

    // A depth run is single-threaded with no clock. --positions, checked first below, takes
    // precedence over --depth without complaint.
    if (depth > 0 && (threads > 1 || latency)) {
        std::fprintf(stderr,
                     "marovan-cli: --depth runs on one thread and takes neither --threads nor --latency\n");
        return kExitUsage;
    }

    auto params = std::make_unique<CShogiParamManager>(DataFolder(setup.m_Data));
    params->Load();
    // Only one mode runs, checked in this order: --positions, then --latency, then --depth, then
    // the timed benchmark. --threads and --repeat have no effect on --positions.
    if (positions) return Positions(params.get(), setup.m_nHashMB, compare, techniques);
    // Latency builds its own requests and takes only the start position from BenchmarkRequest.
    if (latency) return Latency(params.get(), BenchmarkRequest().m_pStart, threads, repeat, setup.m_nHashMB);
    if (depth > 0) {
        const CBenchRun run = RunOnce(params.get(), 1, setup.m_nHashMB, depth);
        if (!run.m_bOk) return kExitRefused;
        std::printf("bench depth %d nodes %llu bestmove %s time_ms %lld\n", depth, run.m_nNodes,
                    run.m_Best.c_str(), static_cast<long long>(run.m_dSeconds * 1000 + 0.5));
        return kExitOk;
    }

    std::printf("zaベンチ開始　=========================\n");
    CBenchFigure one;
    if (!Measure(params.get(), 1, repeat, setup.m_nHashMB, one)) {
        std::printf("zaベンチ 停止　=========================\n");
        return kExitRefused;
    }
    std::printf("bench nodes %llu nps %llu threads 1 cpu_ms %lld\n", one.m_nNodes, one.m_nNps,
                static_cast<long long>(one.m_dCpuSeconds * 1000 + 0.5));
    // With one thread, many stays a copy of one, so the summary and the last line show the
    // one-thread figures.
    CBenchFigure many = one;
    if (threads > 1) {
        if (!Measure(params.get(), threads, repeat, setup.m_nHashMB, many)) {
            std::printf("zaベンチ 停止　=========================\n");
            return kExitRefused;
        }
        std::printf("bench nodes %llu nps %llu threads %d cpu_ms %lld\n", many.m_nNodes, many.m_nNps, threads,
                    static_cast<long long>(many.m_dCpuSeconds * 1000 + 0.5));
        // Speedup is the ratio of the two nps figures. For example, 2,400,000 on N threads over
        // 800,000 on one prints 3.00.
        std::printf("speedup %.2f\n", one.m_nNps > 0 ? static_cast<double>(many.m_nNps) / one.m_nNps : 0.0);
    }
    std::printf("\n==========================================\n");
    std::printf("%s\n", BenchLine(BenchFigure(one.m_nNps), threads, BenchFigure(many.m_nNps)).c_str());
    std::printf("==========================================\n");
    // The last line keeps the form "bench nodes N nps X threads T" and takes the N-thread figures
    // when there are any.
    std::printf("bench nodes %llu nps %llu threads %d\n", many.m_nNodes, many.m_nNps, threads);
    return kExitOk;
}

// A namespace-scope object, built at static initialisation, that registers "bench" with this help
// line and Bench as its handler.
CliCommand reg(
    "bench",
    "bench [--threads N] [--repeat K] [--depth D] [--hash MB]   nodes per second on the benchmark position",
    &Bench);

}  // namespace

}  // namespace marovan::cli
