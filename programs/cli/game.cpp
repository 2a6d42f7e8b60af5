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
#include "app/tcplinks.h"
#include "board/positiontext.h"
#include "cli/command.h"
#include "cli/consolegame.h"
#include "cli/gamenet.h"
#include "cli/searchsetup.h"
#include "eval/param.h"
#include "platform/datafolder.h"
#include "platform/scheduler.h"
#include "platform/uiqueue.h"

namespace marovan::cli {

namespace {

const char* const kUsage =
    "usage: marovan-cli game --black L|net --white L|net [--sfen SFEN] [--kif FILE] [--random] [--hash MB]\n"
    "         [--data DIR]\n"
    "         [--connect HOST:PORT [--direct] | --listen [HOST:]PORT] [--user NAME] [--password-file FILE]\n"
    "         [--ext] [--game-name NAME] [--mark +|-|*] [--series N] [--kif-dir DIR]\n"
    "  one game between two engine levels (1..33, 36, 37), or the engine against a network side: a\n"
    "  shogi server (--connect), a program listening for a direct match (--connect --direct) or one\n"
    "  that connects to us (--listen); --series and --kif-dir serve engine games as well. The move\n"
    "  list as it is played (--random: the engine's noise on, so that games differ), then for each game\n"
    "  'result W PLIES CODE' (winner 0 先手, 1 後手, -1 none; moves played; the ending record's code);\n"
    "  a series ends with 'series WINS LOSSES DRAWS' and writes its records to --kif-dir\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// PLIES counts played moves. CODE is the end record's status, or 0 when the record has no end
// record.
void PrintResult(const CMarovanDoc& doc) {
    const CSST* end = doc.Record().EndRecord();
    std::printf("result %d %d %d\n", doc.m_nWinner, doc.Record().PlayedMoveCount(), end ? end->m_nStatus : 0);
    std::fflush(stdout);
}

// Builds conditions from the levels and network options, then drives a CMarovanView whose screen
// is the console. A loop pumps the UI queue and advances virtual timers by real time until the
// wanted number of games has ended or nothing could start another.
int Game(const std::vector<std::string>& args) {
    CSearchSetupArgs setup;
    // 0 means the side was not given, -1 that it is played through the network.
    int level[2] = {0, 0};
    int netSide = -1;
    CGameNetArgs net;
    std::string kif;
    bool random = false;
    for (size_t i = 0; i < args.size(); ++i) {
        bool bad = false;
        // Setup and network options are tried first; each consumes its own value.
        if (TakeSetupOption(args, i, setup, bad) || TakeGameNetOption(args, i, net, bad)) {
            if (bad) return Usage();
            continue;
        }
        const bool black = args[i] == "--black", white = args[i] == "--white";
        if ((black || white) && i + 1 < args.size() && args[i + 1] == "net") {
            netSide = black ? 0 : 1;
            level[netSide] = -1;
            ++i;
        } else if ((black || white) && i + 1 < args.size()) {
            int& l = level[black ? 0 : 1];
            // ReadInt admits 1..37 and IsOfferedLevel narrows this to the levels the program
            // offers.
            if (!ReadInt(args[++i], 1, 37, l) || !IsOfferedLevel(l)) {
                std::fprintf(stderr, "marovan-cli: a level must be 1..33, 36 or 37\n");
                return kExitUsage;
            }
        } else if (args[i] == "--random") {
            random = true;
        } else if (!TakeValue(args, i, "--kif", kif)) {
            return Usage();
        }
    }
    // Both sides must be given, at most one may be "net", --moves is refused, and --connect or
    // --listen must appear exactly when a side is "net". --series and --kif-dir alone do not count
    // as network use.
    if (level[0] == 0 || level[1] == 0 || (level[0] < 0 && level[1] < 0) || !setup.m_Moves.empty() ||
        net.Used() != (netSide >= 0))
        return Usage();

    CGameConditions conditions;
    for (int side = 0; side < 2; ++side) {
        // Both sides start as engines; ApplyGameNetArgs then replaces the player kind of the
        // network side.
        conditions.m_nPlayer[side] = PlayerKind::Engine;
        conditions.m_nLevel[side] = level[side];
    }
    // Repeatable games unless asked otherwise (a series that should not repeat one game): no book.
    conditions.m_bRandom = random;
    conditions.m_bUseBook = false;
    conditions.m_nStartIdx = 0;
    std::string bindHost;
    if (netSide >= 0) {
        std::string error;
        if (!ApplyGameNetArgs(net, netSide, conditions, bindHost, error)) {
            std::fprintf(stderr, "marovan-cli game: %s\n", error.c_str());
            return kExitUsage;
        }
        // The network side's level was -1, so it takes the engine side's level.
        conditions.m_nLevel[netSide] = conditions.m_nLevel[netSide ^ 1];
        conditions.m_bExpectThink = false;
    } else {
        // Engine against engine: a series swaps the sides after each game.
        conditions.m_bSeries = net.m_nSeries > 1;
        conditions.m_nSeriesLength = net.m_nSeries;
    }

    auto doc = std::make_unique<CMarovanDoc>();
    if (setup.m_bHaveSfen) {
        auto start = std::make_unique<CBoard>();
        if (!SetUpStart(setup, *start)) return kExitRefused;
        doc->m_Cond = conditions;
        // The conditions are stored before InitDiagram. The console UI is built only after -1 is
        // set below, so the conditions it hands back from AskNewGame carry -1.
        if (!doc->InitDiagram(GetBoardDiagram(*start, false))) return kExitRefused;
        conditions.m_nStartIdx = -1;  // go on from the position shown
    }

    // Declared before the search thread, so the parameters outlive it: locals are destroyed in
    // reverse order.
    auto params = std::make_unique<CShogiParamManager>(DataFolder(setup.m_Data));
    params->Load();
    CManualUiQueue queue;
    CSearchThreadConfig config;
    config.m_nHashMB = setup.m_nHashMB;
    CSearchThread thread(params.get(), config, &queue);
    CThinkDriverEngine engine(thread);
    // It runs only on virtual time, which the loop below feeds with real elapsed milliseconds.
    CVirtualScheduler timers;  // moved on by the clock below
    CConsoleGameUi ui(conditions);
    CTcpLinks tcp(queue, CTcpOptions{}, bindHost);
    CViewServices services{ui, queue, timers, engine, tcp, nullptr, {}};
    if (!net.m_KifFolder.empty()) services.kifFolder = net.m_KifFolder;
    CMarovanView view(*doc, services);
    // The view must be set before NewGame, or MoveListChanged prints nothing.
    ui.SetView(&view);

    view.NewGame();
    const int games = conditions.m_bSeries ? conditions.m_nSeriesLength : 1;
    int ended = 0;
    bool inGame = false;
    bool cutShort = false;
    auto last = std::chrono::steady_clock::now();
    while (ended < games) {
        // Waits at most 20 ms, so the timers advance even when no event arrives.
        queue.waitAndPump(std::chrono::milliseconds(20));
        const auto now = std::chrono::steady_clock::now();
        timers.advance(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
        last = now;
        const bool running = view.State() != GameState::NoGame;
        // Each change from running to NoGame counts one game; a series of 3 prints three result
        // lines.
        if (inGame && !running) {
            ++ended;
            PrintResult(*doc);
        }
        inGame = running;
        // Pending events may still start the next game, so the idle test runs only on an empty
        // queue.
        if (ended >= games || queue.pending() > 0) continue;
        // Nothing left that could bring the next game: the connection ended or was refused.
        const bool idle = !running && doc->m_nNetworkState == 0 &&
                          !timers.isRunning(CMarovanView::kLogoutTimer) &&
                          !timers.isRunning(CMarovanView::kLoginTimer);
        // Idle means no game, no network state and no login or logout timer running.
        if (idle) {
            std::fprintf(stderr, "marovan-cli game: the network game ended before %d game(s) were played\n",
                         games);
            cutShort = true;
            break;
        }
    }
    // A game cut short by the network keeps its record too.
    if (!kif.empty() && (!cutShort || doc->LastPly() > 0)) {
        // The record is saved even when a network game was cut short, as long as a move was
        // played.
        std::string error;
        if (!doc->SaveFile(kif, &error)) {
            std::fprintf(stderr, "marovan-cli game: %s\n", error.c_str());
            return kExitRefused;
        }
    }
    // The record is saved before the short game is reported in the exit status.
    if (cutShort) return kExitRefused;
    // The series line comes after every result line; the totals are the document's counters.
    if (conditions.m_bSeries)
        std::printf("series %d %d %d\n", doc->m_nSeriesWins, doc->m_nSeriesLosses, doc->m_nSeriesDraws);
    return kExitOk;
}

CliCommand reg("game",
               "game --black L|net --white L|net [--sfen SFEN] [--kif FILE] [network options]   "
               "play a game or a series, engine against engine or through the network",
               &Game);

}  // namespace

}  // namespace marovan::cli
