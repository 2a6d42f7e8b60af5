/*
 * Translates between the player-kind codes of the settings file and PlayerKind, and copies the
 * game and network options between CSettings and CGameConditions field by field. ReadFrom and
 * WriteTo cover the same fields in the same order. m_nStartIdx and the series fields are in
 * neither, so a read or a write leaves them as the conditions object already holds them.
 */
#include "app/gameconditions.h"

#include "app/settings.h"

namespace marovan {

// Code 5, and any value other than 0 to 4 or 6, maps to None, so an unknown code read from the
// file never becomes a player.
PlayerKind PlayerKindFromCode(int code) {
    switch (code) {
        case 0:
            return PlayerKind::Human;
        case 1:
            return PlayerKind::Engine;
        case 2:
            return PlayerKind::Serial;
        case 3:
            return PlayerKind::TcpServer;
        case 4:
            return PlayerKind::TcpClient;
        case 6:
            return PlayerKind::Library;
        default:
            return PlayerKind::None;
    }
}

// Accepts 1 to 33, 36 and 37; 34, 35, zero, negatives and anything above 37 are refused.
bool IsOfferedLevel(int level) { return (level >= 1 && level <= 33) || level == 36 || level == 37; }

// In every two-element array, index 0 is 先手 and index 1 is 後手, matching the Sente/Gote fields of
// the settings.
void CGameConditions::ReadFrom(const CSettings& s) {
    m_nPlayer[0] = PlayerKindFromCode(s.m_nSentePlayer);
    m_nPlayer[1] = PlayerKindFromCode(s.m_nGotePlayer);
    m_Name[0] = s.m_strSenteName;
    m_Name[1] = s.m_strGoteName;
    m_nLevel[0] = s.m_nSenteLevel;
    m_nLevel[1] = s.m_nGoteLevel;
    m_bRandom = s.m_bRandom;
    m_bUseBook = s.m_bUseBook;
    m_bBookSearch = s.m_bBookSearch;
    m_bExpectThink = s.m_bExpectThink;
    m_bNyuugyoku = s.m_bNyuugyoku;
    m_bSennichiteSel = s.m_bSennichiteSel;
    m_bKifCommentDisp = s.m_bKifCommentDisp;
    m_Form[0] = s.m_strFormSente;
    m_Form[1] = s.m_strFormGote;
    m_nComPort[0] = s.m_nSenteComPort;
    m_nComPort[1] = s.m_nGoteComPort;
    m_nTcpMode = s.m_nTcpMode;
    m_TcpClientIp = s.m_strTcpClientIp;
    m_nTcpClientPort = s.m_nTcpClientPort;
    m_nTcpServerPort = s.m_nTcpServerPort;
    m_TcpUserName = s.m_strTcpUserName;
    m_TcpPassword = s.m_strTcpPassword;
    m_bTcpKeepPasswd = s.m_bTcpKeepPasswd;
    m_bTcpExtMode = s.m_bTcpExtMode;
    m_nTcpGameNameMode = s.m_nTcpGameNameMode;
    m_TcpGameName = s.m_strTcpGameName;
    m_bTcpGameNameNoSpecifi = s.m_bTcpGameNameNoSpecifi;
    m_bTcpChangeSide = s.m_bTcpChangeSide;
}

void CGameConditions::WriteTo(CSettings& s) const {
    // A kind the file cannot name is stored as no player.
    auto code = [](PlayerKind k) { return static_cast<int>(k); };
    // The cast stores the enum's own value, so None is written as -1, and PlayerKindFromCode turns
    // -1 back into None on the next read.
    s.m_nSentePlayer = code(m_nPlayer[0]);
    s.m_nGotePlayer = code(m_nPlayer[1]);
    s.m_strSenteName = m_Name[0];
    s.m_strGoteName = m_Name[1];
    s.m_nSenteLevel = m_nLevel[0];
    s.m_nGoteLevel = m_nLevel[1];
    s.m_bRandom = m_bRandom;
    s.m_bUseBook = m_bUseBook;
    s.m_bBookSearch = m_bBookSearch;
    s.m_bExpectThink = m_bExpectThink;
    s.m_bNyuugyoku = m_bNyuugyoku;
    s.m_bSennichiteSel = m_bSennichiteSel;
    s.m_bKifCommentDisp = m_bKifCommentDisp;
    s.m_strFormSente = m_Form[0];
    s.m_strFormGote = m_Form[1];
    s.m_nSenteComPort = m_nComPort[0];
    s.m_nGoteComPort = m_nComPort[1];
    s.m_nTcpMode = m_nTcpMode;
    s.m_strTcpClientIp = m_TcpClientIp;
    s.m_nTcpClientPort = m_nTcpClientPort;
    s.m_nTcpServerPort = m_nTcpServerPort;
    s.m_strTcpUserName = m_TcpUserName;
    s.m_strTcpPassword = m_TcpPassword;
    s.m_bTcpKeepPasswd = m_bTcpKeepPasswd;
    s.m_bTcpExtMode = m_bTcpExtMode;
    s.m_nTcpGameNameMode = m_nTcpGameNameMode;
    s.m_strTcpGameName = m_TcpGameName;
    s.m_bTcpGameNameNoSpecifi = m_bTcpGameNameNoSpecifi;
    s.m_bTcpChangeSide = m_bTcpChangeSide;
}

}  // namespace marovan
