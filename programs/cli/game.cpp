// marovan-cli game: one engine-against-engine game through the game controller, with the console as
// its screen. Prints the move-list rows as they are made and ends with "result W PLIES CODE".
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/gameengine.h"
#include "app/marovandoc.h"
#include "app/marovanview.h"
#include "board/positiontext.h"
#include "cli/command.h"
#include "cli/consolegame.h"
#include "cli/searchsetup.h"
#include "eval/param.h"
#include "platform/datafolder.h"
#include "platform/scheduler.h"
#include "platform/uiqueue.h"

namespace marovan::cli {

namespace {

const char* const kUsage =
    "usage: marovan-cli game --black L --white L [--sfen SFEN] [--kif FILE] [--hash MB] [--data DIR]\n"
    "  one game between two engine levels (1..33, 36, 37); the move list as it is played, then\n"
    "  'result W PLIES CODE' (winner 0 先手, 1 後手, -1 none; moves played; the ending record's code)\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

int Game(const std::vector<std::string>& args) {
    CSearchSetupArgs setup;
    int level[2] = {0, 0};
    std::string kif;
    for (size_t i = 0; i < args.size(); ++i) {
        bool bad = false;
        if (TakeSetupOption(args, i, setup, bad)) {
            if (bad) return Usage();
            continue;
        }
        const bool black = args[i] == "--black", white = args[i] == "--white";
        if ((black || white) && i + 1 < args.size()) {
            int& l = level[black ? 0 : 1];
            if (!ReadInt(args[++i], 1, 37, l) || !IsOfferedLevel(l)) {
                std::fprintf(stderr, "marovan-cli: a level must be 1..33, 36 or 37\n");
                return kExitUsage;
            }
        } else if (!TakeValue(args, i, "--kif", kif)) {
            return Usage();
        }
    }
    if (level[0] == 0 || level[1] == 0 || !setup.m_Moves.empty()) return Usage();

    CGameConditions conditions;
    for (int side = 0; side < 2; ++side) {
        conditions.m_nPlayer[side] = PlayerKind::Engine;
        conditions.m_nLevel[side] = level[side];
    }
    // Repeatable games: no randomness, no book.
    conditions.m_bRandom = false;
    conditions.m_bUseBook = false;
    conditions.m_nStartIdx = 0;

    auto doc = std::make_unique<CMarovanDoc>();
    if (setup.m_bHaveSfen) {
        auto start = std::make_unique<CBoard>();
        if (!SetUpStart(setup, *start)) return kExitRefused;
        doc->m_Cond = conditions;
        if (!doc->InitDiagram(GetBoardDiagram(*start, false))) return kExitRefused;
        conditions.m_nStartIdx = -1;  // go on from the position shown
    }

    auto params = std::make_unique<CShogiParamManager>(DataFolder(setup.m_Data));
    params->Load();
    CManualUiQueue queue;
    CSearchThreadConfig config;
    config.m_nHashMB = setup.m_nHashMB;
    CSearchThread thread(params.get(), config, &queue);
    CThinkDriverEngine engine(thread);
    CVirtualScheduler noTimers;  // the console shows no clocks
    CConsoleGameUi ui(conditions);
    CNoLinks links;
    CMarovanView view(*doc, CViewServices{ui, queue, noTimers, engine, links, nullptr, {}});
    ui.SetView(&view);

    view.NewGame();
    queue.pumpUntil([&view] { return view.State() == GameState::NoGame; }, std::chrono::hours(24));
    if (!kif.empty()) {
        std::string error;
        if (!doc->SaveFile(kif, &error)) {
            std::fprintf(stderr, "marovan-cli game: %s\n", error.c_str());
            return kExitRefused;
        }
    }
    const CSST* end = doc->Record().EndRecord();
    std::printf("result %d %d %d\n", doc->m_nWinner, doc->Record().PlayedMoveCount(),
                end ? end->m_nStatus : 0);
    return kExitOk;
}

CliCommand reg("game",
               "game --black L --white L [--sfen SFEN] [--kif FILE] [--hash MB] [--data DIR]   "
               "play one engine-against-engine game",
               &Game);

}  // namespace

}  // namespace marovan::cli
