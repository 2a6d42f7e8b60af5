/*
 * Plays one scripted CSA game for two test clients on a thread that the constructor starts. Play
 * accepts two connections in turn and checks each login against the mode set in Options. It then
 * sends both players the game summary and waits for AGREE from both. After that it relays the
 * players' moves until m_nPlies have been relayed, and judges the next move with the scripted
 * verdict. Finish, or failing that the destructor, joins the thread; Finish returns Play's error
 * text, which is empty when the game reached its verdict. The login, %%GAME and move lines read
 * are kept in m_Received, which only the server thread writes and the tests read after Finish.
 */
#include "cli/csa_server.h"

#include <memory>

#include "board/board.h"
#include "board/handicap.h"
#include "records/csa.h"

namespace marovan::test {

namespace {

// mark stays '*' unless an extended-mode %%GAME line supplies one.
struct Player {
    CLoopbackConnection conn;
    std::string name;
    char mark = '*';
};

// Accepts name-<digits>-<digits> with an optional trailing F. The F is dropped first, then a
// non-empty all-digit tail after the last dash is cut off twice, and what is left must not be
// empty. Examples: "Marovan-600-10F" becomes "Marovan" and is accepted, "Marovan-600-" fails
// because its dash is last, and "-600-10" fails because nothing is left.
bool IsGameName(const std::string& name) {
    std::string rest = name;
    if (!rest.empty() && rest.back() == 'F') rest.pop_back();
    for (int i = 0; i < 2; ++i) {
        const size_t dash = rest.rfind('-');
        if (dash == std::string::npos || dash + 1 == rest.size()) return false;
        if (rest.find_first_not_of("0123456789", dash + 1) != std::string::npos) return false;
        rest.resize(dash);
    }
    return !rest.empty();
}

}  // namespace

// m_Thread is the last member declared, so the options, the listener and the other members are all
// built before Run starts, and Port() can be read as soon as the constructor returns.
CScriptedCsaServer::CScriptedCsaServer(Options options) : m_Options(std::move(options)) {
    m_Thread = std::thread([this] { Run(); });
}

// Joining here makes an object that Finish never reached still wait for Play to return.
CScriptedCsaServer::~CScriptedCsaServer() {
    if (m_Thread.joinable()) m_Thread.join();
}

// A second call finds the thread already joined and returns the same text.
std::string CScriptedCsaServer::Finish() {
    if (m_Thread.joinable()) m_Thread.join();
    return m_Error;
}

void CScriptedCsaServer::Run() { m_Error = Play(); }

std::string CScriptedCsaServer::Play() {
    // Connections are taken in the order they arrive; the first login becomes players[0].
    Player players[2];
    std::string gameName;
    for (Player& p : players) {
        p.conn = m_Listener.Accept();
        if (!p.conn.IsOpen()) return "no client connected";
        const auto login = p.conn.ReadLine();
        // rfind with position 0 only tests for the "LOGIN " prefix.
        if (!login || login->rfind("LOGIN ", 0) != 0) return "no login";
        m_Received.push_back(*login);
        const std::string rest = login->substr(6);
        p.name = rest.substr(0, rest.find(' '));
        // The name is the first word after "LOGIN " and the password is everything after the next
        // space; with no space, npos + 1 wraps to 0 and the password is the whole rest.
        std::string password = rest.substr(rest.find(' ') + 1);
        // The length check means a password of exactly " x1" does not count as the extended mark.
        const bool x1 = password.size() > 3 && password.substr(password.size() - 3) == " x1";
        if (x1) password.resize(password.size() - 3);
        // A client in the wrong mode fails the game before anything is sent to it.
        if (m_Options.m_bExtended != x1) return "login without the mode asked for: " + *login;
        if (!m_Options.m_bExtended) {
            // Standard mode: the game name and a trip in the password.
            const size_t comma = password.find(',');
            if (comma == std::string::npos || !IsGameName(password.substr(0, comma))) {
                p.conn.SendLine("LOGIN:incorrect");
                return "bad standard-mode password";
            }
            // Both players' names are checked, but the second login's name is the one kept for the
            // summary.
            gameName = password.substr(0, comma);
            p.conn.SendLine("LOGIN:" + p.name + " OK");
            // Standard mode skips %%GAME, so this player's mark stays '*'.
            continue;
        }
        p.conn.SendLine("LOGIN:" + p.name + " OK");
        p.conn.SendLine("##[LOGIN] +OK x1");
        std::optional<std::string> game;
        // Empty lines are skipped until a real line arrives or the connection ends.
        while ((game = p.conn.ReadLine()) && game->empty()) {
        }
        if (!game || game->rfind("%%GAME ", 0) != 0) return "no %%GAME";
        m_Received.push_back(*game);
        const std::string words = game->substr(7);
        gameName = words.substr(0, words.find(' '));
        // The mark is the last character of the line: "%%GAME Marovan-600-10 +" gives the name
        // "Marovan-600-10" and the mark '+'.
        p.mark = words.back();
        if (!IsGameName(gameName)) {
            p.conn.SendLine("##[ERROR] bad game name");
            return "bad game name " + gameName;
        }
    }
    // Sides: the marks where given, else in the order of the logins.
    const bool swap = players[0].mark == '-' || players[1].mark == '+';
    Player& black = players[swap ? 1 : 0];
    Player& white = players[swap ? 0 : 1];
    Player* side[2] = {&black, &white};

    auto start = std::make_unique<CBoard>();
    SetHandicap(*start, 0);
    std::string position = CsaPositionText(*start);
    // The two summaries differ only in Your_Turn: side[0], Black, gets '+'.
    for (int s = 0; s < 2; ++s) {
        std::string text =
            "BEGIN Game_Summary\nProtocol_Version:1.1\nProtocol_Mode:Server\nFormat:Shogi 1.0\n";
        text += "Declaration:Jishogi 1.1\nGame_ID:" + gameName + "+test\nName+:" + black.name +
                "\nName-:" + white.name + "\nYour_Turn:" + (s == 0 ? "+" : "-") +
                "\nRematch_On_Draw:NO\nTo_Move:+\n";
        text += "BEGIN Time\nTime_Unit:1sec\nTotal_Time:600\nByoyomi:10\nLeast_Time_Per_Move:1\nEND Time\n";
        text += "BEGIN Position\n";
        for (char c : position)
            if (c != '\r') text += c;
        // Moves already played are listed inside the position block, after the board text, with
        // their times as given.
        for (const std::string& m : m_Options.m_InitialMoves) text += m + "\n";
        text += "END Position\nEND Game_Summary\n";
        side[s]->conn.Send(text);
    }
    // Both AGREE lines are read in side order, Black first, before either player is sent START.
    for (Player* p : side) {
        std::optional<std::string> agree;
        while ((agree = p->conn.ReadLine()) && agree->empty()) {
        }
        if (!agree || agree->rfind("AGREE", 0) != 0) return "no AGREE";
    }
    for (Player* p : side) p->conn.SendLine("START:" + gameName + "+test");

    // The side to move follows from how many moves were played in advance: the default two leave
    // Black (0) to move.
    int toMove = static_cast<int>(m_Options.m_InitialMoves.size() % 2);
    std::string result[2];
    // ply counts only the moves relayed after the summary. At ply == m_nPlies the move received is
    // judged instead of relayed; with the defaults, that is Black's move after 2 + 16 moves.
    for (int ply = 0;; ++ply) {
        std::optional<std::string> line;
        while ((line = side[toMove]->conn.ReadLine()) && line->empty()) {
        }
        if (!line) return "lost the player to move at ply " + std::to_string(ply);
        m_Received.push_back(*line);
        // Only the part before the first comma is kept, so any time the client sends is dropped.
        const std::string move = line->substr(0, line->find(','));
        if (ply == m_Options.m_nPlies) {
            const std::string& v = m_Options.m_Verdict;
            // A repetition verdict relays the judged move before the verdict; time-up and illegal
            // verdicts do not play it.
            const bool repetition = v == "#SENNICHITE" || v == "#OUTE_SENNICHITE";
            // The move that repeats the position is played; a late or illegal one is not.
            if (repetition)
                for (Player* p : side) p->conn.SendLine(move + ",T1");
            // Only #SENNICHITE is a draw; every other verdict, #OUTE_SENNICHITE included, makes
            // the mover lose.
            if (v == "#SENNICHITE") {
                result[0] = result[1] = "#DRAW";
            } else {
                result[toMove] = "#LOSE";
                result[toMove ^ 1] = "#WIN";
            }
            // Each side receives the verdict line and then its own result.
            for (int s = 0; s < 2; ++s) {
                side[s]->conn.SendLine(v);
                side[s]->conn.SendLine(result[s]);
            }
            break;
        }
        // A resignation ends the game at any ply: both sides get the relayed %TORYO, #RESIGN and
        // their result.
        if (move == "%TORYO") {
            for (int s = 0; s < 2; ++s) {
                side[s]->conn.SendLine("%TORYO,T1");
                side[s]->conn.SendLine("#RESIGN");
                side[s]->conn.SendLine(s == toMove ? "#LOSE" : "#WIN");
            }
            break;
        }
        // A move must be 7 characters long and start with the mover's sign, as in "+7776FU";
        // anything else ends the game with an error.
        if (move.size() != 7 || move[0] != (toMove == 0 ? '+' : '-')) return "not a move: " + *line;
        // Every move goes to both players, the mover included, with the fixed time T1.
        for (Player* p : side) p->conn.SendLine(move + ",T1");
        toMove ^= 1;
    }
    // In standard mode the server closes the connections; in extended mode it waits until both
    // clients have closed theirs.
    if (!m_Options.m_bExtended) {
        // Standard mode: the server closes the connection after the game.
        for (Player* p : side) p->conn.Close();
    } else {
        for (Player* p : side) p->conn.WaitClosed();
    }
    return "";
}

}  // namespace marovan::test
