/*
 * Reads one received CSA protocol line against the session's network state and returns the action
 * the game should take. ReadCsaLine first consumes error, chat, list and out-of-state WHO lines in
 * any state. It logs the rest with the password masked, then dispatches on m_nState to one handler
 * per waiting state. Each handler may move m_nState and fill session fields: login name, summary
 * names, game id, position lines, initial moves, waiting users, server result. States without a
 * handler fall to OtherState, which stores result codes and maps verdicts, %TORYO and %CHUDAN to
 * actions. IsServerGameName and ReadWaitingUser parse user-chosen text.
 */
#include "app/csaprotocol.h"

#include <cctype>

#include "platform/mask.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// substr(0, n) clamps to s's length, so an s shorter than p yields a shorter view that compares
// unequal instead of throwing.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Strips only trailing spaces and tabs; any other trailing character stays.
std::string_view RightTrimmed(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Server role, state 1: expects "LOGIN <name> <password>" with an optional trailing " x1". Example
// "LOGIN bob  pw x1": rest "bob  pw x1", name "bob", password " pw x1", leading blanks cut to "pw
// x1", the " x1" cut gives "pw".
CsaAction ServerWaitLogin(CCsaSession& s, const CCsaContext& c, std::string_view line) {
    // CHALLENGE is tolerated here and leaves the state at 1.
    if (StartsWith(line, "CHALLENGE")) {
        Output("TCP:「CHALLENGE」は無視\r\n");
        return CsaAction::None;
    }
    if (!StartsWith(line, "LOGIN ")) {
        OutputError("TCP:「LOGIN 」で始まっていない\r\n");
        s.m_nState = csa::kIdle;
        return CsaAction::Close;
    }
    const std::string_view rest = line.substr(6);
    const size_t blank = rest.find(' ');
    const std::string_view name = rest.substr(0, blank);
    // With no blank after the name, the password is compared as empty.
    std::string_view password = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    while (!password.empty() && password.front() == ' ') password.remove_prefix(1);
    password = RightTrimmed(password);
    if (password.size() >= 3 && password.substr(password.size() - 3) == " x1")
        password =
            RightTrimmed(password.substr(0, password.size() - 3));  // a client asking for the extended mode
    // A blank right after "LOGIN " gives blank == 0 and an empty name, which is refused.
    if (name.empty()) {
        OutputError("TCP:ユーザ名が不正\r\n");
        s.m_nState = csa::kIdle;
        return CsaAction::RefuseLogin;
    }
    // Exact byte comparison with the configured password, after the trimming above.
    if (password != c.m_Password) {
        OutputError("TCP:パスワードが違う\r\n");
        s.m_nState = csa::kIdle;
        return CsaAction::RefuseLogin;
    }
    // The name is stored only once the password matched, and the state moves to 4.
    s.m_LoginName = std::string(name);
    s.m_nState = csa::kServerWaitAgree;
    return CsaAction::AcceptLogin;
}

// State 4: only AGREE starts the game. CHALLENGE is answered without changing state; any other
// line ends the connection with a logout.
CsaAction ServerWaitAgree(CCsaSession& s, std::string_view line) {
    if (StartsWith(line, "REJECT")) {
        OutputError("TCP:対局条件を拒否された\r\n");
        s.m_nState = csa::kIdle;
        return CsaAction::Close;
    }
    if (StartsWith(line, "CHALLENGE")) {
        Output("TCP:CHALLENGEコマンド 受信\r\n");
        return CsaAction::AnswerChallenge;
    }
    if (!StartsWith(line, "AGREE")) {
        OutputError("TCP:AGREE待ちでAGREE以外を受信 → クローズする\r\n");
        s.m_nState = csa::kIdle;
        return CsaAction::LogoutAndClose;
    }
    Output("TCP:AGREE受信 -> START送信\r\n");
    s.m_nState = csa::kGame;
    return CsaAction::StartAsServer;
}

// Shared by the full client (state 2) and login-only (state 7). Lines not starting "LOGIN:" are
// ignored and the state is kept.
CsaAction ClientWaitLogin(CCsaSession& s, const CCsaContext& c, std::string_view line) {
    if (!StartsWith(line, "LOGIN:")) {
        OutputError("TCP:「LOGIN:」で始まっていない\r\n");
        return CsaAction::None;
    }
    // Only our own name accepted is a login: anything else leaves the connection without verdicts.
    if (line != "LOGIN:" + c.m_User + " OK") {
        OutputError("TCP:ログインが拒否された\r\n");
        s.m_nState = csa::kIdle;
        return CsaAction::LoginRefused;
    }
    Output("TCP:ログイン成功\r\n");
    // State 2 moves on to the game summary (3); state 7 moves to waiting for the extended-mode
    // confirmation (8).
    s.m_nState = s.m_nState == csa::kClientWaitLogin ? csa::kClientWaitSummary : csa::kLoginOnlyWaitExtended;
    // Every successful login clears the extended flag and the game id. m_bLoggedIn makes
    // OtherState treat verdicts and result codes as counting.
    s.m_bExtendedConfirmed = false;
    s.m_bLoggedIn = true;
    s.m_GameId.clear();
    return CsaAction::LoginAccepted;
}

// True for "P" followed by a digit, '+' or '-', and for any line starting '+', '-' or 'N'. A lone
// "P" or an empty line is false.
bool IsPositionLine(std::string_view line) {
    if (line.empty()) return false;
    if (line[0] == 'P')
        return line.size() > 1 &&
               (std::isdigit(static_cast<unsigned char>(line[1])) || line[1] == '+' || line[1] == '-');
    return line[0] == '+' || line[0] == '-' || line[0] == 'N';
}

// States 3 and 8. The extended confirmation and "END Game_Summary" are checked first, before the
// position block and the summary keys.
CsaAction ClientSummary(CCsaSession& s, const CCsaContext& c, std::string_view line) {
    if (StartsWith(line, "##[LOGIN] +OK")) {
        Output("TCP:【拡張モード】接続ＯＫ\r\n");
        s.m_bExtendedConfirmed = true;
        // Only login-only mode advances (8 to 9); in state 3 the flag is set and the state kept.
        if (s.m_nState == csa::kLoginOnlyWaitExtended) s.m_nState = csa::kLoginOnly;
        return CsaAction::ExtendedConfirmed;
    }
    if (StartsWith(line, "END Game_Summary")) {
        Output("TCP:対局条件の受信終了 (START待ち)\r\n");
        s.m_nState = csa::kClientWaitStart;
        return CsaAction::Agree;
    }
    if (s.m_bInPosition) {
        if (StartsWith(line, "END Position")) {
            s.m_bInPosition = false;
            // A block that stored no position lines yields None, so an empty block does not
            // replace the start board.
            return s.m_Position.empty() ? CsaAction::None : CsaAction::SetPosition;
        }
        // "+" or "-" alone is the side to move; a longer line is a move already played.
        const bool move = line.size() > 1 && (line[0] == '+' || line[0] == '-');
        // Lines that are neither moves nor position lines are dropped without counting toward the
        // limits.
        if (!move && !IsPositionLine(line)) return CsaAction::None;
        // The limit is checked before storing, so exactly kMaxPositionLines position lines are
        // accepted. With 64 stored, the 65th ends the connection; moves likewise stop at
        // kMaxInitialMoves.
        if (move ? s.m_InitialMoves.size() >= csa::kMaxInitialMoves
                 : s.m_nPositionLines >= csa::kMaxPositionLines) {
            // A game that the record cannot hold is refused before it starts.
            OutputError(move ? "TCP:対局条件の指し手が多すぎるため切断します\r\n"
                             : "TCP:対局条件の局面が長すぎるため切断します\r\n");
            s.m_bInPosition = false;
            s.m_nState = csa::kIdle;
            return CsaAction::LogoutAndClose;
        }
        if (move) {
            s.m_InitialMoves.emplace_back(line);
        } else {
            (s.m_Position += line) += "\r\n";
            ++s.m_nPositionLines;
        }
        return CsaAction::None;
    }
    CsaAction action = CsaAction::None;
    const int net = NetworkSide(c.m_nPlayer);
    // Slot 0 takes Name+:/N+: and slot 1 Name-:/N-:. The 6 and 3 are those prefixes' lengths, so
    // the value is everything after the colon.
    for (int side = 0; side < 2; ++side) {
        const char* full = side == 0 ? "Name+:" : "Name-:";
        const char* brief = side == 0 ? "N+:" : "N-:";
        if (StartsWith(line, full)) s.m_SummaryName[side] = std::string(line.substr(6));
        if (StartsWith(line, brief)) s.m_SummaryName[side] = std::string(line.substr(3));
    }
    // Index 10 is the character right after the 10-character "Your_Turn:". A swap is asked for on
    // '+' when NetworkSide gives 0, or '-' when it gives 1.
    if (StartsWith(line, "Your_Turn:") && line.size() > 10 &&
        ((line[10] == '+' && net == 0) || (line[10] == '-' && net == 1))) {
        Output("TCP:手番が想定と異なるため入れ替える\r\n", colour::kDarkGreen);
        action = CsaAction::SwapSides;
    }
    if (StartsWith(line, "Game_ID:")) {
        s.m_GameId = std::string(line.substr(8));
        Output(Format("TCP:GameID[%s]\r\n", s.m_GameId.c_str()), colour::kDarkGreen);
    }
    // Starting a block discards any earlier position and initial moves, so a second block replaces
    // the first.
    if (StartsWith(line, "BEGIN Position")) {
        s.m_bInPosition = true;
        s.m_Position.clear();
        s.m_nPositionLines = 0;
        s.m_InitialMoves.clear();
    }
    return action;
}

// State 5: REJECT: ends with a logout. Other non-START lines are ignored and the state is kept.
CsaAction ClientWaitStart(CCsaSession& s, std::string_view line) {
    if (StartsWith(line, "REJECT:")) {
        OutputError("TCP:リジェクトされた\r\n");
        Output("[TCP] LOGOUT送信して切断\r\n");
        s.m_nState = csa::kIdle;
        return CsaAction::LogoutAndClose;
    }
    if (!StartsWith(line, "START")) {
        OutputError("TCP:「START」で始まっていない\r\n");
        return CsaAction::None;
    }
    Output("TCP:対局開始\r\n");
    s.m_nState = csa::kGame;
    return CsaAction::StartAsClient;
}

// State 6 collects "##[WHO]" lines until "##[WHO] +OK"; lines without the tag are logged and
// ignored.
CsaAction WhoList(CCsaSession& s, std::string_view line) {
    if (!StartsWith(line, "##[WHO]")) {
        OutputError("TCP:【拡張モード】WHO結果の受信中: 想定外の文字列を受信\r\n");
        return CsaAction::None;
    }
    if (StartsWith(line, "##[WHO] +OK")) {
        Output("TCP:【拡張モード】WHO結果の受信終了\r\n");
        return CsaAction::WhoDone;
    }
    // Skips the 8-character "##[WHO] " prefix. A shorter line such as "##[WHO]" alone gives empty
    // text, which then has no "game_waiting" and is dropped.
    const std::string_view text = RightTrimmed(line.substr(line.size() > 8 ? 8 : line.size()));
    if (text.find("game_waiting") == std::string_view::npos) return CsaAction::None;
    // At most kMaxWaitingUsers lines are kept. The overflow message is written once, when the flag
    // is first set; nothing here clears the flag.
    if (s.m_WaitingUsers.size() < csa::kMaxWaitingUsers) {
        s.m_WaitingUsers.emplace_back(text);
    } else if (!s.m_bWaitingUsersDropped) {
        s.m_bWaitingUsersDropped = true;
        OutputError(Format("TCP:【拡張モード】待ち状態のユーザが%d人を超えたので残りは表示しません\r\n",
                           static_cast<int>(csa::kMaxWaitingUsers)));
    }
    return CsaAction::None;
}

// The position in this table plus one is what m_nServerResult stores; "#TIME_UP" at index 3 is
// stored as 4.
constexpr const char* kResultCodes[] = {"#SENNICHITE", "#OUTE_SENNICHITE", "#ILLEGAL_MOVE", "#TIME_UP",
                                        "#RESIGN",     "#JISHOGI",         "#MAX_MOVES"};
constexpr const char* kVerdicts[] = {"#WIN", "#LOSE", "#DRAW", "#CENSORED"};

// Every state without its own handler. Result codes need an exact match and are stored only after
// a client login; verdicts are matched by prefix.
CsaAction OtherState(CCsaSession& s, const CCsaContext& c, std::string_view line) {
    const bool verdictsCount = s.m_bLoggedIn;
    // 7 is the number of entries in kResultCodes.
    for (int i = 0; i < 7; ++i) {
        if (line == kResultCodes[i]) {
            if (!verdictsCount) return CsaAction::Unsupported;
            s.m_nServerResult = i + 1;
            Output(Format("<結果保存> %s\r\n", kResultCodes[i]));
            return CsaAction::None;
        }
    }
    if (StartsWith(line, "LOGOUT:completed")) {
        Output("LOGOUT:completed 受信 -> 無視\r\n");
        return CsaAction::None;
    }
    if (StartsWith(line, "%TORYO")) {
        Output("%TORYO 受信\r\n");
        // Through a server the result lines follow and decide.
        return c.m_nTcpMode == 1 ? CsaAction::GameLine : CsaAction::None;
    }
    if (StartsWith(line, "%CHUDAN")) {
        Output("%CHUDAN 受信 -> 中断処理\r\n");
        return CsaAction::Interrupt;
    }
    for (const char* verdict : kVerdicts) {
        if (!StartsWith(line, verdict)) continue;
        Output(Format("%s 受信\r\n", verdict));
        // A verdict arriving with no game running is only logged.
        if (!c.m_bGameRunning) return CsaAction::None;
        return verdictsCount ? CsaAction::GameLine : CsaAction::Unsupported;
    }
    // Any unrecognised line, including moves, goes to the game.
    return CsaAction::GameLine;
}

}  // namespace

// The order matters: ##[ERROR] is handled in every state. Chat, list and WHO lines outside state 6
// are shown and consumed, so they never reach a state handler; only in state 6 does a WHO line
// reach WhoList.
CsaAction ReadCsaLine(CCsaSession& s, const CCsaContext& c, std::string_view line) {
    if (StartsWith(line, "##[ERROR]")) {
        OutputError(std::string(line) + "\r\n");
        return CsaAction::ErrorLine;
    }
    if (StartsWith(line, "##[CHAT]") || StartsWith(line, "##[LIST]") ||
        (StartsWith(line, "##[WHO]") && s.m_nState != csa::kWhoList)) {
        Output(std::string(line) + "\r\n", colour::kTeal);
        return CsaAction::None;
    }
    Output("TCP受信(UI):<" + MaskPassword(line) + ">\r\n", colour::kTeal, 3);
    switch (s.m_nState) {
        case csa::kServerWaitLogin:
            return ServerWaitLogin(s, c, line);
        case csa::kServerWaitAgree:
            return ServerWaitAgree(s, line);
        case csa::kClientWaitLogin:
        case csa::kLoginOnlyWaitLogin:
            return ClientWaitLogin(s, c, line);
        case csa::kClientWaitSummary:
        case csa::kLoginOnlyWaitExtended:
            return ClientSummary(s, c, line);
        case csa::kClientWaitStart:
            return ClientWaitStart(s, line);
        case csa::kWhoList:
            return WhoList(s, line);
        default:
            return OtherState(s, c, line);
    }
}

// Example "Marovan-600-10F": the F is dropped, "10" then "600" are split off from the right, and
// "Marovan" remains. A trailing dash, a non-digit group, an empty name, or a name with control
// characters, spaces, '+' or '*' gives false.
bool IsServerGameName(std::string_view name) {
    // name-<seconds>-<seconds>[F]: the name itself may hold dashes, the two numbers come last.
    if (!name.empty() && name.back() == 'F') name.remove_suffix(1);
    for (int number = 0; number < 2; ++number) {
        const size_t dash = name.rfind('-');
        // dash + 1 == size means an empty number group, as in "a-600-".
        if (dash == std::string_view::npos || dash + 1 == name.size()) return false;
        for (char ch : name.substr(dash + 1))
            if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
        name = name.substr(0, dash);
    }
    if (name.empty()) return false;
    for (char ch : name)
        if (static_cast<unsigned char>(ch) <= ' ' || ch == '+' || ch == '*') return false;
    return true;
}

// Example "alice game1 +": mark '+', last blank at 11, head "alice game1", gameName "game1". mark
// is written even when false is returned.
bool ReadWaitingUser(std::string_view line, std::string& gameName, char& mark) {
    line = RightTrimmed(line);
    if (line.empty()) return false;
    mark = line.back();
    // The game name is the word before the last one.
    const size_t last = line.rfind(' ');
    // A line of a single word has no game name.
    if (last == std::string_view::npos) return false;
    std::string_view head = RightTrimmed(line.substr(0, last));
    const size_t before = head.rfind(' ');
    gameName = std::string(before == std::string_view::npos ? head : head.substr(before + 1));
    return !gameName.empty();
}

}  // namespace marovan
