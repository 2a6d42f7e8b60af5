/*
 * Loads every key of the settings file into CSettings and writes the keys back one group at a
 * time. Load reads through the small Read helpers, replaces each out-of-range value with the key's
 * default, and takes the password from the file or the secret store. When the file held the
 * password in clear text, Load rewrites the file at once without it. Each group writer reopens the
 * file from disk through OpenForWrite, sets only its own keys and saves through Commit, so the
 * keys of other groups stay as they are on disk. Once the file has failed to load, m_bUnreadable
 * blocks every write until a later Load reads it.
 */
#include "app/settings.h"

#include "platform/inifile.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// Section names of the settings file; the kCom section holds per-port device paths that Load reads
// and no writer here touches.
constexpr const char* kSetting = "SETTING";
constexpr const char* kTcp = "TCP";
constexpr const char* kCom = "COM";
constexpr const char* kKifAnalysis = "KIF_ANALYSIS";
constexpr const char* kAnalysis = "ANALYSIS";
constexpr const char* kGame = "GAME";

// Buffer sizes of the keys, terminating zero included, counted in CP932 bytes.
constexpr int kIntBuffer = 10;
// Paths, player names, forms and the client address use kLongText; the user name, game name and
// password use kShortText.
constexpr int kLongText = 255;
constexpr int kShortText = 64;

// The C library's decimal rule: optional blanks and sign, then leading digits; 0 when there are none.
int ParseDecimal(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        // Digits stop accumulating once v reaches 10^11, so a long run of digits cannot overflow,
        // and the clamp below turns it into the int limit. Example: "  -42abc" gives -42, and
        // "99999999999999" stops at 999999999999 and returns 2147483647.
        if (v < 100000000000LL) v = v * 10 + (s[i] - '0');
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return 2147483647;
    if (v < -2147483647LL) return -2147483647;
    return static_cast<int>(v);
}

// An absent key gives def, but a present key with no leading digits reads as 0, not def; callers
// that need a range check it themselves afterwards.
int ReadInt(const CIniFile& ini, const char* section, const char* key, int def) {
    if (!ini.HasKey(section, key)) return def;
    return ParseDecimal(ini.GetString(section, key, "", kIntBuffer));
}

// True exactly when the value begins with "YES" (so "yes" and "Y" are off).
bool ReadYesNo(const CIniFile& ini, const char* section, const char* key, bool def) {
    if (!ini.HasKey(section, key)) return def;
    return ini.GetString(section, key, "", kIntBuffer).starts_with("YES");
}

std::string ReadText(const CIniFile& ini, const char* section, const char* key, const std::string& def,
                     int buffer) {
    return ini.GetString(section, key, def, buffer);
}

// Falls back to def instead of clamping: BOOK_SIZE 2000 reads as 4, not 1024.
int InRangeOr(int v, int lo, int hi, int def) { return (v >= lo && v <= hi) ? v : def; }

// Levels a game side can be given: the strength levels and the game-clock levels.
bool IsGameLevel(int level) { return (level >= 1 && level <= 33) || level == 36 || level == 37; }
// Player kinds that have a meaning: human, engine, serial, TCP server, TCP client, external library.
bool IsPlayerKind(int kind) { return (kind >= 0 && kind <= 4) || kind == 6; }

void WriteInt(CIniFile& ini, const char* section, const char* key, int v) {
    ini.SetString(section, key, Format("%d", v));
}
// Writes exactly "YES" or "NO", which ReadYesNo recognises by its prefix.
void WriteYesNo(CIniFile& ini, const char* section, const char* key, bool v) {
    ini.SetString(section, key, v ? "YES" : "NO");
}

}  // namespace

// Load runs here, so every field holds a checked value before the object is first used.
CSettings::CSettings(std::filesystem::path dataDir, ISecretStore* secrets)
    : m_IniPath(std::move(dataDir) / kFileName), m_pSecrets(secrets) {
    Load();
}

CSettings::~CSettings() = default;

void CSettings::Load() {
    CIniFile ini(m_IniPath);
    std::string error;
    // Cleared before LoadPassword, which sets it when the file still holds a clear-text password;
    // the end of Load then decides whether to rewrite the file.
    m_bScrubPassword = false;
    // The reads below still run, and m_bUnreadable then keeps OpenForWrite and the password scrub
    // from writing over the file.
    m_bUnreadable = !ini.Load(&error);
    if (m_bUnreadable) {
        // Defaults for this run, and the file stays as it is so that nothing in it is lost.
        OutputError(
            Format("設定ファイルが読めないため既定の設定を使います（このファイルには書き込みません）: %s\r\n",
                   error.c_str()));
    }

    m_nPosX = ReadInt(ini, kSetting, "POS_X", 0);
    m_nPosY = ReadInt(ini, kSetting, "POS_Y", 0);
    m_bEvalGraphDisp = ReadYesNo(ini, kSetting, "EVAL_GRAPH_DISP", true);
    m_nEvalGraphPosX = ReadInt(ini, kSetting, "EVAL_GRAPH_POS_X", 0);
    m_nEvalGraphPosY = ReadInt(ini, kSetting, "EVAL_GRAPH_POS_Y", 0);
    // Large enough for the score axis and a readable line.
    m_nEvalGraphPosW = ReadInt(ini, kSetting, "EVAL_GRAPH_POS_W", kEvalGraphWidth);
    // A zero or negative size falls back to the default; a large one is kept.
    if (m_nEvalGraphPosW < 1) m_nEvalGraphPosW = kEvalGraphWidth;
    m_nEvalGraphPosH = ReadInt(ini, kSetting, "EVAL_GRAPH_POS_H", kEvalGraphHeight);
    if (m_nEvalGraphPosH < 1) m_nEvalGraphPosH = kEvalGraphHeight;
    // Only 0..3 pass, one per volume name; 7 reads as 2.
    m_nKomaotoVolume = InRangeOr(ReadInt(ini, kSetting, "KOMAOTO_VOLUME", 2), 0, 3, 2);
    m_strKomaImgFile = ReadText(ini, kSetting, "KOMA_IMG_FILE", "駒_１文字", kLongText);
    // A bare file name: the image is looked up in the Data folder and nowhere else.
    if (m_strKomaImgFile.empty() || m_strKomaImgFile.find_first_of("/\\") != std::string::npos) {
        m_strKomaImgFile = "駒_１文字";
    }
    m_bDebug = ReadYesNo(ini, kSetting, "DEBUG", false);
    {
        // Without the key the answers and the errors show (level 1); a written 0 still hides all.
        std::string level = ReadText(ini, kSetting, "OUTPUT_LEVEL", "1", kIntBuffer);
        // Only the first character counts: "7" gives 7, "12" gives 1, "x" gives 0.
        m_nOutputLevel = (!level.empty() && level[0] >= '0' && level[0] <= '9') ? level[0] - '0' : 0;
    }
    m_bOutputFile = ReadYesNo(ini, kSetting, "OUTPUT_FILE", false);
    m_nHashSize = ReadInt(ini, kSetting, "HASH_SIZE", 40);
    // 0 is kept because it means a size taken from the installed memory; only negatives fall back
    // to 40.
    if (m_nHashSize < 0) m_nHashSize = 40;
    m_nBookSize = InRangeOr(ReadInt(ini, kSetting, "BOOK_SIZE", 4), 1, 1024, 4);
    m_nThreadNum = ReadInt(ini, kSetting, "THREAD_NUM", 0);
    // Clamped rather than reset: 12 becomes 8 and -1 becomes 0, the same ceiling as
    // kMaxThreadSetting at start-up.
    if (m_nThreadNum < 0) m_nThreadNum = 0;
    if (m_nThreadNum > 8) m_nThreadNum = 8;

    // Any nonzero value means a direct match: 5 reads as 1.
    m_nTcpMode = ReadInt(ini, kTcp, "TCP_MODE", 0) != 0 ? 1 : 0;
    m_strTcpClientIp = ReadText(ini, kTcp, "TCP_CLIENT_IP", "127.0.0.1", kLongText);
    m_nTcpClientPort = InRangeOr(ReadInt(ini, kTcp, "TCP_CLIENT_PORT", 4081), 1, 65535, 4081);
    m_nTcpServerPort = InRangeOr(ReadInt(ini, kTcp, "TCP_SERVER_PORT", 4081), 1, 65535, 4081);
    m_strTcpUserName = ReadText(ini, kTcp, "TCP_USER_NAME", "Marovan", kShortText);
    m_bTcpKeepPasswd = ReadYesNo(ini, kTcp, "TCP_KEEP_PASSWD", true);
    m_bTcpExtMode = ReadYesNo(ini, kTcp, "TCP_EXT_MODE", true);
    m_nTcpGameNameMode = ReadInt(ini, kTcp, "TCP_GAME_NAME_MODE", 0) != 0 ? 1 : 0;
    m_strTcpGameName = ReadText(ini, kTcp, "TCP_GAME_NAME", "Marovan", kShortText);
    m_bTcpGameNameNoSpecifi = ReadYesNo(ini, kTcp, "TCP_GAME_NAME_NO_SPECIFI", true);
    m_bTcpChangeSide = ReadYesNo(ini, kTcp, "TCP_CHANGE_SIDE", false);
    // Relies on m_bTcpKeepPasswd, read just above, to decide whether the secret store is
    // consulted.
    LoadPassword(ini);

    m_nKifAnalysisLevel = InRangeOr(ReadInt(ini, kKifAnalysis, "LEVEL", 7), 1, 30, 7);
    m_nAnalysisTime = ReadInt(ini, kAnalysis, "TIME", 10);
    // Zero or negative seconds fall back to 10.
    if (m_nAnalysisTime < 1) m_nAnalysisTime = 10;

    m_strSenteName = ReadText(ini, kGame, "SENTE_NAME", "", kLongText);
    m_strGoteName = ReadText(ini, kGame, "GOTE_NAME", "", kLongText);
    m_bUseBook = ReadYesNo(ini, kGame, "USE_BOOK", true);
    m_bBookSearch = ReadYesNo(ini, kGame, "BOOK_SEARCH", false);
    m_bRandom = ReadYesNo(ini, kGame, "RANDOM", true);
    m_bExpectThink = ReadYesNo(ini, kGame, "EXPECT_THINK", true);
    m_bKifCommentDisp = ReadYesNo(ini, kGame, "KIF_COMMENT_DISP", true);
    m_bNyuugyoku = ReadYesNo(ini, kGame, "NYUUGYOKU", true);
    m_bSennichiteSel = ReadYesNo(ini, kGame, "SENNICHITE_SEL", true);
    m_nSentePlayer = ReadInt(ini, kGame, "SENTE_PLAYER", 0);
    // A kind outside 0..4 and 6, such as 5, falls back to that side's default player.
    if (!IsPlayerKind(m_nSentePlayer)) m_nSentePlayer = 0;
    m_nGotePlayer = ReadInt(ini, kGame, "GOTE_PLAYER", 1);
    if (!IsPlayerKind(m_nGotePlayer)) m_nGotePlayer = 1;
    m_nSenteLevel = ReadInt(ini, kGame, "SENTE_LEVEL", 3);
    if (!IsGameLevel(m_nSenteLevel)) m_nSenteLevel = 3;
    m_nGoteLevel = ReadInt(ini, kGame, "GOTE_LEVEL", 3);
    if (!IsGameLevel(m_nGoteLevel)) m_nGoteLevel = 3;
    m_strFormSente = ReadText(ini, kGame, "FORM_SENTE", "全戦型", kLongText);
    m_strFormGote = ReadText(ini, kGame, "FORM_GOTE", "全戦型", kLongText);
    m_nSenteComPort = InRangeOr(ReadInt(ini, kGame, "SENTE_COM_PORT", 1), 1, 256, 1);
    m_nGoteComPort = InRangeOr(ReadInt(ini, kGame, "GOTE_COM_PORT", 1), 1, 256, 1);
    m_ComDevices.clear();
    // Scans the same 1..256 range the port keys accept; only ports that have a key get an entry,
    // and ComDevice falls back for the rest.
    for (int port = 1; port <= 256; ++port) {
        const std::string key = "COM" + std::to_string(port);
        if (ini.HasKey(kCom, key)) m_ComDevices[port] = ReadText(ini, kCom, key.c_str(), "", kLongText);
    }

    // Skipped for an unreadable file. If Commit fails, the flag stays set until a later successful
    // WriteNetwork clears it.
    if (m_bScrubPassword && !m_bUnreadable) {
        // A password found in clear text is taken over (and into the secret store when it is to be
        // kept), then removed from the file at once.
        ini.SetString(kTcp, "TCP_PASSWORD", "");
        if (Commit(ini)) m_bScrubPassword = false;
    }
}

// Picks the password in three steps. A non-empty clear-text value in the file wins and goes to
// RememberPassword; failing that, a kept password from the secret store; otherwise an empty one
// when the key exists and kDefaultPassword when it does not.
void CSettings::LoadPassword(const CIniFile& ini) {
    const bool present = ini.HasKey(kTcp, "TCP_PASSWORD");
    const std::string inFile = ini.GetString(kTcp, "TCP_PASSWORD", "", kShortText);
    if (!inFile.empty()) {
        m_strTcpPassword = inFile;
        m_bScrubPassword = true;
        RememberPassword();
        return;
    }
    std::string kept;
    if (m_bTcpKeepPasswd && m_pSecrets && m_pSecrets->Read(kPasswordSecretKey, kept)) {
        m_strTcpPassword = kept;
        return;
    }
    // The file holds the key empty once a network group has been written: nothing remembered.
    m_strTcpPassword = present ? "" : kDefaultPassword;
}

// Runs on every clear-text find and on every WriteNetwork. With keeping off, any stored copy is
// deleted; with keeping on, an absent, unavailable or failing store leads to the one-time notice.
void CSettings::RememberPassword() {
    if (!m_bTcpKeepPasswd) {
        if (m_pSecrets) m_pSecrets->Remove(kPasswordSecretKey);
        return;
    }
    if (m_pSecrets && m_pSecrets->IsAvailable() && m_pSecrets->Write(kPasswordSecretKey, m_strTcpPassword)) {
        return;
    }
    TellPasswordNotKept();
}

void CSettings::TellPasswordNotKept() {
    // Shown once per object, so repeated WriteNetwork calls do not repeat the notice.
    if (m_bToldNotKept) return;
    m_bToldNotKept = true;
    Output("パスワードを安全に保存できる場所（キーリング）がないため、パスワードは記憶しません。\r\n");
}

// Reloads the file from disk instead of reusing Load's copy, so a group write keeps whatever the
// other keys hold on disk now. A file that was unreadable at Load is not reopened, even if it has
// become readable since.
bool CSettings::OpenForWrite(CIniFile& ini) {
    if (m_bUnreadable) return false;
    ini = CIniFile(m_IniPath);
    std::string error;
    if (!ini.Load(&error)) {
        OutputError(Format("設定ファイルが読めないため書き込みませんでした: %s\r\n", error.c_str()));
        return false;
    }
    return true;
}

bool CSettings::Commit(CIniFile& ini) {
    std::string error;
    if (ini.Save(&error)) return true;
    OutputError(Format("設定ファイルに書き込めませんでした: %s\r\n", error.c_str()));
    return false;
}

bool CSettings::WriteWindowPos() {
    CIniFile ini;
    if (!OpenForWrite(ini)) return false;
    WriteInt(ini, kSetting, "POS_X", m_nPosX);
    WriteInt(ini, kSetting, "POS_Y", m_nPosY);
    return Commit(ini);
}

bool CSettings::WriteGraph() {
    CIniFile ini;
    if (!OpenForWrite(ini)) return false;
    WriteYesNo(ini, kSetting, "EVAL_GRAPH_DISP", m_bEvalGraphDisp);
    WriteInt(ini, kSetting, "EVAL_GRAPH_POS_X", m_nEvalGraphPosX);
    WriteInt(ini, kSetting, "EVAL_GRAPH_POS_Y", m_nEvalGraphPosY);
    WriteInt(ini, kSetting, "EVAL_GRAPH_POS_W", m_nEvalGraphPosW);
    WriteInt(ini, kSetting, "EVAL_GRAPH_POS_H", m_nEvalGraphPosH);
    return Commit(ini);
}

std::string CSettings::ComDevice(int port) const {
    const auto it = m_ComDevices.find(port);
    // The fallback counts from zero: port 1 without a COM1 key maps to /dev/ttyS0.
    return it != m_ComDevices.end() ? it->second : "/dev/ttyS" + std::to_string(port - 1);
}

bool CSettings::WriteGame() {
    CIniFile ini;
    if (!OpenForWrite(ini)) return false;
    ini.SetString(kGame, "SENTE_NAME", m_strSenteName);
    ini.SetString(kGame, "GOTE_NAME", m_strGoteName);
    WriteYesNo(ini, kGame, "USE_BOOK", m_bUseBook);
    WriteYesNo(ini, kGame, "BOOK_SEARCH", m_bBookSearch);
    WriteYesNo(ini, kGame, "RANDOM", m_bRandom);
    WriteYesNo(ini, kGame, "EXPECT_THINK", m_bExpectThink);
    WriteYesNo(ini, kGame, "KIF_COMMENT_DISP", m_bKifCommentDisp);
    WriteYesNo(ini, kGame, "NYUUGYOKU", m_bNyuugyoku);
    WriteYesNo(ini, kGame, "SENNICHITE_SEL", m_bSennichiteSel);
    WriteInt(ini, kGame, "SENTE_PLAYER", m_nSentePlayer);
    WriteInt(ini, kGame, "GOTE_PLAYER", m_nGotePlayer);
    WriteInt(ini, kGame, "SENTE_LEVEL", m_nSenteLevel);
    WriteInt(ini, kGame, "GOTE_LEVEL", m_nGoteLevel);
    ini.SetString(kGame, "FORM_SENTE", m_strFormSente);
    ini.SetString(kGame, "FORM_GOTE", m_strFormGote);
    WriteInt(ini, kGame, "SENTE_COM_PORT", m_nSenteComPort);
    WriteInt(ini, kGame, "GOTE_COM_PORT", m_nGoteComPort);
    return Commit(ini);
}

bool CSettings::WriteNetwork() {
    CIniFile ini;
    if (!OpenForWrite(ini)) return false;
    WriteInt(ini, kTcp, "TCP_MODE", m_nTcpMode);
    ini.SetString(kTcp, "TCP_CLIENT_IP", m_strTcpClientIp);
    WriteInt(ini, kTcp, "TCP_CLIENT_PORT", m_nTcpClientPort);
    WriteInt(ini, kTcp, "TCP_SERVER_PORT", m_nTcpServerPort);
    ini.SetString(kTcp, "TCP_USER_NAME", m_strTcpUserName);
    // The file never holds the password; a kept one lives in the secret store.
    ini.SetString(kTcp, "TCP_PASSWORD", "");
    WriteYesNo(ini, kTcp, "TCP_KEEP_PASSWD", m_bTcpKeepPasswd);
    WriteYesNo(ini, kTcp, "TCP_EXT_MODE", m_bTcpExtMode);
    WriteInt(ini, kTcp, "TCP_GAME_NAME_MODE", m_nTcpGameNameMode);
    ini.SetString(kTcp, "TCP_GAME_NAME", m_strTcpGameName);
    WriteYesNo(ini, kTcp, "TCP_GAME_NAME_NO_SPECIFI", m_bTcpGameNameNoSpecifi);
    WriteYesNo(ini, kTcp, "TCP_CHANGE_SIDE", m_bTcpChangeSide);
    // Runs before Commit and whatever its result, so the secret store can be updated even when the
    // file is not.
    RememberPassword();
    bool ok = Commit(ini);
    // The file now holds an empty password, so no scrub is pending.
    if (ok) m_bScrubPassword = false;
    return ok;
}

bool CSettings::WriteAnalysisLevel() {
    CIniFile ini;
    if (!OpenForWrite(ini)) return false;
    WriteInt(ini, kKifAnalysis, "LEVEL", m_nKifAnalysisLevel);
    return Commit(ini);
}

// Spans two sections: TIME goes to ANALYSIS, and OUTPUT_LEVEL goes to SETTING with the dialog's
// other keys.
bool CSettings::WriteSettingDialog() {
    CIniFile ini;
    if (!OpenForWrite(ini)) return false;
    WriteInt(ini, kSetting, "HASH_SIZE", m_nHashSize);
    WriteInt(ini, kSetting, "THREAD_NUM", m_nThreadNum);
    WriteInt(ini, kSetting, "KOMAOTO_VOLUME", m_nKomaotoVolume);
    ini.SetString(kSetting, "KOMA_IMG_FILE", m_strKomaImgFile);
    WriteInt(ini, kAnalysis, "TIME", m_nAnalysisTime);
    WriteInt(ini, kSetting, "OUTPUT_LEVEL", m_nOutputLevel);
    return Commit(ini);
}

}  // namespace marovan
