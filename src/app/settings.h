#pragma once
// The program's persistent options: "Marovan.ini" in the Data folder, read once at start-up into
// one object that the whole program shares, and written back a group at a time when the user
// changes something. Every value read is one the program can use: a value outside its range reads
// as the key's default, so no settings file can make a later table lookup go wrong.
#include <filesystem>
#include <map>
#include <string>

#include "platform/secretstore.h"

namespace marovan {

class CIniFile;

class CSettings {
public:
    static constexpr const char* kFileName = "Marovan.ini";
    static constexpr int kEvalGraphWidth = 360;
    static constexpr int kEvalGraphHeight = 240;
    // Default login password: a placeholder for servers that accept any password.
    static constexpr const char* kDefaultPassword = "shougi";
    // Name under which a remembered password is kept in the secret store.
    static constexpr const char* kPasswordSecretKey = "Marovan/TCP_PASSWORD";

    // Reads every key from dataDir / "Marovan.ini". `secrets` (may be null: nothing is remembered)
    // must outlive the object.
    explicit CSettings(std::filesystem::path dataDir, ISecretStore* secrets = nullptr);
    ~CSettings();
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    // Re-reads every key (the constructor calls it).
    void Load();

    // The group writers; each writes its whole group and leaves the rest of the file alone.
    // False when the file could not be written (the caller may ignore it).
    bool WriteWindowPos();      // POS_X, POS_Y
    bool WriteGraph();          // EVAL_GRAPH_*
    bool WriteGame();           // the GAME section
    bool WriteNetwork();        // the TCP section; the password goes to the secret store, never the file
    bool WriteAnalysisLevel();  // KIF_ANALYSIS/LEVEL
    bool WriteSettingDialog();  // HASH_SIZE, THREAD_NUM, KOMAOTO_VOLUME, KOMA_IMG_FILE, ANALYSIS/TIME

    const std::filesystem::path& IniPath() const { return m_IniPath; }

    // SETTING
    int m_nPosX = 0;
    int m_nPosY = 0;
    bool m_bEvalGraphDisp = true;
    int m_nEvalGraphPosX = 0;
    int m_nEvalGraphPosY = 0;
    int m_nEvalGraphPosW = 300;
    int m_nEvalGraphPosH = 100;
    int m_nKomaotoVolume = 2;  // 0 none, 1 soft, 2 medium, 3 loud
    std::string m_strKomaImgFile = "駒_１文字";
    bool m_bDebug = false;
    int m_nOutputLevel = 1;  // 0..9
    bool m_bOutputFile = false;
    int m_nHashSize = 40;  // MB; 0 = from the installed memory
    int m_nBookSize = 4;   // MB
    int m_nThreadNum = 0;  // 0 = one per processor; start-up replaces it by the effective count

    // TCP
    int m_nTcpMode = 0;  // 0 through a server, 1 direct match
    std::string m_strTcpClientIp = "127.0.0.1";
    int m_nTcpClientPort = 4081;
    int m_nTcpServerPort = 4081;
    std::string m_strTcpUserName = "Marovan";
    std::string m_strTcpPassword = kDefaultPassword;  // in memory only
    bool m_bTcpKeepPasswd = true;
    bool m_bTcpExtMode = true;
    int m_nTcpGameNameMode = 0;  // 0 game name given, 1 choose from the waiting users
    std::string m_strTcpGameName = "Marovan";
    bool m_bTcpGameNameNoSpecifi = true;
    bool m_bTcpChangeSide = false;

    // KIF_ANALYSIS, ANALYSIS
    int m_nKifAnalysisLevel = 7;
    int m_nAnalysisTime = 10;  // seconds

    // GAME
    std::string m_strSenteName;
    std::string m_strGoteName;
    bool m_bUseBook = true;
    bool m_bBookSearch = false;
    bool m_bRandom = true;
    bool m_bExpectThink = true;
    bool m_bKifCommentDisp = true;
    bool m_bNyuugyoku = true;
    bool m_bSennichiteSel = true;
    int m_nSentePlayer = 0;
    int m_nGotePlayer = 1;
    int m_nSenteLevel = 3;
    int m_nGoteLevel = 3;
    std::string m_strFormSente = "全戦型";
    std::string m_strFormGote = "全戦型";
    int m_nSenteComPort = 1;
    int m_nGoteComPort = 1;
    // COM: the device behind serial port n (key "COM<n>", a path); not stored by the program.
    std::map<int, std::string> m_ComDevices;
    // The device of port n: the COM key, else /dev/ttyS<n-1>.
    std::string ComDevice(int port) const;

    // Not stored: set by start-up.
    int m_nSearchThreads = 1;
    int m_nProcessors = 1;

private:
    bool OpenForWrite(CIniFile& ini);
    bool Commit(CIniFile& ini);
    void LoadPassword(const CIniFile& ini);
    void RememberPassword();
    void TellPasswordNotKept();

    std::filesystem::path m_IniPath;
    ISecretStore* m_pSecrets;
    bool m_bUnreadable = false;     // the file exists but could not be read: never overwrite it
    bool m_bToldNotKept = false;    // the user has been told that no password is remembered
    bool m_bScrubPassword = false;  // the file still holds a password in clear text
};

}  // namespace marovan
