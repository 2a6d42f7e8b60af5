// marovan-cli order [--sfen SFEN] [--moves M ...]
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/notation.h"
#include "board/orderingscore.h"
#include "board/progress.h"
#include "board/sfen.h"
#include "cli/args.h"
#include "cli/command.h"
#include "search/rootsearch.h"
#include "search/searchlimits.h"

namespace marovan::cli {

namespace {

// The root is ordered as a game at this level would order it in its last iteration.
constexpr int kOrderLevel = 24;

constexpr const char* kUsage =
    "usage: marovan-cli order [--sfen SFEN] [--moves M1 M2 ...]\n"
    "  lists the moves of the position in the order the normal-search generator hands them out at a\n"
    "  root node: ply 0, on the PV, E = 0 extension points, R = the root points of level 24's last\n"
    "  iteration (15 x 8 plus the bonus for few kinds in hand); the last of the moves given is the\n"
    "  last move. One move a line: its USI text, then tab-separated its internal text, phase, score,\n"
    "  deduct points and the breakdown of the score\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// Each argument goes through TakePositionOption. An argument it does not take, or takes but marks
// bad, ends the command with the usage text, so --sfen and --moves are the only options accepted.
int Order(const std::vector<std::string>& args) {
    CPositionArgs position;
    for (size_t i = 0; i < args.size(); ++i) {
        bool bad = false;
        if (!TakePositionOption(args, i, position, bad) || bad) return Usage();
    }

    auto board = std::make_unique<CBoard>();
    std::vector<CSST> played;
    // `played` receives the moves applied for --moves, in order. Its last two entries become the
    // generator's last and last-but-one moves.
    if (!SetUpPosition(position, *board, &played)) return kExitRefused;
    // The position is a root of its own, with its own progress.
    CalcProgress(*board);

    CSSTGenParam p;
    p.m_bInCheck = board->InCheck();
    p.m_nPly = 0;
    // The rest points are what RootPoints gives for the last iteration of the level-24 row, so
    // that the root is ordered as that iteration orders it.
    p.m_nRestPoint = RootPoints(*board, LevelRow(kOrderLevel).m_nMaxIteration, kOrderLevel);
    p.m_nExtPoint = 0;
    p.m_bPV = true;
    p.m_nLevel = kOrderLevel;
    // Both pointers point into `played`, which is not changed again before the function returns.
    // With no moves given both are null; with one move only the last-but-one is null.
    p.m_pLastSST = played.empty() ? nullptr : &played.back();
    p.m_pLastLastSST = played.size() < 2 ? nullptr : &played[played.size() - 2];
    auto gen = std::make_unique<CSSTGen>(*board, p);

    std::string out;
    // The generator is drained until Next hands back a move that is not valid, and the board is
    // passed on every call.
    for (CSST m = gen->Next(board.get()); m.IsValid(); m = gen->Next(board.get())) {
        // The breakdown as the phase scored the move: same inputs, the node analysis as it stands.
        std::string breakdown;
        // A breakdown is rebuilt only for moves that carry a score and were not handed out by the
        // killer phase. Every other move gets an empty last column.
        if (m.m_nScore != kNoScore && m.m_nGenPhase != static_cast<int>(MovePhase::kKillers)) {
            // Scoring a copy leaves the printed score and deduct points as the generator set them.
            // Only the breakdown text in `breakdown` is taken from this call.
            CSST copy = m;
            COrderingInput in;
            in.m_pLastSST = p.m_pLastSST;
            in.m_pAnalysis = &gen->Analysis();
            in.m_pText = &breakdown;
            in.m_nPly = p.m_nPly;
            SetOrderingScore(copy, *board, in);
        }
        // The columns are: USI text, internal text, generation phase, score, deduct points and
        // breakdown.
        out += GetUsiMove(m) + '\t' + GetString(m) + '\t' + std::to_string(m.m_nGenPhase) + '\t' +
               std::to_string(m.m_nScore) + '\t' + std::to_string(m.m_nDeductPoint) + '\t' + breakdown + '\n';
    }
    std::fputs(out.c_str(), stdout);
    return kExitOk;
}

CliCommand reg(
    "order",
    "order [--sfen SFEN] [--moves M1 M2 ...]   the root's moves in generation order with their scores",
    &Order);

}  // namespace

}  // namespace marovan::cli
