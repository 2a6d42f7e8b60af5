/*
 * Holds the logic of the new-game dialog: the player combo follows a fixed index layout that Entry
 * decodes into a player kind, engine level or serial port, and IndexOf maps stored conditions back
 * onto it. KindOf refines the TCP/IP entry per side, Enabling derives every control's state from
 * KindOf and the fields, and Check validates only what is enabled. Values merges the fields into a
 * copy of the conditions the form was built from; it does not report bad number text, so it relies
 * on Check having accepted the fields.
 */
#include "app/newgameform.h"

#include <algorithm>
#include <charconv>

#include "app/csaprotocol.h"
#include "eval/formlist.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// The game-clock entries after "Marovan Lv30": text and level.
struct CClockEntry {
    const char* text;
    int level;
};
// Listed at indices 31..35 in this order, and the level is not the index: index 32 stands for
// level 36 and index 33 for level 32. kFirstCom is 36 because these five entries end at 35.
constexpr CClockEntry kClockEntries[] = {
    {"Marovan 15分切れ負け", 31},  {"Marovan 15分持ち+10秒", 36}, {"Marovan 25分切れ負け", 32},
    {"Marovan 2時間切れ負け", 37}, {"Marovan 30秒持ち", 33},
};
constexpr int kFirstClock = 31;
constexpr int kComPorts = 3;

constexpr const char* kStartPositions[] = {"平手",     "香落ち",   "右香落ち", "角落ち",
                                           "飛車落ち", "飛香落ち", "二枚落ち", "四枚落ち",
                                           "六枚落ち", "八枚落ち", "十枚落ち"};

constexpr const char* kSameLinkTwice = "通信で同じものは選べません";

std::string NumberText(int n) { return std::to_string(n); }

}  // namespace

bool ReadEditNumber(const std::string& text, int low, int high, int& value) {
    long long n = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, n);
    // from_chars would take a leading '-', so signs are refused here, as are empty text, values
    // overflowing long long and any trailing character; " 80" fails on the space, while "080"
    // gives 80.
    if (text.empty() || text[0] == '-' || text[0] == '+' || ec != std::errc() || ptr != end) return false;
    if (n < low || n > high) return false;
    value = static_cast<int>(n);
    return true;
}

CPlayerEntry CNewGameForm::Entry(int index) {
    // Indices 1..30 are engines whose level equals the index; 0, negatives and any index past the
    // library entry are Human.
    if (index >= 1 && index < kFirstClock) return {PlayerKind::Engine, index, 0};
    if (index >= kFirstClock && index < kFirstCom)
        return {PlayerKind::Engine, kClockEntries[index - kFirstClock].level, 0};
    if (index >= kFirstCom && index < kFirstCom + kComPorts)
        return {PlayerKind::Serial, 0, index - kFirstCom + 1};
    if (index == kTcp) return {PlayerKind::TcpClient, 0, 0};
    if (index == kLibrary) return {PlayerKind::Library, 0, 0};
    return {PlayerKind::Human, 0, 0};
}

std::vector<std::string> CNewGameForm::FormItems() {
    std::vector<std::string> items{kAnyForm};
    items.insert(items.end(), std::begin(kFormNames), std::end(kFormNames));
    return items;
}

std::vector<std::string> CNewGameForm::StartPositionItems() {
    return {std::begin(kStartPositions), std::end(kStartPositions)};
}

CNewGameForm::CNewGameForm(const CGameConditions& c, bool libraryLoaded, bool debug)
    : m_Base(c), m_bDebug(debug) {
    // The order must match Entry's index ranges: 0 あなた, 1..30 levels, 31..35 clock entries, 36..38
    // COM1..3, 39 TCP/IP and 40 SIKOU.DLL only when the library is loaded.
    m_PlayerItems.push_back("あなた");
    for (int level = 1; level < kFirstClock; ++level) m_PlayerItems.push_back(Format("Marovan Lv%d", level));
    for (const CClockEntry& e : kClockEntries) m_PlayerItems.push_back(e.text);
    for (int port = 1; port <= kComPorts; ++port) m_PlayerItems.push_back(Format("COM%d", port));
    m_PlayerItems.push_back("TCP/IP");
    if (libraryLoaded) m_PlayerItems.push_back("SIKOU.DLL");

    const std::vector<std::string> forms = FormItems();
    for (int side = 0; side < 2; ++side) {
        m_nPlayerIndex[side] = IndexOf(c.m_nPlayer[side], c.m_nLevel[side], c.m_nComPort[side]);
        m_Name[side] = c.m_Name[side];
        m_Form[side] = c.m_Form[side];
        // A stored form the list no longer offers opens as kAnyForm, so the combo always has a
        // valid selection.
        if (std::find(forms.begin(), forms.end(), m_Form[side]) == forms.end()) m_Form[side] = kAnyForm;
    }
    m_bSeries = c.m_bSeries;
    m_SeriesCount = NumberText(c.m_nSeriesLength);
    m_bFixedStart = c.m_bFixedStartPositions;
    m_bUseBook = c.m_bUseBook;
    m_bRandom = c.m_bRandom;
    m_bKifComment = c.m_bKifCommentDisp;
    m_bExpectThink = c.m_bExpectThink;
    m_bNyuugyoku = c.m_bNyuugyoku;
    m_bBookSearch = c.m_bBookSearch;
    m_bSennichiteSel = c.m_bSennichiteSel;
    // Any nonzero stored mode opens as 1, so the radios get only 0 or 1.
    m_nTcpMode = c.m_nTcpMode != 0 ? 1 : 0;
    m_ServerPort = NumberText(c.m_nTcpServerPort);
    m_ClientAddress = c.m_TcpClientIp;
    m_ClientPort = NumberText(c.m_nTcpClientPort);
    m_UserName = c.m_TcpUserName;
    m_Password = c.m_TcpPassword;
    m_bKeepPassword = c.m_bTcpKeepPasswd;
    m_bExtMode = c.m_bTcpExtMode;
    m_nGameNameMode = c.m_nTcpGameNameMode != 0 ? 1 : 0;
    m_GameName = c.m_TcpGameName;
    m_bNoSideMark = c.m_bTcpGameNameNoSpecifi;
    m_bChangeSide = c.m_bTcpChangeSide;
}

// A side the list cannot show (a level no entry offers, a missing library) opens as "あなた".
int CNewGameForm::IndexOf(PlayerKind kind, int level, int port) const {
    const int count = static_cast<int>(m_PlayerItems.size());
    // Index 0 is skipped, and the library index is reached only when it was added to the list. A
    // kind IsNetworkPlayer accepts matches the TCP/IP entry whatever its level or port, while an
    // engine must match its level exactly: level 34 has no entry and yields kHuman.
    for (int index = 1; index < count; ++index) {
        const CPlayerEntry e = Entry(index);
        const bool network = IsNetworkPlayer(kind) && e.m_nKind == PlayerKind::TcpClient;
        if (network || (e.m_nKind == kind && e.m_nLevel == (kind == PlayerKind::Engine ? level : 0) &&
                        e.m_nPort == (kind == PlayerKind::Serial ? port : 0)))
            return index;
    }
    return kHuman;
}

PlayerKind CNewGameForm::KindOf(int side) const {
    const PlayerKind kind = Entry(m_nPlayerIndex[side]).m_nKind;
    // Black's network peer is the client that logs into us in a direct match.
    if (kind == PlayerKind::TcpClient && side == 0 && m_nTcpMode == 1) return PlayerKind::TcpServer;
    return kind;
}

CNewGameEnabling CNewGameForm::Enabling() const {
    CNewGameEnabling e;
    // Titles switch to 下手/上手 only for a handicap start, index 1 and up; index 0 is 平手.
    const bool handicap = m_bHandicapRadio && m_nHandicapIndex >= 1;
    e.m_GroupTitle[0] = handicap ? "下手" : "先手";
    e.m_GroupTitle[1] = handicap ? "上手" : "後手";
    bool serial = false, network = false;
    for (int side = 0; side < 2; ++side) {
        const PlayerKind kind = KindOf(side);
        e.m_bStrategy[side] = kind == PlayerKind::Engine;
        serial = serial || kind == PlayerKind::Serial;
        network = network || IsNetworkPlayer(kind);
        // KindOf gives a listening peer only in a direct match.
        e.m_bServerPort = e.m_bServerPort || kind == PlayerKind::TcpServer;
        e.m_bClient = e.m_bClient || kind == PlayerKind::TcpClient;
    }
    // A listening side needs the password a connecting player must give.
    e.m_bPassword = e.m_bClient || e.m_bServerPort;
    e.m_bSeries = serial || network;
    e.m_bSeriesCount = e.m_bSeries && m_bSeries;
    // Fixed start positions need a listening side plus series play; ext mode and the game-name
    // controls apply only when connecting to a server, mode 0.
    e.m_bFixedStart = e.m_bServerPort && m_bSeries;
    e.m_bTcpGroup = e.m_bClient || e.m_bServerPort;
    e.m_bExtMode = network && m_nTcpMode == 0;
    e.m_bGameName = e.m_bExtMode && m_bExtMode;
    return e;
}

std::string CNewGameForm::Check() const {
    const PlayerKind black = KindOf(0), white = KindOf(1);
    const bool sameSerial = black == PlayerKind::Serial && white == PlayerKind::Serial &&
                            Entry(m_nPlayerIndex[0]).m_nPort == Entry(m_nPlayerIndex[1]).m_nPort;
    // Two serial sides on the same port, or two network sides, would share one link.
    if (sameSerial || (IsNetworkPlayer(black) && IsNetworkPlayer(white))) return kSameLinkTwice;

    const CNewGameEnabling e = Enabling();
    int number = 0;
    // Checks run in this fixed order and the first failure's message is returned, so with both the
    // address and the password empty only the address message shows.
    if (e.m_bClient) {
        if (m_ClientAddress.empty()) return kNeedAddressMessage;
        if (m_UserName.empty()) return kNeedUserMessage;
    }
    if (e.m_bPassword && m_Password.empty()) return kNeedPasswordMessage;
    if (e.m_bClient && !ReadEditNumber(m_ClientPort, 1, 65535, number)) return kPortRangeMessage;
    if (e.m_bServerPort && !ReadEditNumber(m_ServerPort, 1, 65535, number)) return kPortRangeMessage;
    if (e.m_bSeriesCount && !ReadEditNumber(m_SeriesCount, 1, kMaxSeries, number))
        return Format("連続対局の回数は 1～%d の数で入力してください", kMaxSeries);
    // A typed game name is checked only in mode 0 ("指定:"); choosing from the waiting users skips
    // the check.
    if (e.m_bGameName && m_nGameNameMode == 0 && !IsServerGameName(m_GameName)) return kServerGameNameForm;
    return "";
}

CGameConditions CNewGameForm::Values() const {
    // Starting from m_Base keeps every condition the dialog does not edit, and a side's level or
    // port changes only for an engine or serial entry.
    CGameConditions c = m_Base;
    const CNewGameEnabling e = Enabling();
    for (int side = 0; side < 2; ++side) {
        const CPlayerEntry entry = Entry(m_nPlayerIndex[side]);
        c.m_nPlayer[side] = KindOf(side);
        if (entry.m_nKind == PlayerKind::Engine) c.m_nLevel[side] = entry.m_nLevel;
        if (entry.m_nKind == PlayerKind::Serial) c.m_nComPort[side] = entry.m_nPort;
        c.m_Name[side] = m_Name[side];
        c.m_Form[side] = entry.m_nKind == PlayerKind::Engine ? m_Form[side] : kAnyForm;
    }
    // -1 marks a start from the current position.
    c.m_nStartIdx = m_bHandicapRadio ? m_nHandicapIndex : -1;
    c.m_bSeries = e.m_bSeries && m_bSeries;
    // ReadEditNumber assigns only on success, so invalid series-count or port text leaves the
    // value that m_Base held.
    if (c.m_bSeries) ReadEditNumber(m_SeriesCount, 1, kMaxSeries, c.m_nSeriesLength);
    // Also requires DEBUG, the same condition FixedStartVisible uses.
    c.m_bFixedStartPositions = e.m_bFixedStart && m_bDebug && m_bFixedStart;
    c.m_bUseBook = m_bUseBook;
    c.m_bRandom = m_bRandom;
    c.m_bKifCommentDisp = m_bKifComment;
    c.m_bExpectThink = m_bExpectThink;
    c.m_bNyuugyoku = m_bNyuugyoku;
    c.m_bBookSearch = m_bBookSearch;
    c.m_bSennichiteSel = m_bSennichiteSel;
    c.m_nTcpMode = m_nTcpMode;
    c.m_TcpClientIp = m_ClientAddress;
    ReadEditNumber(m_ClientPort, 1, 65535, c.m_nTcpClientPort);
    ReadEditNumber(m_ServerPort, 1, 65535, c.m_nTcpServerPort);
    c.m_TcpUserName = m_UserName;
    c.m_TcpPassword = m_Password;
    c.m_bTcpKeepPasswd = m_bKeepPassword;
    // Ext mode is stored only for a server connection, whatever the checkbox holds in direct mode.
    c.m_bTcpExtMode = m_nTcpMode == 0 && m_bExtMode;
    c.m_nTcpGameNameMode = m_nGameNameMode;
    c.m_TcpGameName = m_GameName;
    c.m_bTcpGameNameNoSpecifi = m_bNoSideMark;
    c.m_bTcpChangeSide = m_bChangeSide;
    return c;
}

}  // namespace marovan
