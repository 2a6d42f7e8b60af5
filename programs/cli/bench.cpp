// marovan-cli bench [--threads N] [--repeat K] [--latency] [--depth D] [--hash MB] [--data DIR] [--log]
// The benchmark of the research commands ("zaベンチ"): the benchmark position searched at level 24
// for 1.0 second on one thread, and with --threads N also on N threads (measured, not estimated).
// --latency measures instead how soon a search that is told to answer (MoveNow) or to stop (Stop)
// does so. --depth D searches D iterations on one thread with no clock, so that its node count
// stays the same from run to run: a check that a change left the search as it was.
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
    "  --depth D: one thread, D iterations (1..30) and no time limit; prints 'bench depth D nodes N'\n";

constexpr int kMaxBenchDepth = 30;

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

struct CBenchRun {
    bool m_bOk = false;
    unsigned long long m_nNodes = 0;
    double m_dSeconds = 0;
    double m_dCpuSeconds = 0;
    std::string m_Best;
};

// One search of the position on fresh tables, so that no run profits from an earlier one. With a
// depth, the search has no clock and stops after that many iterations.
CBenchRun RunOnce(const CShogiParamManager* params, int threads, int hashMB, int depth = 0) {
    CBenchRun run;
    CSearchThreadConfig config;
    config.m_nThreads = threads;
    config.m_nHashMB = hashMB;
    auto engine = std::make_unique<CSearchThread>(params, config, nullptr);
    CSearchRequest request = BenchmarkRequest();
    if (depth > 0) {
        request.m_nLevel = kLevelNoLimit;
        request.m_dTimeLimit = 0;
        request.m_nMaxIteration = depth;
    }
    const double cpu0 = ProcessCpuSeconds();
    if (!engine->Start(request)) return run;
    run.m_dCpuSeconds = ProcessCpuSeconds() - cpu0;
    const CSearchResult r = engine->Result();
    if (r.m_eOutcome != SearchOutcome::kMove && r.m_eOutcome != SearchOutcome::kNoMove &&
        r.m_eOutcome != SearchOutcome::kAllLose)
        return run;
    run.m_bOk = true;
    run.m_nNodes = r.m_nNodes;
    run.m_dSeconds = r.m_dSeconds;
    run.m_Best = r.m_eOutcome == SearchOutcome::kMove ? GetUsiMove(r.m_BestSST) : "resign";
    return run;
}

struct CBenchFigure {
    unsigned long long m_nNodes = 0;
    unsigned long long m_nNps = 0;
    double m_dCpuSeconds = 0;
    double m_dSeconds = 0;
};

bool Measure(const CShogiParamManager* params, int threads, int repeat, int hashMB, CBenchFigure& out) {
    double nodes = 0, seconds = 0, cpu = 0;
    for (int k = 0; k < repeat; ++k) {
        const CBenchRun run = RunOnce(params, threads, hashMB);
        if (!run.m_bOk) return false;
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
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    // A game move first runs the mate-solving search (half a second in, it is still there); a plain
    // search is in the normal search by then.
    for (int t : {1, threads})
        for (RequestKind code : {RequestKind::kGame, RequestKind::kNormal}) {
            double answerMax = 0, answerSum = 0, stopMax = 0, stopSum = 0;
            for (int k = 0; k < repeat; ++k) {
                CManualUiQueue queue;
                CSearchThreadConfig config;
                config.m_nThreads = t;
                config.m_nHashMB = hashMB;
                auto engine = std::make_unique<CSearchThread>(params, config, &queue);
                bool answered = false;
                engine->SetResultHandler([&](SearchOutcome) { answered = true; });
                CSearchRequest request;
                request.m_eRequest = code;
                request.m_pStart = start;
                request.m_nLevel = kLevelConfiguredSeconds;
                request.m_dSecondsPerMove = 600;
                if (!engine->Start(request)) return kExitRefused;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                const auto t0 = Clock::now();
                engine->MoveNow();
                if (!queue.pumpUntil([&] { return answered; }, std::chrono::seconds(60))) {
                    std::printf("latency threads %d: no answer within 60 s\n", t);
                    return kExitRefused;
                }
                const double answer = ms(Clock::now() - t0);
                answerMax = std::max(answerMax, answer);
                answerSum += answer;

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
            if (threads == 1 && code == RequestKind::kNormal) return kExitOk;
        }
    return kExitOk;
}

int Bench(const std::vector<std::string>& args) {
    CSearchSetupArgs setup;
    setup.m_nHashMB = 64;
    int threads = 1;
    int repeat = 1;
    bool latency = false;
    int depth = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        bool bad = false;
        if (args[i] != "--sfen" && args[i] != "--moves" && TakeSetupOption(args, i, setup, bad)) {
            if (bad) return Usage();
            continue;
        }
        char* end = nullptr;
        if (args[i] == "--threads" && i + 1 < args.size()) {
            const long v = std::strtol(args[++i].c_str(), &end, 10);
            if (*end != '\0' || v < 1 || v > kMaxSearchThreads) {
                std::fprintf(stderr, "marovan-cli: --threads must be 1..%d\n", kMaxSearchThreads);
                return kExitUsage;
            }
            threads = static_cast<int>(v);
        } else if (args[i] == "--latency") {
            latency = true;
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

    if (depth > 0 && (threads > 1 || latency)) {
        std::fprintf(stderr,
                     "marovan-cli: --depth runs on one thread and takes neither --threads nor --latency\n");
        return kExitUsage;
    }

    auto params = std::make_unique<CShogiParamManager>(DataFolder(setup.m_Data));
    params->Load();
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
    CBenchFigure many = one;
    if (threads > 1) {
        if (!Measure(params.get(), threads, repeat, setup.m_nHashMB, many)) {
            std::printf("zaベンチ 停止　=========================\n");
            return kExitRefused;
        }
        std::printf("bench nodes %llu nps %llu threads %d cpu_ms %lld\n", many.m_nNodes, many.m_nNps, threads,
                    static_cast<long long>(many.m_dCpuSeconds * 1000 + 0.5));
        std::printf("speedup %.2f\n", one.m_nNps > 0 ? static_cast<double>(many.m_nNps) / one.m_nNps : 0.0);
    }
    std::printf("\n==========================================\n");
    std::printf("%s\n", BenchLine(BenchFigure(one.m_nNps), threads, BenchFigure(many.m_nNps)).c_str());
    std::printf("==========================================\n");
    std::printf("bench nodes %llu nps %llu threads %d\n", many.m_nNodes, many.m_nNps, threads);
    return kExitOk;
}

CliCommand reg(
    "bench",
    "bench [--threads N] [--repeat K] [--depth D] [--hash MB]   nodes per second on the benchmark position",
    &Bench);

}  // namespace

}  // namespace marovan::cli
