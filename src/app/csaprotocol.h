#pragma once
// What a line received from a shogi server, a direct-match opponent or a client logged into us means
// in the current network state. ReadCsaLine only reads: it updates the session data and says what the
// game should do; the view (csaflow.cpp) does it. Any line in any state is safe to feed it.
#include <string>
#include <string_view>
#include <vector>

#include "app/gameconditions.h"
#include "records/record.h"

namespace marovan {

// Network states; the log prints the number.
namespace csa {
inline constexpr int kIdle = 0;
inline constexpr int kServerWaitLogin = 1;
inline constexpr int kClientWaitLogin = 2;
inline constexpr int kClientWaitSummary = 3;
inline constexpr int kServerWaitAgree = 4;
inline constexpr int kClientWaitStart = 5;
inline constexpr int kWhoList = 6;
inline constexpr int kLoginOnlyWaitLogin = 7;
inline constexpr int kLoginOnlyWaitExtended = 8;
inline constexpr int kLoginOnly = 9;
inline constexpr int kGame = 10;

inline constexpr size_t kMaxWaitingUsers = 256;
// A position block holds nine rows, a few hand and piece lines and the side to move; more is no
// position. The moves already played must leave room in the record for the game itself.
inline constexpr size_t kMaxPositionLines = 64;
inline constexpr size_t kMaxInitialMoves = kRecordCapacity - 2;
}  // namespace csa

struct CCsaSession {
    int m_nState = csa::kIdle;
    bool m_bExtendedConfirmed = false;
    // This program logged in as client and the server said "LOGIN:<name> OK": only then do its
    // verdicts count.
    bool m_bLoggedIn = false;
    std::string m_GameId;
    std::string m_SummaryName[2];
    bool m_bInPosition = false;
    std::string m_Position;  // the position lines of the summary
    size_t m_nPositionLines = 0;
    std::vector<std::string> m_InitialMoves;  // moves inside the position block, played before ours
    std::vector<std::string> m_WaitingUsers;
    bool m_bWaitingUsersDropped = false;
    int m_nServerResult = 0;  // 1 #SENNICHITE .. 7 #MAX_MOVES
    std::string m_LoginName;  // server role: the name the opponent logged in with
};

// What the line handling reads from the game.
struct CCsaContext {
    std::string m_User;      // own login name (client roles)
    std::string m_Password;  // server role: the password a client must give
    PlayerKind m_nPlayer[2] = {PlayerKind::Human, PlayerKind::Human};
    int m_nTcpMode = 0;
    bool m_bGameRunning = false;
};

enum class CsaAction {
    None,               // logged or stored; nothing else happens
    ErrorLine,          // "##[ERROR]": shown, and on the status line while waiting for a game
    RefuseLogin,        // server: "LOGIN:incorrect", close, state 0
    AcceptLogin,        // server: "LOGIN:<name> OK", the summary, state 4
    Close,              // a protocol violation that ends the connection, state 0
    AnswerChallenge,    // "CHALLENGE ACCEPTED"
    LogoutAndClose,     // "LOGOUT", pause, close, state 0
    StartAsServer,      // "START", state 10, the game starts
    LoginRefused,       // client: the server refused the login
    LoginAccepted,      // client: state 3 or 8
    ExtendedConfirmed,  // "##[LOGIN] +OK"
    SwapSides,          // the server gave us the other side
    SetPosition,        // "END Position": the start board and the initial moves
    Agree,              // "END Game_Summary": "AGREE", state 5
    StartAsClient,      // "START": state 10, the game starts
    WhoDone,            // the list of waiting users is complete
    Interrupt,          // "%CHUDAN"
    GameLine,           // a move, an echo or a game-ending line for the game
    Unsupported,        // a verdict from a peer whose verdicts do not count
};

CsaAction ReadCsaLine(CCsaSession& session, const CCsaContext& context, std::string_view line);

// The game name a shogi server accepts: name-<seconds>-<seconds>, with an optional "F".
bool IsServerGameName(std::string_view name);
inline constexpr const char* kServerGameNameForm =
    "ゲーム名は 名前-持ち時間秒-秒読み秒[F] の形にしてください (例: Marovan-600-10)";

// "%%WHO" line chosen by the user: the game name and the opponent's mark.
bool ReadWaitingUser(std::string_view line, std::string& gameName, char& mark);

}  // namespace marovan
