/*
 * Wires a view over the harness's document to the fake screen, the manual queue, the virtual
 * scheduler, the scripted engine and the scripted links, with the view's clock read from the
 * scheduler. Tests then drive it by hand: Pump drains the queue, Advance moves virtual time and
 * drains, and the start helpers open games either through the new-game dialog or from a set-up
 * diagram.
 */
#include "app/game_harness.h"

#include <gtest/gtest.h>

#include "board/positiontext.h"
#include "support/board_fixture.h"

namespace marovan::test {

GameHarness::GameHarness(const std::filesystem::path& kifFolder) {
    CViewServices services{ui, queue, scheduler, engine, links, nullptr, kifFolder};
    view = std::make_unique<CMarovanView>(doc, services);
    view->SetClock([this] { return scheduler.now(); });
}

void GameHarness::Pump() {
    // Pumping stops when a pass runs no work, or after 100000 passes, so engines that keep
    // answering each other cannot hang a test.
    for (int guard = 0; guard < 100000 && queue.pump() > 0; ++guard) {
    }
}

void GameHarness::Advance(int64_t ms) {
    scheduler.advance(ms);
    Pump();
}

CGameConditions GameHarness::Players(PlayerKind black, PlayerKind white) {
    CGameConditions c;
    c.m_nPlayer[0] = black;
    c.m_nPlayer[1] = white;
    c.m_bUseBook = false;
    c.m_bExpectThink = false;
    c.m_bNyuugyoku = false;
    c.m_nComPort[0] = 1;
    c.m_nComPort[1] = 2;
    return c;
}

void GameHarness::PlayRepetitionGame() {
    engine.m_Script = &KingShuffle;
    ui.m_NewGame = Players(PlayerKind::Engine, PlayerKind::Engine);
    view->NewGame();
    Pump();
}

void GameHarness::StartFrom(const std::string& tokens, int side, PlayerKind black, PlayerKind white) {
    CBoard board;
    ASSERT_EQ(SetupFromTokens(board, tokens, side, true), 1) << tokens;
    const CGameConditions c = Players(black, white);
    doc.m_Cond = c;
    ASSERT_TRUE(doc.InitDiagram(GetBoardDiagram(board, false)));
    view->GameStart();
    Pump();
}

CSearchResult KingShuffle(const CSearchRequest& request) {
    static const char* const kWalk[4] = {"5i5h", "5a5b", "5h5i", "5b5a"};
    // The move is chosen by ply count modulo 4: after 4 moves index 0 comes up again, so each king
    // is back home every four plies.
    return PlayUsi(request, kWalk[request.m_Moves.size() % 4]);
}

}  // namespace marovan::test
