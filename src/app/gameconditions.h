#pragma once
// Who plays each side and under which options: copied from the settings when the document is made,
// edited by the new-game dialog, written back when a game starts.
#include <string>

namespace marovan {

class CSettings;

// Player kinds as the settings file stores them.
enum class PlayerKind : int {
    Human = 0,
    Engine = 1,
    Serial = 2,     // a program on a serial port
    TcpServer = 3,  // network peer, this program is the server
    TcpClient = 4,  // network peer, this program is the client
    Library = 6,    // the external thinking library
    None = -1,      // any other value of the file
};
PlayerKind PlayerKindFromCode(int code);
inline bool IsNetworkPlayer(PlayerKind k) { return k == PlayerKind::TcpServer || k == PlayerKind::TcpClient; }
// The side a network peer plays; -1 when neither does.
inline int NetworkSide(const PlayerKind (&players)[2]) {
    return IsNetworkPlayer(players[0]) ? 0 : IsNetworkPlayer(players[1]) ? 1 : -1;
}
inline bool IsMachinePlayer(PlayerKind k) { return k == PlayerKind::Engine || k == PlayerKind::Library; }

// Levels the new-game dialog offers: the strength levels and the game clocks.
bool IsOfferedLevel(int level);

struct CGameConditions {
    PlayerKind m_nPlayer[2] = {PlayerKind::Human, PlayerKind::Engine};
    std::string m_Name[2];  // empty: the generated name
    int m_nLevel[2] = {3, 3};
    bool m_bRandom = true;
    bool m_bUseBook = true;
    bool m_bBookSearch = false;
    bool m_bExpectThink = true;
    bool m_bNyuugyoku = true;
    bool m_bSennichiteSel = true;
    bool m_bKifCommentDisp = true;
    std::string m_Form[2] = {"全戦型", "全戦型"};
    int m_nComPort[2] = {1, 1};
    int m_nStartIdx = 0;  // the start position the dialog chose

    int m_nTcpMode = 0;
    std::string m_TcpClientIp = "127.0.0.1";
    int m_nTcpClientPort = 4081;
    int m_nTcpServerPort = 4081;
    std::string m_TcpUserName = "Marovan";
    std::string m_TcpPassword;
    bool m_bTcpKeepPasswd = true;
    bool m_bTcpExtMode = true;
    int m_nTcpGameNameMode = 0;
    std::string m_TcpGameName = "Marovan";
    bool m_bTcpGameNameNoSpecifi = true;
    bool m_bTcpChangeSide = false;

    // A series of games (連続対局).
    bool m_bSeries = false;
    int m_nSeriesLength = 1;
    bool m_bFixedStartPositions = false;

    void ReadFrom(const CSettings& settings);
    // The GAME and TCP groups of the settings (written by the caller).
    void WriteTo(CSettings& settings) const;
};

}  // namespace marovan
