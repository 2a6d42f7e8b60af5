/*
 * Supplies the argument handling and position setup that the search-running commands share, a
 * process CPU clock, and a launcher that runs a body on a thread with the search's stack size. A
 * command calls TakeSetupOption for each argument; it hands position options to TakePositionOption
 * before trying --hash, --data and --log itself. ReadSearchPosition then turns the parsed options
 * into a committed start board and the list of moves played from it, with the moves checked on a
 * copy so the start board is left unchanged.
 */
#include "cli/searchsetup.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/bigstackthread.h"
#include "platform/infowindow.h"

namespace marovan::cli {

// CLOCK_PROCESS_CPUTIME_ID counts the CPU time of every thread in the process. If the call fails,
// `ts` stays zeroed and the result is 0.
double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool TakeSetupOption(const std::vector<std::string>& args, size_t& i, CSearchSetupArgs& out, bool& bad) {
    bad = false;
    if (TakePositionOption(args, i, out, bad)) return true;
    const std::string& a = args[i];
    if (a == "--hash") {
        char* end = nullptr;
        // The value is parsed only when one follows. A missing, non-numeric or out-of-range value
        // sets `bad` without advancing `i`.
        const long v = i + 1 < args.size() ? std::strtol(args[i + 1].c_str(), &end, 10) : 0;
        if (i + 1 >= args.size() || *end != '\0' || v < 1 || v > 1200) {
            std::fprintf(stderr, "marovan-cli: --hash must be 1..1200 (MB)\n");
            bad = true;
            return true;
        }
        ++i;
        out.m_nHashMB = static_cast<int>(v);
        return true;
    }
    if (a == "--data") {
        if (!TakeValue(args, i, "--data", out.m_Data)) bad = true;
        return true;
    }
    if (a == "--log") {
        out.m_bLog = true;
        // Parsing --log also raises the info window's output level to 9 right away.
        TheInfoWindow().SetOutputLevel(9);
        return true;
    }
    return false;
}

bool ReadSearchPosition(const CSearchSetupArgs& args, CBoard& start, CSSTBase& moves) {
    if (!SetUpStart(args, start)) return false;  // the reader has written its one error line
    start.CommitMoves();
    // The count is checked before any move is played, so `moves` cannot overflow.
    if (args.m_Moves.size() > static_cast<size_t>(moves.Capacity())) {
        std::fprintf(stderr, "marovan-cli: too many moves\n");
        return false;
    }
    // The moves are played on a copy, so `start` stays at the start position and only the played
    // moves are added to `moves`.
    auto board = std::make_unique<CBoard>(start);
    std::vector<CSST> played;
    if (!PlayUsiMoves(*board, args.m_Moves, &played)) return false;
    for (const CSST& m : played) moves.Add(m);
    return true;
}

bool RunSearchThread(const std::function<void()>& body, size_t& stackUsed) {
    stackUsed = 0;
    // `stackUsed` stays 0 when the thread cannot be started.
    if (!RunWithStack(kSearchStackBytes, body, &stackUsed)) {
        std::fprintf(stderr, "marovan-cli: cannot start the search thread\n");
        return false;
    }
    return true;
}

}  // namespace marovan::cli
