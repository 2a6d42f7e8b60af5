// marovan-cli mate [--sfen SFEN] [--moves M ...] [--time SECONDS] [--hash MB] [--quiet] [--alphabeta]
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
#include "search/dfpn.h"
#include "search/dfpnprogress.h"
#include "search/searchlimits.h"
#include "search/tsumeroot.h"

namespace marovan::cli {

namespace {

// Printed by Usage; it covers both the proof-number path and the --alphabeta path.
constexpr const char* kUsage =
    "usage: marovan-cli mate [--sfen SFEN] [--moves M1 M2 ...] [--time SECONDS] [--hash MB] [--quiet]\n"
    "                        [--alphabeta]\n"
    "  solves the position as a mate problem with the proof-number solver (SECONDS, 10 by default;\n"
    "  a table of MB, 64 by default) and prints the mate line in USI moves, then 'mate PLIES nodes N\n"
    "  time_ms T', 'nomate nodes N time_ms T' or 'timeout nodes N time_ms T'. Progress goes to\n"
    "  standard error every second unless --quiet. --alphabeta solves with the game search's mate\n"
    "  search instead (its iterations at level 34, within SECONDS), for comparison.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// Moves are joined with single spaces in USI notation after "pv". An empty line prints "pv " with
// nothing after it.
void PrintLine(const std::vector<CSST>& line) {
    std::string text;
    for (const CSST& m : line) {
        if (!text.empty()) text += ' ';
        text += GetUsiMove(m);
    }
    std::printf("pv %s\n", text.c_str());
}

// The game search's mate search over the iterations of the mate-solving root.
int MateByAlphaBeta(const CSearchSetupArgs& setup, const CBoard& start, const CSSTBase& moves,
                    double seconds) {
    auto search = std::make_unique<CSearch>(nullptr);
    // The search tables are sized from the installed memory and the --hash megabytes.
    search->InitTables(InstalledMemoryMB(), setup.m_nHashMB);
    // A position or move list that SetRootPosition refuses ends the command with kExitRefused.
    if (!search->SetRootPosition(start, moves)) return kExitRefused;
    // The configured-seconds level makes m_dSecondsPerMove the time bound. The kProblem request is
    // set before PrepareSearch reads the settings.
    search->m_nLevel = kLevelConfiguredSeconds;
    search->m_dSecondsPerMove = seconds;
    search->m_eRequest = RequestKind::kProblem;
    search->PrepareSearch(false);
    CSearchControl control;
    auto data = std::make_unique<CSearchData>();
    // The worker searches its own copy of the root board that PrepareSearch left.
    data->m_Board = *search->m_pRootBoard;
    CSearchWorker worker{search.get(), &control, data.get(), 0};
    CTsumeRootResult result;
    size_t stack = 0;
    double elapsed = 0;
    // TsumeRoot runs inside RunSearchThread with a stack value of 0. The lambda resets the control
    // right before the search, so Elapsed covers only TsumeRoot. If the thread cannot run, the
    // result is kExitRefused.
    if (!RunSearchThread(
            [&] {
                control.Reset();
                result = TsumeRoot(worker);
                elapsed = control.Elapsed();
            },
            stack)) {
        return kExitRefused;
    }
    // Seconds are rounded to the nearest millisecond: 1.2346 s gives 1234.6 + 0.5, which truncates
    // to 1235.
    const long long ms = static_cast<long long>(elapsed * 1000.0 + 0.5);
    const unsigned long long nodes = data->m_Stats.m_nTsumeNodes;
    // The mate length printed is the number of moves in the best line. Without a mate, m_bTimeOut
    // chooses between "timeout" and "nomate", and both exit with kExitOk.
    if (result.m_bMate) {
        PrintLine(result.m_BestLine);
        std::printf("mate %d nodes %llu time_ms %lld\n", static_cast<int>(result.m_BestLine.size()), nodes,
                    ms);
    } else {
        std::printf("%s nodes %llu time_ms %lld\n", result.m_bTimeOut ? "timeout" : "nomate", nodes, ms);
    }
    return kExitOk;
}

// Mate has no subcommand word, so parsing starts at index 0. TakeSetupOption takes the position
// and table options first, and a value it marks bad prints the usage.
int Mate(const std::vector<std::string>& args) {
    CSearchSetupArgs setup;
    double seconds = 10;
    bool quiet = false;
    bool alphaBeta = false;
    for (size_t i = 0; i < args.size(); ++i) {
        bool bad = false;
        if (TakeSetupOption(args, i, setup, bad)) {
            if (bad) return Usage();
            continue;
        }
        // --time counts only with a value after it. As the last word it falls through to the
        // usage. The whole word must parse to a number above 0 and at most 86400; !(v > 0) also
        // refuses NaN.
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
        } else if (args[i] == "--alphabeta") {
            alphaBeta = true;
        } else {
            return Usage();
        }
    }

    auto start = std::make_unique<CBoard>();
    auto moves = std::make_unique<CSSTList<CSearch::kMaxRecord>>();
    if (!ReadSearchPosition(setup, *start, *moves)) return kExitRefused;
    // The alpha-beta path receives the start position and the moves separately. The proof-number
    // path below plays the moves itself.
    if (alphaBeta) return MateByAlphaBeta(setup, *start, *moves, seconds);
    auto board = std::make_unique<CBoard>(*start);
    for (const CSST& m : *moves) board->Move(m);
    // The moves are played on a copy of the start position and committed before the solver sees
    // the board.
    board->CommitMoves();

    CDfpnTable table;
    // The table size is the --hash value in MB. If it cannot be allocated, that size is reported
    // and the command refuses.
    if (!table.Init(static_cast<size_t>(setup.m_nHashMB))) {
        std::fprintf(stderr, "marovan-cli: no memory for a table of %d MB\n", setup.m_nHashMB);
        return kExitRefused;
    }
    CDfpnLimits limits;
    limits.m_dSeconds = seconds;
    // Progress lines go to standard error, so standard output holds only the pv and result lines.
    // With --quiet no callback is set.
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
            PrintLine(result.m_Line);
            std::printf("mate %d nodes %llu time_ms %lld\n", static_cast<int>(result.m_Line.size()), nodes,
                        ms);
            break;
        }
        case DfpnOutcome::kNoMate:
            std::printf("nomate nodes %llu time_ms %lld\n", nodes, ms);
            break;
        // A stopped search is reported the same way as a timeout. Every solver outcome exits with
        // kExitOk; only the setup steps above refuse.
        case DfpnOutcome::kTimeOut:
        case DfpnOutcome::kStopped:
            std::printf("timeout nodes %llu time_ms %lld\n", nodes, ms);
            break;
    }
    return kExitOk;
}

// Binds the name "mate" and its help line to Mate through CliCommand.
CliCommand reg("mate",
               "mate [--sfen SFEN] [--moves M1 M2 ...] [--time SECONDS] [--hash MB]   solve a mate problem",
               &Mate);

}  // namespace

}  // namespace marovan::cli
