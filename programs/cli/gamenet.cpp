/*
 * Turns the network options of the game command into game conditions in two stages.
 * TakeGameNetOption is called once per argument while the command line is read; it only stores
 * text and flags in a CGameNetArgs and sets `bad` for a missing or malformed value.
 * ApplyGameNetArgs is called afterwards, only when one side is "net". It chooses client or
 * listener, splits HOST:PORT, reads the password file, checks the extended-mode game name and the
 * mark against the side, and copies the series length into the conditions.
 */
#include "cli/gamenet.h"

#include <fstream>

#include "app/csaprotocol.h"
#include "cli/args.h"
#include "platform/nocoredump.h"

namespace marovan::cli {

namespace {

// HOST:PORT (HOST may be left out where allowed); the last colon splits, so "::1:4081" works.
bool SplitHostPort(const std::string& text, bool hostNeeded, std::string& host, int& port) {
    // The last colon splits host from port. For example "[::1]:4081" gives host "[::1]", which
    // becomes "::1", and port 4081. Plain "4081" gives an empty host.
    const size_t colon = text.rfind(':');
    const std::string portText = colon == std::string::npos ? text : text.substr(colon + 1);
    host = colon == std::string::npos ? "" : text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (hostNeeded && host.empty()) return false;
    // Port 0 is accepted only where the host may be left out, that is for --listen.
    return ReadInt(portText, hostNeeded ? 1 : 0, 65535, port);
}

}  // namespace

bool TakeGameNetOption(const std::vector<std::string>& args, size_t& i, CGameNetArgs& out, bool& bad) {
    const std::string& a = args[i];
    // These two are bare flags and take no value, so i is not advanced.
    if (a == "--ext" || a == "--direct") {
        (a == "--ext" ? out.m_bExtended : out.m_bDirect) = true;
        return true;
    }
    // Every other option stores its value through this pointer. --series is the exception: it goes
    // through the local string so that it can be range-checked as a number.
    std::string* text = a == "--connect"         ? &out.m_Connect
                        : a == "--listen"        ? &out.m_Listen
                        : a == "--user"          ? &out.m_User
                        : a == "--password-file" ? &out.m_PasswordFile
                        : a == "--game-name"     ? &out.m_GameName
                        : a == "--mark"          ? &out.m_Mark
                        : a == "--kif-dir"       ? &out.m_KifFolder
                                                 : nullptr;
    std::string series;
    // When the argument is not a network option, false is returned and i is left untouched, so the
    // caller can try its own options.
    if (text == nullptr && a != "--series") return false;
    // A missing value is still reported as taken (true) with `bad` set, so the caller stops with
    // its usage message.
    if (!TakeValue(args, i, a.c_str(), text ? *text : series)) {
        bad = true;
        return true;
    }
    // The dialog offers up to 999 games; a soak of the program runs longer.
    if (a == "--series") bad = !ReadInt(series, 1, 99999, out.m_nSeries);
    // `bad` is recomputed for each call. The caller must therefore check it after every option,
    // before the next one.
    if (a == "--mark") bad = out.m_Mark != "+" && out.m_Mark != "-" && out.m_Mark != "*";
    return true;
}

bool ApplyGameNetArgs(const CGameNetArgs& a, int netSide, CGameConditions& c, std::string& bindHost,
                      std::string& error) {
    // Both options given and neither given are refused alike.
    if (a.m_Connect.empty() == a.m_Listen.empty()) {
        error = "a network side needs exactly one of --connect HOST:PORT and --listen [HOST:]PORT";
        return false;
    }
    const bool client = !a.m_Connect.empty();
    c.m_nPlayer[netSide] = client ? PlayerKind::TcpClient : PlayerKind::TcpServer;
    // Mode 0 is used only for a client of a shogi server. A direct client and a listener both use
    // mode 1.
    c.m_nTcpMode = client && !a.m_bDirect ? 0 : 1;
    if (client && !SplitHostPort(a.m_Connect, true, c.m_TcpClientIp, c.m_nTcpClientPort)) {
        error = "--connect wants HOST:PORT";
        return false;
    }
    // The listening host goes to bindHost, which the caller hands to the TCP links; it is not
    // stored in the conditions.
    if (!client && !SplitHostPort(a.m_Listen, false, bindHost, c.m_nTcpServerPort)) {
        error = "--listen wants [HOST:]PORT";
        return false;
    }
    c.m_TcpUserName = a.m_User;
    // Cleared first, so no password in the incoming conditions survives when no file is given.
    c.m_TcpPassword.clear();
    if (!a.m_PasswordFile.empty()) {
        KeepSecretsOutOfCoreDumps();
        std::ifstream in(a.m_PasswordFile, std::ios::binary);
        // Only the first line is read. std::getline already drops '\n'; the loop below strips '\r'
        // from CRLF files, so "pw\r\n" yields "pw".
        if (!in || !std::getline(in, c.m_TcpPassword)) {
            error = "cannot read the password file " + a.m_PasswordFile;
            return false;
        }
        while (!c.m_TcpPassword.empty() && (c.m_TcpPassword.back() == '\r' || c.m_TcpPassword.back() == '\n'))
            c.m_TcpPassword.pop_back();
    }
    c.m_bTcpExtMode = a.m_bExtended;
    c.m_nTcpGameNameMode = 0;
    c.m_TcpGameName = a.m_GameName;
    // Extended mode towards a server needs a game name that IsServerGameName accepts. Direct
    // matches and listeners skip this check.
    if (a.m_bExtended && client && !a.m_bDirect && !IsServerGameName(a.m_GameName)) {
        error = kServerGameNameForm;
        return false;
    }
    // Our mark is the side the engine plays; "*" leaves it to the server.
    const std::string own = netSide == 0 ? "-" : "+";
    if (!a.m_Mark.empty() && a.m_Mark != "*" && a.m_Mark != own) {
        error = "--mark " + a.m_Mark + " does not fit the side the engine plays";
        return false;
    }
    c.m_bTcpGameNameNoSpecifi = a.m_Mark == "*";
    // The series length is set here for network games. The caller sets it itself only for
    // engine-against-engine games.
    c.m_bSeries = a.m_nSeries > 1;
    c.m_nSeriesLength = a.m_nSeries;
    return true;
}

}  // namespace marovan::cli
