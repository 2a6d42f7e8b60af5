#pragma once
// The network sides of marovan-cli game: a side played through a shogi server or a direct match.
#include <string>
#include <vector>

#include "app/gameconditions.h"

namespace marovan::cli {

struct CGameNetArgs {
    std::string m_Connect;  // HOST:PORT
    std::string m_Listen;   // [HOST:]PORT
    std::string m_User = "Marovan";
    std::string m_PasswordFile;
    bool m_bExtended = false;
    bool m_bDirect = false;  // --connect reaches another program listening, not a shogi server
    std::string m_GameName;
    std::string m_Mark;
    int m_nSeries = 1;
    std::string m_KifFolder;  // where the records of a series go

    bool Used() const { return !m_Connect.empty() || !m_Listen.empty(); }
};

// Takes one network option at args[i] (advancing i). False when args[i] is none; `bad` is set when
// its value is missing or wrong.
bool TakeGameNetOption(const std::vector<std::string>& args, size_t& i, CGameNetArgs& out, bool& bad);

// Puts the network side `netSide` into the conditions. False with `error` set when the options do not
// fit together or the password file cannot be read. `bindHost` receives the listening address.
bool ApplyGameNetArgs(const CGameNetArgs& a, int netSide, CGameConditions& c, std::string& bindHost,
                      std::string& error);

}  // namespace marovan::cli
