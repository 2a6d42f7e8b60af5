#pragma once
// One document and its game controller wired to the fakes: the queue is pumped by hand and time
// moves only when the test advances the virtual scheduler.
#include <filesystem>
#include <memory>
#include <string>

#include "app/game_fakes.h"
#include "app/marovandoc.h"
#include "app/marovanview.h"
#include "platform/scheduler.h"
#include "platform/uiqueue.h"

namespace marovan::test {

struct GameHarness {
    explicit GameHarness(const std::filesystem::path& kifFolder = {});

    // Runs queued work until nothing is left.
    void Pump();
    // Moves the virtual clock and runs what that queued.
    void Advance(int64_t ms);
    // Conditions for the new-game dialog: the two players, level 3, no book, no prediction.
    static CGameConditions Players(PlayerKind black, PlayerKind white);
    // Two engines walk their kings until the start position stands for the fourth time: twelve moves
    // and the draw.
    void PlayRepetitionGame();
    // Starts a game from a position given as tokens ("+OU59 -OU51 +FU00"), without the dialog.
    void StartFrom(const std::string& tokens, int side, PlayerKind black, PlayerKind white);

    CManualUiQueue queue;
    CVirtualScheduler scheduler;
    CFakeGameUi ui;
    CScriptedEngine engine{queue};
    CScriptedLinkProvider links{queue};
    CMarovanDoc doc;
    std::unique_ptr<CMarovanView> view;
};

// Engines that walk their kings forward and back: the position repeats every four plies.
CSearchResult KingShuffle(const CSearchRequest& request);

}  // namespace marovan::test
