// Series of games against a scripted serial opponent, a record filled to the end by two serial
// players, and the conditions block of a network game.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/game_harness.h"
#include "board/sfen.h"
#include "platform/infowindow.h"
#include "records/recordfile.h"
#include "support/temp_folder.h"

namespace marovan::test {
namespace {

class Series : public TempFolderTest {};

std::vector<std::string> FileNames(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    if (!std::filesystem::exists(dir)) return names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Game 1: the engine (Black) moves and the serial player resigns. Game 2: the serial player (Black)
// moves and the engine, mated, resigns. Game 3: both walk their kings until the position repeats.
// Game 4: the serial player (Black) resigns at once.
TEST_F(Series, FourGamesSwapSidesCountAndSaveEachRecord) {
    const std::filesystem::path kif = m_dir / "KIF";
    GameHarness h(kif);
    int game = 1;
    h.engine.m_Script = [&game](const CSearchRequest& r) {
        if (game == 2) return PlayUsi(r, "3c3d", 29999);
        if (game == 3) return KingShuffle(r);
        return PlayUsi(r, "7g7f");
    };
    auto peer = h.links.Serial(2);
    peer->m_OnSend = [&](const std::string& line) {
        if (line.empty() || line[0] == '%') return;
        if (game == 1) peer->Deliver("%TORYO");
        if (game == 3) peer->Deliver(line == "+5958OU" ? "-5152OU" : "-5251OU");
    };
    CGameConditions c = GameHarness::Players(PlayerKind::Engine, PlayerKind::Serial);
    c.m_nComPort[0] = 1;
    c.m_nComPort[1] = 2;
    c.m_bSeries = true;
    c.m_nSeriesLength = 4;
    h.ui.m_NewGame = c;
    h.view->NewGame();
    h.Pump();
    ASSERT_EQ(FileNames(kif).size(), 1u);
    EXPECT_EQ(h.doc.m_Cond.m_nPlayer[0], PlayerKind::Serial);  // sides swapped for game 2
    ASSERT_EQ(h.view->State(), GameState::WaitSerial);

    game = 2;
    peer->Deliver("+7776FU");
    h.Pump();
    ASSERT_EQ(FileNames(kif).size(), 2u);
    // White is the serial player in game 3: the series waits 30 seconds first.
    game = 3;
    EXPECT_EQ(h.view->State(), GameState::NoGame);
    h.Advance(29000);
    EXPECT_EQ(h.view->State(), GameState::NoGame);
    const size_t titles = h.ui.m_Titles.size();
    h.Advance(1000);  // game 3 starts and is played to its end
    ASSERT_GT(h.ui.m_Titles.size(), titles);
    EXPECT_EQ(h.ui.m_Titles[titles],
              "Marovan Ver3.6.0 (64bit版)       ＊＊＊ 1勝 1敗 0分 勝率:50.00 (残:1) ＊＊＊");
    ASSERT_EQ(FileNames(kif).size(), 3u);

    game = 4;
    ASSERT_EQ(h.view->State(), GameState::WaitSerial);
    peer->Deliver("%TORYO");
    h.Pump();
    const std::vector<std::string> names = FileNames(kif);
    ASSERT_EQ(names.size(), 4u);
    const std::string stamp = h.doc.m_SeriesStamp;
    EXPECT_EQ(names[0], stamp + "_001_勝.kif");
    EXPECT_EQ(names[1], stamp + "_002_負.kif");
    EXPECT_EQ(names[2], stamp + "_003_分.kif");
    EXPECT_EQ(names[3], stamp + "_004_勝.kif");
    EXPECT_EQ(h.doc.m_nSeriesWins, 2);
    EXPECT_EQ(h.doc.m_nSeriesLosses, 1);
    EXPECT_EQ(h.doc.m_nSeriesDraws, 1);
    EXPECT_TRUE(h.ui.m_Results.empty());  // a series shows no result dialog
    auto rec = NewGameRecord();
    ASSERT_TRUE(ReadRecordFile(kif / names[2], *rec));
    EXPECT_EQ(rec->EndRecord()->m_nStatus, kStatusSennichite);
}

TEST_F(Series, AFolderThatCannotBeMadeIsReportedAndTheSeriesGoesOn) {
    WriteBytes(m_dir / "KIF", "a file where the folder should be");
    GameHarness h(m_dir / "KIF");
    h.engine.m_Script = [](const CSearchRequest& r) { return PlayUsi(r, "7g7f", -29999); };
    CGameConditions c = GameHarness::Players(PlayerKind::Engine, PlayerKind::Engine);
    c.m_bSeries = true;
    c.m_nSeriesLength = 2;
    h.ui.m_NewGame = c;
    COutputCapture capture;
    h.view->NewGame();
    h.Pump();
    EXPECT_TRUE(capture.Contains("が書き込みオープンできません。"));
    EXPECT_EQ(h.doc.m_nSeriesLosses + h.doc.m_nSeriesWins, 2);
}

// Two serial players walk their kings for ever: the record fills, the game ends with an interruption,
// and the record saves and reads back.
TEST_F(Series, TwoSerialPlayersFillTheRecord) {
    GameHarness h;
    auto one = h.links.Serial(1);
    auto two = h.links.Serial(2);
    auto reply = [](CScriptedPeer* peer) {  // a raw pointer: the peer owns this function
        return [peer](const std::string& line) {
            static const std::pair<const char*, const char*> kReplies[] = {{"+5958OU", "-5152OU"},
                                                                           {"-5152OU", "+5859OU"},
                                                                           {"+5859OU", "-5251OU"},
                                                                           {"-5251OU", "+5958OU"}};
            for (const auto& [in, out] : kReplies)
                if (line == in) peer->Deliver(out);
        };
    };
    one->m_OnSend = reply(one.get());
    two->m_OnSend = reply(two.get());
    h.ui.m_NewGame = GameHarness::Players(PlayerKind::Serial, PlayerKind::Serial);
    h.view->NewGame();
    one->Deliver("+5958OU");
    {
        COutputCapture quiet(0);
        h.Pump();
    }
    EXPECT_EQ(h.view->State(), GameState::NoGame);
    ASSERT_EQ(h.doc.MoveCount(), kRecordCapacity);
    EXPECT_EQ(h.doc.Record().m_Moves[kRecordCapacity - 1].m_nStatus, kStatusSuspend);
    ASSERT_EQ(h.ui.m_Messages.size(), 1u);
    EXPECT_EQ(h.ui.m_Messages[0], "3000手までしか対応していません。対局を終了します。");
    std::string error;
    ASSERT_TRUE(h.doc.SaveFile(m_dir / "full.kif", &error)) << error;
    CMarovanDoc back;
    ASSERT_TRUE(back.ReadFile((m_dir / "full.kif").string()));
    EXPECT_EQ(back.MoveCount(), kRecordCapacity);
    EXPECT_EQ(one->m_nClosed, 1);
    EXPECT_EQ(two->m_nClosed, 1);
}

TEST(NetworkGame, TheConditionsBlockMasksThePassword) {
    GameHarness h;
    CGameConditions c = GameHarness::Players(PlayerKind::Human, PlayerKind::TcpClient);
    c.m_TcpPassword = "s3cret-pw";
    h.ui.m_NewGame = c;
    COutputCapture capture;
    h.view->NewGame();
    EXPECT_FALSE(capture.Contains("s3cret-pw"));
    EXPECT_TRUE(capture.Contains("            パスワード：*****\r\n"));
    EXPECT_EQ(h.doc.m_nNetworkState, 2);
    EXPECT_EQ(h.links.m_Network->m_nOpened, 1);
}

TEST(GameStartFailures, ASerialPortThatDoesNotOpenLeavesTheGameUnstarted) {
    GameHarness h;
    h.links.m_bFailSerial = true;
    h.ui.m_NewGame = GameHarness::Players(PlayerKind::Human, PlayerKind::Serial);
    COutputCapture capture;
    h.view->NewGame();
    EXPECT_TRUE(capture.Contains("COM PORT初期化失敗[COM2]\r\n"));
    EXPECT_EQ(h.view->State(), GameState::NoGame);
}

}  // namespace
}  // namespace marovan::test
