// marovan-cli forms [--sfen SFEN] [--moves M ...] [--want W] [--data DIR]
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "board/progress.h"
#include "cli/args.h"
#include "cli/command.h"
#include "eval/castle.h"
#include "eval/formchoice.h"
#include "eval/formlist.h"
#include "platform/datafolder.h"
#include "platform/infowindow.h"
#include "platform/strformat.h"

namespace marovan::cli {

namespace {

constexpr const char* kUsage =
    "usage: marovan-cli forms [--sfen SFEN] [--moves M1 M2 ...] [--want W] [--data DIR]\n"
    "  loads Form.dat, prints every form's castle score for both sides, then the choice of the side\n"
    "  to move for the wanted name W (default 全戦型) and of the other side for 全戦型\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// Scores every form of Form.dat for both sides, then lets ChooseForm pick for the side to move and
// for the other side. All output goes through Output and the capture, and is printed once at the
// end.
int Forms(const std::vector<std::string>& args) {
    CPositionArgs position;
    std::string data;
    std::string want = kAnyForm;
    for (size_t i = 0; i < args.size(); ++i) {
        bool bad = false;
        if (TakePositionOption(args, i, position, bad)) {
            if (bad) return Usage();
        } else if (!TakeValue(args, i, "--data", data) && !TakeValue(args, i, "--want", want)) {
            return Usage();
        }
    }
    auto board = std::make_unique<CBoard>();
    if (!SetUpPosition(position, *board)) return kExitRefused;
    // Progress is computed for the position as set up, before any score is taken.
    CalcProgress(*board);

    // The capture must exist before Output and the ChooseForm calls. Its text, with carriage
    // returns removed, is all that reaches stdout.
    COutputCapture capture;
    CFormList forms;
    forms.Load(DataFolder(data) / "Form.dat");
    std::string text;
    for (int i = 0; i < forms.Size(); ++i) {
        text += Format("%s 先手:%d 後手:%d\r\n", forms[i].m_strName.c_str(), CastleScore(forms[i], *board, 0),
                       CastleScore(forms[i], *board, 1));
    }
    Output(text);
    // The generator of the engine, from its start state.
    uint32_t state = 1;
    // A linear congruential step giving 0..32767. From state 1 the first call sets state to
    // 1103527590, and (1103527590 >> 16) & 0x7fff is 16838. The fixed start makes every run choose
    // alike.
    auto random = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7fff);
    };
    const int mover = board->m_nSide;
    ChooseForm(*board, mover, forms, want, true, random);
    // The same generator is used after the mover's choice, so the other side's pick depends on how
    // many numbers the first call drew.
    ChooseForm(*board, mover ^ 1, forms, kAnyForm, true, random);
    std::fputs(WithoutCarriageReturns(capture.Text()).c_str(), stdout);
    // With no forms loaded, the command still prints its output but exits refused.
    return forms.Size() > 0 ? kExitOk : kExitRefused;
}

CliCommand reg("forms",
               "forms [--sfen SFEN] [--moves M1 M2 ...] [--want W] [--data DIR]   strategy forms and castles",
               &Forms);

}  // namespace

}  // namespace marovan::cli
