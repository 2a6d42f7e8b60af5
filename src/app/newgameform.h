#pragma once
// The new-game dialog without its window: the player list, the fields as the user edits them, which
// controls are enabled after each change, the checks of "対局開始" and the conditions it returns. The
// desktop dialog copies its controls into the fields, asks for the enabling after every change and
// calls Check and Values on OK.
#include <string>
#include <vector>

#include "app/gameconditions.h"

namespace marovan {

// What one entry of a player combo stands for.
struct CPlayerEntry {
    PlayerKind m_nKind = PlayerKind::Human;  // "TCP/IP" is TcpClient here; Values() decides per side
    int m_nLevel = 0;                        // engine entries
    int m_nPort = 0;                         // serial entries
};

// Which controls are enabled, and the two group titles.
struct CNewGameEnabling {
    std::string m_GroupTitle[2];  // "先手"/"後手", "下手"/"上手" with a handicap
    bool m_bStrategy[2] = {false, false};
    bool m_bSeries = false;
    bool m_bSeriesCount = false;  // the count edit and "回"
    bool m_bFixedStart = false;
    bool m_bTcpGroup = false;  // the group and its two radios
    bool m_bServerPort = false;
    bool m_bClient = false;    // address, client port, user name
    bool m_bPassword = false;  // password and "パスワードを保存"
    bool m_bExtMode = false;
    bool m_bGameName = false;  // the game-name radios and edit, "手番を指定しない", change side, the note
};

class CNewGameForm {
public:
    static constexpr int kHuman = 0;
    static constexpr int kFirstCom = 36;
    static constexpr int kTcp = 39;
    static constexpr int kLibrary = 40;
    static constexpr int kMaxSeries = 999999999;

    // Fields from `current`; the handicap radio with "平手", whatever the last game was.
    CNewGameForm(const CGameConditions& current, bool libraryLoaded, bool debug);

    // 41 entries with the library, 40 without.
    const std::vector<std::string>& PlayerItems() const { return m_PlayerItems; }
    static CPlayerEntry Entry(int index);
    // "全戦型" and the form names.
    static std::vector<std::string> FormItems();
    // "平手" .. "十枚落ち", start-position index 0..10.
    static std::vector<std::string> StartPositionItems();
    // "固定開始局面 (開発用)" is shown only with DEBUG on.
    bool FixedStartVisible() const { return m_bDebug; }

    // The player kind of a side as the current fields make it.
    PlayerKind KindOf(int side) const;
    CNewGameEnabling Enabling() const;
    // The message that keeps the dialog open, or "" when the fields are accepted.
    std::string Check() const;
    // The conditions of the accepted fields.
    CGameConditions Values() const;

    // --- the fields ---
    int m_nPlayerIndex[2] = {0, 0};
    std::string m_Name[2];
    std::string m_Form[2];
    bool m_bHandicapRadio = true;  // false: "現在の局面から開始"
    int m_nHandicapIndex = 0;
    bool m_bSeries = false;
    std::string m_SeriesCount;
    bool m_bFixedStart = false;
    bool m_bUseBook = false;
    bool m_bRandom = false;
    bool m_bKifComment = false;
    bool m_bExpectThink = false;
    bool m_bNyuugyoku = false;
    bool m_bBookSearch = false;
    bool m_bSennichiteSel = false;
    int m_nTcpMode = 0;  // 0 "サーバーへ接続", 1 "1対1接続"
    std::string m_ServerPort;
    std::string m_ClientAddress;
    std::string m_ClientPort;
    std::string m_UserName;
    std::string m_Password;
    bool m_bKeepPassword = false;
    bool m_bExtMode = false;
    int m_nGameNameMode = 0;  // 0 "指定:", 1 choose from the waiting users
    std::string m_GameName;
    bool m_bNoSideMark = false;
    bool m_bChangeSide = false;

private:
    int IndexOf(PlayerKind kind, int level, int port) const;

    CGameConditions m_Base;
    bool m_bDebug;
    std::vector<std::string> m_PlayerItems;
};

// The checks the login dialog shares.
inline constexpr const char* kNeedAddressMessage = "接続先を入力してください";
inline constexpr const char* kNeedUserMessage = "ユーザ名を入力してください";
inline constexpr const char* kNeedPasswordMessage = "パスワードを入力してください";
inline constexpr const char* kPortRangeMessage = "ポート番号は 1～65535 の数で入力してください";

// A decimal number typed into an edit, digits only, within [low, high]; false otherwise.
bool ReadEditNumber(const std::string& text, int low, int high, int& value);

}  // namespace marovan
