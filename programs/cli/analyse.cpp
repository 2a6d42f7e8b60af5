// marovan-cli analyse [--sfen SFEN] [--moves M ...] [--data DIR]
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/orderedmoves.h"
#include "board/nodeanalysis.h"
#include "board/progress.h"
#include "cli/args.h"
#include "cli/command.h"
#include "eval/nodeknowledge.h"
#include "eval/param.h"
#include "platform/datafolder.h"

namespace marovan::cli {

namespace {

constexpr const char* kUsage =
    "usage: marovan-cli analyse [--sfen SFEN] [--moves M1 M2 ...] [--data DIR]\n"
    "  prints the node analysis of the position for the side to move: checkers, the opponent's best\n"
    "  capture, the opponent's castle (its form chosen for 全戦型 from Form.dat), both kings' safety,\n"
    "  the attackers round the own king and the importance of every square\n";

// Prints the usage to stderr and returns the usage exit code, for any unknown or malformed
// argument.
int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

int Analyse(const std::vector<std::string>& args) {
    CPositionArgs position;
    std::string data;
    for (size_t i = 0; i < args.size(); ++i) {
        bool bad = false;
        // Position options are tried first, and one that is recognised but malformed sets bad. Any
        // other argument must be --data with its value.
        if (TakePositionOption(args, i, position, bad)) {
            if (bad) return Usage();
        } else if (!TakeValue(args, i, "--data", data)) {
            return Usage();
        }
    }
    auto board = std::make_unique<CBoard>();
    // A position that cannot be set up ends the command with the refused code before any data is
    // loaded.
    if (!SetUpPosition(position, *board)) return kExitRefused;
    CalcProgress(*board);

    // Missing parameter or form files are reported and leave king safety and castles at zero.
    CShogiParamManager params(DataFolder(data));
    params.Load();
    CFormList forms;
    forms.Load(DataFolder(data) / "Form.dat");
    // The form is chosen for the opponent of the side to move, the side whose castle the analysis
    // reports.
    const CForm* oppForm = AnyForm(*board, board->m_nSide ^ 1, forms);

    const CEvalNodeKnowledge knowledge(params);
    auto analysis = std::make_unique<CNodeAnalysis>();
    analysis->Reset();
    // The analysis is reset before it is made, and the progress computed above is already on the
    // board.
    MakeNodeAnalysis(*analysis, *board, oppForm, &knowledge);
    std::fputs(WithoutCarriageReturns(NodeAnalysisText(*analysis, *board, oppForm)).c_str(), stdout);
    return kExitOk;
}

// A namespace-scope object, built before main, that carries the command's name, help line and
// handler.
CliCommand reg("analyse",
               "analyse [--sfen SFEN] [--moves M1 M2 ...] [--data DIR]   the node analysis of a position",
               &Analyse);

}  // namespace

}  // namespace marovan::cli
