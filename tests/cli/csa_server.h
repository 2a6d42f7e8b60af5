#pragma once
// A shogi server for tests, speaking as the public CSA servers do: it takes two logins on 127.0.0.1,
// pairs them for one game, sends each the game summary (with moves already played inside the
// position block), relays the moves with the time it measured ("+7776FU,T1") and ends the game with
// a verdict. In standard mode the password is "<game name>,<trip>" and the connection is closed after
// the game; in extended mode the login ends in " x1", the game is asked for with "%%GAME <name> <mark>"
// and game names must read name-<seconds>-<seconds>[F].
#include <string>
#include <thread>
#include <vector>

#include "support/loopback.h"

namespace marovan::test {

class CScriptedCsaServer {
public:
    struct Options {
        bool m_bExtended = false;
        // On the move after m_nPlies relayed ones: #TIME_UP or #ILLEGAL_MOVE (that move is not
        // played), #SENNICHITE or #OUTE_SENNICHITE (it is, and repeats the position).
        std::string m_Verdict = "#TIME_UP";
        int m_nPlies = 16;
        std::vector<std::string> m_InitialMoves = {"+2726FU,T12", "-8384FU,T7"};
    };
    explicit CScriptedCsaServer(Options options);
    ~CScriptedCsaServer();
    int Port() const { return m_Listener.Port(); }
    // Waits for the game to be over; what went wrong, or "" when it was played to its verdict.
    std::string Finish();
    // Every line the server received, "<player>: <line>".
    const std::vector<std::string>& Received() const { return m_Received; }

private:
    void Run();
    std::string Play();

    Options m_Options;
    CLoopbackListener m_Listener;
    std::vector<std::string> m_Received;
    std::string m_Error;
    std::thread m_Thread;
};

}  // namespace marovan::test
