// The dialogs' rules without windows: the new-game dialog's list, enabling, checks and values, the
// login dialog's checks, the chat window's sending and showing, the tree window's path.
#include <gtest/gtest.h>

#include "app/chatform.h"
#include "app/csaprotocol.h"
#include "app/loginform.h"
#include "app/newgameform.h"
#include "app/settings.h"
#include "app/treepath.h"
#include "support/temp_folder.h"

namespace marovan {
namespace {

// These are the list indices of the first two serial entries; the list test shows COM1 at index
// 36.
constexpr int kCom1 = CNewGameForm::kFirstCom, kCom2 = CNewGameForm::kFirstCom + 1;
// This is the TCP/IP entry, which the list test shows at index 39.
constexpr int kTcp = CNewGameForm::kTcp;

// The password and game name are filled so that checks needing them pass unless a test clears
// them. Everything else keeps its default.
CGameConditions HumanAgainstEngine() {
    CGameConditions c;
    c.m_TcpPassword = "secret";
    c.m_TcpGameName = "Marovan-600-10";
    return c;
}

// The second constructor argument adds the library entry as index 40. The layout is human at 0,
// levels 1–30 at 1–30, timed engines from 32, COM ports from 36, and TCP/IP at 39.
TEST(NewGameForm, PlayerListHasFortyOneEntriesWithTheLibrary) {
    const CNewGameForm with(HumanAgainstEngine(), true, false);
    const CNewGameForm without(HumanAgainstEngine(), false, false);
    ASSERT_EQ(with.PlayerItems().size(), 41u);
    EXPECT_EQ(without.PlayerItems().size(), 40u);
    const auto& items = with.PlayerItems();
    EXPECT_EQ(items[0], "あなた");
    EXPECT_EQ(items[1], "Marovan Lv1");
    EXPECT_EQ(items[30], "Marovan Lv30");
    EXPECT_EQ(items[32], "Marovan 15分持ち+10秒");
    EXPECT_EQ(items[36], "COM1");
    EXPECT_EQ(items[39], "TCP/IP");
    EXPECT_EQ(items[40], "SIKOU.DLL");
}

// Indices up to 31 give a level equal to the index, but 32–35 map out of order to levels 36, 32,
// 37 and 33. Serial ports count from the first COM entry, so index 38 is port 38 − 36 + 1 = 3.
TEST(NewGameForm, EntriesMapToKindLevelAndPort) {
    struct Case {
        int index;
        PlayerKind kind;
        int level, port;
    };
    const Case cases[] = {
        {0, PlayerKind::Human, 0, 0},    {7, PlayerKind::Engine, 7, 0},   {31, PlayerKind::Engine, 31, 0},
        {32, PlayerKind::Engine, 36, 0}, {33, PlayerKind::Engine, 32, 0}, {34, PlayerKind::Engine, 37, 0},
        {35, PlayerKind::Engine, 33, 0}, {38, PlayerKind::Serial, 0, 3},  {40, PlayerKind::Library, 0, 0},
    };
    for (const Case& c : cases) {
        const CPlayerEntry e = CNewGameForm::Entry(c.index);
        EXPECT_EQ(e.m_nKind, c.kind) << c.index;
        EXPECT_EQ(e.m_nLevel, c.level) << c.index;
        EXPECT_EQ(e.m_nPort, c.port) << c.index;
    }
}

// The form finds each side's index from its kind and level, the reverse of Entry, so engine level
// 36 opens at 32. A saved handicap of 4 still opens on index 0 with the handicap radio ticked.
TEST(NewGameForm, OpensOnTheSidesEntriesAndAlwaysOnHirate) {
    CGameConditions c = HumanAgainstEngine();
    c.m_nPlayer[0] = PlayerKind::TcpServer;
    c.m_nPlayer[1] = PlayerKind::Engine;
    c.m_nLevel[1] = 36;
    c.m_nStartIdx = 4;  // the last game was 飛車落ち
    const CNewGameForm form(c, false, false);
    EXPECT_EQ(form.m_nPlayerIndex[0], kTcp);
    EXPECT_EQ(form.m_nPlayerIndex[1], 32);
    EXPECT_TRUE(form.m_bHandicapRadio);
    EXPECT_EQ(form.m_nHandicapIndex, 0);
    EXPECT_EQ(form.Values().m_nStartIdx, 0);

    // What the list cannot show opens as the human.
    c.m_nPlayer[0] = PlayerKind::Library;
    c.m_nPlayer[1] = PlayerKind::Engine;
    c.m_nLevel[1] = 35;
    // The library is not in a list built with false, and no entry maps to level 35, so both sides
    // fall back to kHuman.
    const CNewGameForm odd(c, false, false);
    EXPECT_EQ(odd.m_nPlayerIndex[0], CNewGameForm::kHuman);
    EXPECT_EQ(odd.m_nPlayerIndex[1], CNewGameForm::kHuman);
}

// Values turns kCom1 into port 1 and kCom2 into port 2, each side of kind Serial.
TEST(NewGameForm, SerialPortsMayNotBeUsedTwice) {
    CNewGameForm form(HumanAgainstEngine(), false, false);
    form.m_nPlayerIndex[0] = kCom1;
    form.m_nPlayerIndex[1] = kCom1;
    EXPECT_EQ(form.Check(), "通信で同じものは選べません");
    form.m_nPlayerIndex[1] = kCom2;
    EXPECT_EQ(form.Check(), "");
    const CGameConditions c = form.Values();
    EXPECT_EQ(c.m_nPlayer[0], PlayerKind::Serial);
    EXPECT_EQ(c.m_nComPort[0], 1);
    EXPECT_EQ(c.m_nComPort[1], 2);
}

TEST(NewGameForm, TwoNetworkSidesAreRefusedInBothModes) {
    // Both TCP modes, 0 and 1, refuse TCP on both sides.
    for (int mode : {0, 1}) {
        CNewGameForm form(HumanAgainstEngine(), false, false);
        form.m_nTcpMode = mode;
        form.m_nPlayerIndex[0] = kTcp;
        form.m_nPlayerIndex[1] = kTcp;
        EXPECT_EQ(form.Check(), "通信で同じものは選べません") << mode;
    }
}

// In mode 1 a TCP side listens, so the server port and the password are enabled and the client
// fields and game name are not. Clearing the disabled client fields still passes Check. Extended
// mode is ticked but comes out false in Values.
TEST(NewGameForm, DirectMatchListenerEnablesThePortAndRequiresThePassword) {
    CNewGameForm form(HumanAgainstEngine(), false, false);
    form.m_nTcpMode = 1;
    form.m_nPlayerIndex[0] = kTcp;
    form.m_nPlayerIndex[1] = 5;
    const CNewGameEnabling e = form.Enabling();
    EXPECT_TRUE(e.m_bServerPort);
    EXPECT_FALSE(e.m_bClient);
    EXPECT_TRUE(e.m_bPassword);
    EXPECT_TRUE(e.m_bTcpGroup);
    EXPECT_FALSE(e.m_bExtMode);
    EXPECT_FALSE(e.m_bGameName);
    EXPECT_TRUE(e.m_bSeries);
    EXPECT_FALSE(e.m_bFixedStart);  // only with the series ticked

    form.m_Password.clear();
    EXPECT_EQ(form.Check(), "パスワードを入力してください");
    form.m_Password = "pw";
    form.m_ClientAddress.clear();  // disabled fields are not checked
    form.m_UserName.clear();
    EXPECT_EQ(form.Check(), "");
    form.m_bExtMode = true;
    const CGameConditions c = form.Values();
    EXPECT_EQ(c.m_nPlayer[0], PlayerKind::TcpServer);
    EXPECT_EQ(c.m_nTcpMode, 1);
    EXPECT_FALSE(c.m_bTcpExtMode);
    EXPECT_EQ(c.m_TcpPassword, "pw");
}

// In mode 0 a TCP side is a client. Check reports only the first empty field, in the order
// address, user name, password. The game name is enabled only while extended mode is ticked.
TEST(NewGameForm, ServerClientEnablesTheLoginFieldsAndRequiresThemInOrder) {
    CNewGameForm form(HumanAgainstEngine(), false, false);
    form.m_nTcpMode = 0;
    form.m_nPlayerIndex[0] = kTcp;
    form.m_nPlayerIndex[1] = 0;
    form.m_bExtMode = true;
    const CNewGameEnabling e = form.Enabling();
    EXPECT_TRUE(e.m_bClient);
    EXPECT_TRUE(e.m_bPassword);
    EXPECT_FALSE(e.m_bServerPort);
    EXPECT_TRUE(e.m_bExtMode);
    EXPECT_TRUE(e.m_bGameName);
    EXPECT_EQ(form.KindOf(0), PlayerKind::TcpClient);

    form.m_ClientAddress.clear();
    form.m_UserName.clear();
    form.m_Password.clear();
    EXPECT_EQ(form.Check(), "接続先を入力してください");
    form.m_ClientAddress = "localhost";
    EXPECT_EQ(form.Check(), "ユーザ名を入力してください");
    form.m_UserName = "me";
    EXPECT_EQ(form.Check(), "パスワードを入力してください");
    form.m_Password = "pw";
    EXPECT_EQ(form.Check(), "");

    form.m_bExtMode = false;
    EXPECT_FALSE(form.Enabling().m_bGameName);
}

// With side 1 on TCP/IP and the series ticked, both edits are checked. The client port must be
// 1–65535 and the series count 1–999999999, as whole decimal numbers with no sign, suffix or empty
// text. Values converts the two largest accepted values.
TEST(NewGameForm, OnlyEditsInRangeAreAccepted) {
    struct Case {
        const char* clientPort;
        const char* seriesCount;
        bool accepted;
    };
    const Case cases[] = {
        {"1", "1", true},      {"65535", "999999999", true},
        {"0", "1", false},     {"65536", "1", false},
        {"70000", "1", false}, {"-1", "1", false},
        {"4081x", "1", false}, {"", "1", false},
        {"4081", "0", false},  {"4081", "1000000000", false},
        {"4081", "-3", false},
    };
    for (const Case& c : cases) {
        CNewGameForm form(HumanAgainstEngine(), false, false);
        form.m_nPlayerIndex[1] = kTcp;
        form.m_bSeries = true;
        form.m_ClientPort = c.clientPort;
        form.m_SeriesCount = c.seriesCount;
        EXPECT_EQ(form.Check().empty(), c.accepted) << c.clientPort << " " << c.seriesCount;
    }
    CNewGameForm form(HumanAgainstEngine(), false, false);
    form.m_nPlayerIndex[1] = kTcp;
    form.m_bSeries = true;
    form.m_SeriesCount = "999999999";
    form.m_ClientPort = "65535";
    const CGameConditions c = form.Values();
    EXPECT_EQ(c.m_nSeriesLength, 999999999);
    EXPECT_EQ(c.m_nTcpClientPort, 65535);
}

// Each rejected name lacks one or both dash-separated numbers or has a non-number in place of one.
// The passing name shows a suffix after the last number is allowed. Game-name mode 1 skips the
// name check.
TEST(NewGameForm, ExtendedModeGameNameMustHaveTheServersForm) {
    CNewGameForm form(HumanAgainstEngine(), false, false);
    form.m_nPlayerIndex[1] = kTcp;
    form.m_bExtMode = true;
    for (const char* name : {"Marovan", "", "Marovan-600", "Marovan-x-10"}) {
        form.m_GameName = name;
        EXPECT_EQ(form.Check(), kServerGameNameForm) << name;
    }
    form.m_GameName = "Marovan-600-10F";
    EXPECT_EQ(form.Check(), "");
    // Choosing from the waiting users needs no name.
    form.m_GameName = "Marovan";
    form.m_nGameNameMode = 1;
    EXPECT_EQ(form.Check(), "");
    EXPECT_EQ(form.Values().m_nTcpGameNameMode, 1);
}

// With a human against engine level 3 there is no communication side, so the series and TCP groups
// are off and only the engine side gets a strategy. Handicap index 2 changes the group titles, and
// unticking the radio starts from the current position (-1) with the plain titles back.
TEST(NewGameForm, SeriesStrategyAndTitlesFollowTheChoices) {
    CNewGameForm form(HumanAgainstEngine(), false, true);
    form.m_nPlayerIndex[0] = 0;
    form.m_nPlayerIndex[1] = 3;
    CNewGameEnabling e = form.Enabling();
    EXPECT_FALSE(e.m_bSeries);
    EXPECT_FALSE(e.m_bTcpGroup);
    EXPECT_FALSE(e.m_bStrategy[0]);
    EXPECT_TRUE(e.m_bStrategy[1]);
    EXPECT_EQ(e.m_GroupTitle[0], "先手");

    form.m_nHandicapIndex = 2;
    EXPECT_EQ(form.Enabling().m_GroupTitle[0], "下手");
    EXPECT_EQ(form.Enabling().m_GroupTitle[1], "上手");
    form.m_bHandicapRadio = false;  // from the current position
    EXPECT_EQ(form.Enabling().m_GroupTitle[0], "先手");
    EXPECT_EQ(form.Values().m_nStartIdx, -1);

    form.m_nPlayerIndex[0] = kCom1;
    form.m_bSeries = true;
    e = form.Enabling();
    EXPECT_TRUE(e.m_bSeries);
    EXPECT_TRUE(e.m_bSeriesCount);

    // A strategy form is kept for an engine only.
    form.m_Form[0] = "矢倉";
    form.m_Form[1] = "穴熊";
    // Side 0 is on a COM port, not an engine, so its typed form is replaced by the default form
    // text, while the engine on side 1 keeps its own.
    const CGameConditions c = form.Values();
    EXPECT_EQ(c.m_Form[0], "全戦型");
    EXPECT_EQ(c.m_Form[1], "穴熊");
    EXPECT_EQ(c.m_nLevel[1], 3);
}

// The fixture gives each test an empty folder for the settings file.
class KeptPasswordTest : public test::TempFolderTest {};

// "パスワードを保存" of both dialogs: the typed password lives in the secret store, never in the file;
// unticked, the store forgets it.
TEST_F(KeptPasswordTest, TheDialogsPasswordGoesToTheSecretStoreAndNeverToTheFile) {
    // The same in-memory store is shared by both settings objects, which stands for the store
    // persisting between starts.
    CMemorySecretStore store;
    // The settings file is reread on each call, so each check sees the latest WriteNetwork.
    auto fileHolds = [&](const std::string& text) {
        return test::ReadBytes(m_dir / CSettings::kFileName).find(text) != std::string::npos;
    };
    {
        CSettings settings(m_dir, &store);
        CGameConditions current;
        current.ReadFrom(settings);
        CNewGameForm form(current, false, false);
        form.m_nPlayerIndex[0] = kTcp;
        form.m_ClientAddress = "localhost";
        form.m_UserName = "me";
        form.m_Password = "typed-in-new-game";
        form.m_bKeepPassword = true;
        // Extended mode is off, so the game name takes no part in Check.
        form.m_bExtMode = false;
        ASSERT_EQ(form.Check(), "");
        form.Values().WriteTo(settings);
        ASSERT_TRUE(settings.WriteNetwork());
        EXPECT_EQ(store.Secrets().at(CSettings::kPasswordSecretKey), "typed-in-new-game");
        EXPECT_FALSE(fileHolds("typed-in-new-game"));
    }
    // A fresh settings object over the same folder and store reads back what the first block
    // wrote.
    CSettings settings(m_dir, &store);
    CGameConditions current;
    current.ReadFrom(settings);
    CLoginForm login(current);
    EXPECT_EQ(login.m_Password, "typed-in-new-game");  // the next start finds it in the store
    EXPECT_TRUE(login.m_bKeepPassword);
    login.m_Password = "typed-in-login";
    login.m_bKeepPassword = false;
    ASSERT_EQ(login.Check(), "");
    login.Values(current).WriteTo(settings);
    ASSERT_TRUE(settings.WriteNetwork());
    EXPECT_TRUE(store.Secrets().empty());
    EXPECT_FALSE(fileHolds("typed-in-login"));
    // Unticking is recorded in the file as a flag, and the password itself is written nowhere.
    EXPECT_TRUE(fileHolds("TCP_KEEP_PASSWD=NO\r\n"));
    EXPECT_EQ(CSettings(m_dir, &store).m_strTcpPassword, "");
}

// Check runs in the order address, user name, password, port, so the out-of-range port "0" is
// reported only once the three fields before it are filled. Values then turns extended mode on
// even though `current` had it off.
TEST(LoginForm, ChecksInOrderAndTurnsTheExtendedModeOn) {
    CGameConditions current = HumanAgainstEngine();
    current.m_bTcpExtMode = false;
    CLoginForm form(current);
    form.m_Address.clear();
    form.m_UserName.clear();
    form.m_Password.clear();
    form.m_Port = "0";
    EXPECT_EQ(form.Check(), "接続先を入力してください");
    form.m_Address = "shogi.example";
    EXPECT_EQ(form.Check(), "ユーザ名を入力してください");
    form.m_UserName = "me";
    EXPECT_EQ(form.Check(), "パスワードを入力してください");
    form.m_Password = "pw";
    EXPECT_EQ(form.Check(), kPortRangeMessage);
    form.m_Port = "4081";
    form.m_bKeepPassword = false;
    EXPECT_EQ(form.Check(), "");
    const CGameConditions c = form.Values(current);
    EXPECT_EQ(c.m_TcpClientIp, "shogi.example");
    EXPECT_EQ(c.m_TcpPassword, "pw");
    EXPECT_FALSE(c.m_bTcpKeepPasswd);
    EXPECT_TRUE(c.m_bTcpExtMode);
}

class ChatFormTest : public ::testing::Test {
protected:
    // The first callback collects shown texts, the second reports whether the link is up, and the
    // third records each sent line and reports success as m_bUp.
    CChatForm m_Chat{[this](const CChatText& t) { m_Shown.push_back(t); }, [this] { return m_bUp; },
                     [this](const std::string& line) {
                         m_Sent.push_back(line);
                         return m_bUp;
                     }};
    bool m_bUp = true;
    std::vector<CChatText> m_Shown;
    std::vector<std::string> m_Sent;
};

TEST_F(ChatFormTest, SendsChatAsUtf8AndPercentTextsRaw) {
    m_Chat.SetUserName("me");
    // Chat text goes out with a %%CHAT prefix, and text starting with '%' is sent unchanged. Empty
    // text, a line break, or a lone 0xff byte that is not UTF-8 is refused and nothing is sent.
    EXPECT_TRUE(m_Chat.Send("こんにちは"));
    EXPECT_TRUE(m_Chat.Send("%%LIST"));
    EXPECT_TRUE(m_Chat.Send("%TORYO"));
    EXPECT_FALSE(m_Chat.Send(""));
    EXPECT_FALSE(m_Chat.Send("a\nLOGOUT"));  // one edit, one line
    EXPECT_FALSE(m_Chat.Send(std::string("\xff", 1)));
    EXPECT_EQ(m_Sent, (std::vector<std::string>{"%%CHAT こんにちは", "%%LIST", "%TORYO"}));
}

TEST_F(ChatFormTest, NothingIsSentWithoutTheLink) {
    m_Chat.SetUserName("me");
    m_bUp = false;
    EXPECT_FALSE(m_Chat.CanSend("hello"));
    EXPECT_FALSE(m_Chat.Send("hello"));
    m_Chat.Who();
    m_Chat.List();
    EXPECT_TRUE(m_Sent.empty());
    // There are three shown texts because SetUserName already showed its availability line at
    // index 0, before the two refusals.
    ASSERT_EQ(m_Shown.size(), 3u);
    EXPECT_EQ(m_Shown[1].m_Text, "現在WHOコマンドは使用できません\r\n");
    EXPECT_EQ(m_Shown[2].m_Text, "現在LISTコマンドは使用できません\r\n");
    m_bUp = true;
    m_Chat.Who();
    m_Chat.List();
    EXPECT_EQ(m_Sent, (std::vector<std::string>{"%%WHO", "%%LIST"}));
}

TEST_F(ChatFormTest, UserNameChangesAreToldOnceEachWay) {
    EXPECT_FALSE(m_Chat.ControlsEnabled());
    // Setting the same name again, or clearing an already empty name, shows nothing. So four calls
    // give exactly two messages, the first one navy.
    m_Chat.SetUserName("me");
    m_Chat.SetUserName("me");
    EXPECT_TRUE(m_Chat.ControlsEnabled());
    m_Chat.SetUserName("");
    m_Chat.SetUserName("");
    ASSERT_EQ(m_Shown.size(), 2u);
    EXPECT_EQ(m_Shown[0].m_Text, "チャットが利用可能です\r\n");
    EXPECT_EQ(m_Shown[1].m_Text, "チャットは利用できません\r\n");
    EXPECT_EQ(m_Shown[0].m_Colour, colour::kNavy);
}

TEST(ChatWindowLine, ShowsServerLinesInTheirColours) {
    struct Case {
        const char* line;
        int state;
        const char* text;  // nullptr: not for the chat window
        Rgb colour;
    };
    const Case cases[] = {
        {"##[CHAT][me] hi  ", 0, "[me] hi\r\n", colour::kPurple},
        {"##[CHAT][you] <b>me</b>", 0, "[you] <b>me</b>\r\n", colour::kBlack},
        {"##[LIST] game1", 9, "##[LIST] game1\r\n", colour::kDarkGreen},
        {"##[WHO] you x1 game_waiting Marovan-600-10 +", 9,
         "##[WHO] you x1 game_waiting Marovan-600-10 +\r\n", colour::kTeal},
        {"##[WHO] you x1 game_waiting Marovan-600-10 +", 6, nullptr, {}},
        {"##[CHAT][you] \xff", 9, nullptr, {}},
        {"+7776FU", 10, nullptr, {}},
    };
    for (const Case& c : cases) {
        // The second argument is our user name. A chat line is purple only when it comes from that
        // name, and mentioning the name in the text is not enough. The trailing spaces are trimmed
        // and the prefix dropped. List and who lines show whole in state 9, a who line is not
        // shown in state 6, and lines that are not UTF-8 or are moves are never shown.
        const auto shown = ChatWindowLine(c.line, "me", c.state);
        ASSERT_EQ(shown.has_value(), c.text != nullptr) << c.line;
        if (!shown) continue;
        EXPECT_EQ(shown->m_Text, c.text);
        EXPECT_EQ(shown->m_Colour, c.colour) << c.line;
    }
}

TEST(ChatPlacement, GoesBelowTheMainWindowOrUpWhenTheScreenEnds) {
    // The chat window sits just below the main window and ends 8 above the screen's bottom. Here 0
    // + 600 = 600 and 1000 − 600 − 8 = 392.
    EXPECT_EQ(ChatPlacement({10, 0, 800, 600}, 1000), (CChatRect{10, 600, 800, 392}));
    // At least 120 high, moved up to fit.
    EXPECT_EQ(ChatPlacement({10, 100, 800, 950}, 1000), (CChatRect{10, 872, 800, 120}));
}

TEST(TreePath, RootFirstCutAtTheFirstBlankAndAtMostSixtyFourTexts) {
    std::vector<std::string> path{"old"};
    // The texts come leaf first. Each is cut at its first blank, and the result is reversed so the
    // root comes first, replacing the old contents.
    ASSERT_TRUE(CollectTreePath({"+2726FU [1, 30]", "-3334FU", "+7776FU ★"}, path));
    EXPECT_EQ(path, (std::vector<std::string>{"+7776FU", "-3334FU", "+2726FU"}));
    std::vector<std::string> deep(64, "+5958OU x");
    ASSERT_TRUE(CollectTreePath(deep, path));
    EXPECT_EQ(path.size(), 64u);
    deep.push_back("+5859OU");
    path = {"kept"};
    // A 65th text makes the call fail and leaves `path` exactly as it was.
    EXPECT_FALSE(CollectTreePath(deep, path));
    EXPECT_EQ(path, std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace marovan
