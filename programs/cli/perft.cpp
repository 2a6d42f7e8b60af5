// marovan-cli perft DEPTH [--sfen SFEN] [--moves M ...] [--gen legal|search] [--divide]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "board/movegen_perft.h"
#include "board/sfen.h"
#include "cli/args.h"
#include "cli/command.h"

namespace marovan::cli {

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: marovan-cli perft DEPTH [--sfen SFEN] [--moves M ...] [--gen legal|search] [--divide]\n");
    return kExitUsage;
}

int PerftCommand(const std::vector<std::string>& args) {
    if (args.empty()) return Usage();
    char* end = nullptr;
    // The depth must be a whole decimal number with no trailing characters, in 0..20.
    const long depth = std::strtol(args[0].c_str(), &end, 10);
    if (*end != '\0' || depth < 0 || depth > 20) return Usage();
    CPositionArgs position;
    PerftGen gen = PerftGen::kLegal;
    bool divide = false;
    // Options start after the depth. A position option that is marked bad, a --gen with no value
    // or an unknown value, and any other argument all print the usage text.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool bad = false;
        if (TakePositionOption(args, i, position, bad)) {
            if (bad) return Usage();
        } else if (a == "--gen" && i + 1 < args.size()) {
            const std::string& g = args[++i];
            if (g == "legal") {
                gen = PerftGen::kLegal;
            } else if (g == "search") {
                gen = PerftGen::kSearch;
            } else {
                return Usage();
            }
        } else if (a == "--divide") {
            divide = true;
        } else {
            return Usage();
        }
    }

    auto board = std::make_unique<CBoard>();
    if (!SetUpPosition(position, *board)) return kExitRefused;

    const auto t0 = std::chrono::steady_clock::now();
    uint64_t nodes = 0;
    if (divide) {
        // The callback prints each root move with its node count as it is counted; the returned
        // total is printed afterwards.
        nodes = PerftDivide(*board, static_cast<int>(depth), gen, [](const CSST& m, uint64_t n) {
            std::printf("%s %llu\n", GetUsiMove(m).c_str(), static_cast<unsigned long long>(n));
        });
    } else {
        nodes = Perft(*board, static_cast<int>(depth), gen);
    }
    const auto t1 = std::chrono::steady_clock::now();
    // Time is measured in microseconds, and the printed milliseconds are truncated. For example,
    // 2,000,000 nodes in 500,000 µs give 500 ms and 4,000,000 nps; a zero duration gives an nps of
    // 0.
    const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
    const long long ms = static_cast<long long>(us / 1000.0);
    const long long nps = us > 0 ? static_cast<long long>(nodes * 1e6 / us) : 0;
    std::printf("perft %ld nodes %llu time_ms %lld nps %lld\n", depth, static_cast<unsigned long long>(nodes),
                ms, nps);
    return kExitOk;
}

CliCommand reg("perft", "perft DEPTH [--sfen SFEN] [--moves M ...] [--gen legal|search] [--divide]",
               &PerftCommand);

}  // namespace

}  // namespace marovan::cli
