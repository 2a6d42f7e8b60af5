// The network side of the game flow: what the view does with each line of the CSA protocol, in the
// three roles (client of a shogi server, direct match as client or as server), and the login-only
// and logout commands.
#include <sstream>

#include "app/gameui.h"
#include "app/linkprovider.h"
#include "app/marovanview.h"
#include "app/settings.h"
#include "board/notation.h"
#include "board/progress.h"
#include "platform/output.h"
#include "platform/scheduler.h"
#include "platform/strformat.h"
#include "records/csa.h"

namespace marovan {

namespace {

// The time suffix ",T<seconds>" of a move line; 0 when none, -1 when it does not read.
int LineSeconds(const std::string& line) {
    int seconds = 0;
    // Everything after the first seven characters is read as the trailer, so "+7776FU,T12" reads
    // ",T12" and gives 12; a line shorter than seven characters gives -1.
    if (line.size() < 7 || ReadCSATrailer(std::string_view(line).substr(7), &seconds) != CsaReadResult::kOk)
        return -1;
    return seconds;
}

}  // namespace

bool CMarovanView::ServerJudgesRepetition() const {
    const CGameConditions& c = m_Doc.m_Cond;
    // Only as a client of a shogi server (m_nTcpMode 0) with a TcpClient player does the server
    // judge repetition.
    return c.m_nTcpMode == 0 &&
           (c.m_nPlayer[0] == PlayerKind::TcpClient || c.m_nPlayer[1] == PlayerKind::TcpClient);
}

bool CMarovanView::ConnectNetwork(bool client) {
    if (m_pNetwork) {
        m_pNetwork->Close();
        // The old link is closed but kept in m_RetiredLinks rather than destroyed, because one of
        // its handlers may still be running.
        m_RetiredLinks.push_back(std::move(m_pNetwork));
    }
    // Each new connection starts from a fresh protocol session.
    m_Csa = CCsaSession{};
    const CGameConditions& c = m_Doc.m_Cond;
    m_pNetwork = client ? m_S.links.ConnectClient(c) : m_S.links.Listen(c.m_nTcpServerPort);
    if (!m_pNetwork) return false;
    // Both handlers capture the view; each received line goes through OnTcpReceived.
    m_pNetwork->SetLineHandler([this](const std::string& line, int) { OnTcpReceived(line); });
    m_pNetwork->SetLostHandler([this] { OnNetworkLost(); });
    return true;
}

void CMarovanView::OnNetworkLost() {
    OutputError("TCP:通信が切断されました\r\n");
    m_StatusLine = "TCP:通信が切断されました";
    CloseNetwork();
    // Nobody is left to answer: the game ends as suspended, its record kept, and a series goes on
    // with its next game on a new connection.
    const CGameConditions& c = m_Doc.m_Cond;
    // The game is suspended only when a game is running and one of the players is on the network;
    // otherwise only the state is reset.
    if (State() != GameState::NoGame &&
        (IsNetworkPlayer(c.m_nPlayer[0]) || IsNetworkPlayer(c.m_nPlayer[1]))) {
        Navigate(kNavStop, true);
        SpecialMove(kStatusSuspend);
        AnnounceResult("通信が切断されたため対局を中断しました");
        GameEnd();
    }
    m_S.ui.Redraw();
}

void CMarovanView::CloseNetwork() {
    // The state and chat are reset before the early return, so they are cleared even when no link
    // exists.
    m_Doc.m_nNetworkState = csa::kIdle;
    m_Csa.m_bLoggedIn = false;
    m_Csa.m_bExtendedConfirmed = false;
    m_S.ui.SetChatUser("");
    if (!m_pNetwork) return;
    // We may be inside the link's own handler: the object lives on until the next game.
    m_pNetwork->Close();
    m_RetiredLinks.push_back(std::move(m_pNetwork));
}

void CMarovanView::LogoutAndClose() {
    if (m_pNetwork) m_pNetwork->SendLine("LOGOUT");
    m_Doc.m_nNetworkState = csa::kIdle;
    // The close waits kLogoutPauseMs on a timer, which gives the LOGOUT line a chance to go out
    // before the link is closed.
    m_S.scheduler.start(kLogoutTimer, kLogoutPauseMs, false, [this] { CloseNetwork(); });
}

void CMarovanView::LoginOnly() {
    if (!CanLoginOnly()) return;
    const std::optional<CGameConditions> login = m_S.ui.AskLogin(m_Doc.m_Cond);
    if (!login) return;
    CGameConditions& c = m_Doc.m_Cond;
    c = *login;
    // The login dialog's answers are written to the settings before any connection is tried, with
    // extended mode always recorded as on.
    if (m_S.settings) {
        CSettings& s = *m_S.settings;
        s.m_strTcpClientIp = c.m_TcpClientIp;
        s.m_nTcpClientPort = c.m_nTcpClientPort;
        s.m_strTcpUserName = c.m_TcpUserName;
        s.m_strTcpPassword = c.m_TcpPassword;
        s.m_bTcpKeepPasswd = c.m_bTcpKeepPasswd;
        s.m_bTcpExtMode = true;
        s.WriteNetwork();
    }
    // A link already up as a server client is logged out and closed before the new login.
    if (m_pNetwork && c.m_nTcpMode == 0) {
        Output("[TCP] 接続中のためLOGOUT送信して切断\r\n");
        m_pNetwork->SendLine("LOGOUT");
        CloseNetwork();
    }
    c.m_bTcpExtMode = true;
    // A login-only connection is always a client of a shogi server in extended mode.
    c.m_nTcpMode = 0;
    if (!ConnectNetwork(true)) {
        OutputError("TCP初期化失敗\r\n");
        // Where the user looks: nothing else would change on the screen.
        m_StatusLine =
            Format("サーバ[%s:%d]に接続できませんでした", c.m_TcpClientIp.c_str(), c.m_nTcpClientPort);
        m_S.ui.ShowOutputWindow();
        m_S.ui.Redraw();
        return;
    }
    // The connection waits for the server's login answer; OnTcpReceived drives the rest.
    m_Doc.m_nNetworkState = csa::kLoginOnlyWaitLogin;
}

// Chat goes out only once the server has confirmed extended mode on the current link.
bool CMarovanView::ChatLinkUp() const { return m_pNetwork && m_Csa.m_bExtendedConfirmed; }

bool CMarovanView::SendChatLine(const std::string& line) {
    return ChatLinkUp() && m_pNetwork->SendLine(line);
}

void CMarovanView::Logout() {
    if (!CanLogout()) return;
    Output("[TCP] LOGOUT送信して切断\r\n");
    LogoutAndClose();
}

void CMarovanView::SendGameSummary() {
    const CMarovanDoc& d = m_Doc;
    // The index of the player the server plays against is its TcpServer seat, 0 or 1; Your_Turn
    // gives '+' when that is seat 0.
    const int opponent = d.m_Cond.m_nPlayer[0] == PlayerKind::TcpServer ? 0 : 1;
    std::string text = "BEGIN Game_Summary\nProtocol_Version:1.1\nProtocol_Mode:Direct\nFormat:Shogi 1.0\n";
    text += "Declaration:Jishogi 1.1\nGame_ID:1\n";
    text += Format("Name+:%s\nName-:%s\n", d.PlayerName(0).c_str(), d.PlayerName(1).c_str());
    text += Format("Your_Turn:%c\nRematch_On_Draw:NO\n", opponent == 0 ? '+' : '-');
    text += Format("To_Move:%c\n", d.StartBoard().m_nSide == 0 ? '+' : '-');
    text += "BEGIN Time\nTime_Unit:1sec\nTotal_Time:1500\nLeast_Time_Per_Move:1\nEND Time\n";
    // Moves already in the record go inside the position block, so both records start alike.
    text += "BEGIN Position\n" + CsaPositionText(d.StartBoard());
    for (int ply = 1; ply <= d.CurrentPly(); ++ply) {
        // Each side's times add up every second ply: ply 5 sends CumulativeTime(5) -
        // CumulativeTime(3), and plies 1 and 2 send their whole cumulative time.
        const int before = ply >= 3 ? d.CumulativeTime(ply - 2) : 0;
        text += GetCSA(d.Record().m_Moves[ply - 1]) + Format(",T%d\n", d.CumulativeTime(ply) - before);
    }
    text += "END Position\nEND Game_Summary\n";
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The summary goes line by line, and sending stops at the first line the link refuses.
        if (!m_pNetwork || !m_pNetwork->SendLine(line)) return;
    }
}

void CMarovanView::SetSummaryPosition() {
    CMarovanDoc& d = m_Doc;
    // InitCSA starts a new record, which resets the network state, so the state is saved here and
    // put back after it.
    const int networkState = d.m_nNetworkState;  // a new record resets it; the summary goes on
    const bool read = d.InitCSA(m_Csa.m_Position);
    d.m_nNetworkState = networkState;
    if (!read) return;
    for (const std::string& line : m_Csa.m_InitialMoves) {
        CSST move;
        int seconds = 0;
        CBoard& board = d.Board();
        // The first unreadable or special move ends the list; the moves before it stay in the
        // board and record.
        if (ReadCSAMove(line, board, move, &seconds) != CsaReadResult::kOk || !move.IsOrdinary()) {
            OutputError("TCP:初期局面の指し手が不正 [" + line + "]\r\n");
            break;
        }
        // The board goes on only with the record, so that the two never part.
        if (RecordFull()) {
            OutputError("TCP:初期局面の指し手が棋譜に入りきらない [" + line + "]\r\n");
            break;
        }
        const int mover = move.m_nSrcOwner & 1;
        // The sum is taken in 64 bits so that a huge time suffix cannot overflow before the limit
        // check.
        if (d.m_nClock[mover] + static_cast<int64_t>(seconds) > kMaxRecordSeconds) {
            OutputError("TCP:初期局面の消費時間が不正なので0秒とします [" + line + "]\r\n");
            seconds = 0;
        }
        board.Move(move);
        board.CommitMoves();
        d.m_nClock[mover] += seconds;
        // The record stores the mover's running clock total with each move.
        d.AddMove(move, "", 0, d.m_nClock[mover]);
    }
    // Progress is calculated once, for the final position after all initial moves.
    CalcProgress(d.Board());
    Output("初期盤面設定\r\n");
}

void CMarovanView::RequestGame() {
    CMarovanDoc& d = m_Doc;
    const CGameConditions& c = d.m_Cond;
    // With a game name configured (name mode 0), the request goes straight to the server;
    // otherwise the WHO list is asked for and the user picks from it.
    if (c.m_nTcpGameNameMode == 0 && !c.m_TcpGameName.empty()) {
        std::string mark = "*";
        if (!c.m_bTcpGameNameNoSpecifi) {
            const int net = NetworkSide(c.m_nPlayer);
            if (net < 0) {
                OutputError("【エラー】TCP:予期しない状態\r\n");
                return;
            }
            // The side asked for is the one opposite the network player's seat: a network player
            // in seat 0 gives "-".
            mark = net == 0 ? "-" : "+";
        }
        d.m_SelectedGameName = c.m_TcpGameName;
        d.m_SideMark = mark;
        m_pNetwork->SendLine("%%GAME " + c.m_TcpGameName + " " + mark);
        Output("TCP:【拡張モード】GameName送信完了->対局待ち\r\n");
        m_StatusLine = "TCP:【拡張モード】GameName送信完了->対局待ち";
        return;
    }
    m_pNetwork->SendLine("%%WHO");
    d.m_nNetworkState = csa::kWhoList;
    m_Csa.m_WaitingUsers.clear();
    // The waiting list is emptied before the server's WHO lines fill it again.
    m_Csa.m_bWaitingUsersDropped = false;
}

void CMarovanView::ChooseWaitingUser() {
    CMarovanDoc& d = m_Doc;
    auto stop = [this](const char* why) {
        Output(Format("TCP:【拡張モード】対局停止%s\r\n", why));
        m_StatusLine = "対局停止";
        LogoutAndClose();
    };
    if (m_Csa.m_WaitingUsers.empty()) {
        m_S.ui.ShowMessage("待ち状態のユーザが誰もいません");
        return stop(" (待ち状態のユーザが誰もいません)");
    }
    const std::optional<int> chosen = m_S.ui.AskWaitingUser(m_Csa.m_WaitingUsers);
    std::string name;
    char theirs = 0;
    if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(m_Csa.m_WaitingUsers.size()) ||
        !ReadWaitingUser(m_Csa.m_WaitingUsers[*chosen], name, theirs))
        return stop("");
    // The side asked for is the opposite of the one the chosen user wants; "*" or an unknown mark
    // falls back to the configured seats.
    char mark = theirs == '+' ? '-' : theirs == '-' ? '+' : 0;
    if (mark == 0) {
        const int net = NetworkSide(d.m_Cond.m_nPlayer);
        if (net < 0) {
            OutputError("【エラー】TCP:予期しない状態\r\n");
            return;
        }
        mark = net == 0 ? '-' : '+';
    }
    d.m_SelectedGameName = name;
    d.m_SideMark = std::string(1, mark);
    // A user who accepts either side is remembered, so the server's side assignment can be taken
    // as it comes.
    d.m_bOpponentMarkAny = theirs == '*';
    m_pNetwork->SendLine("%%GAME " + name + " " + d.m_SideMark);
    d.m_nNetworkState = csa::kClientWaitSummary;
    Output("TCP:【拡張モード】GameName送信完了->対局待ち\r\n");
}

void CMarovanView::CorrectEchoTime(int serverSeconds) {
    CMarovanDoc& d = m_Doc;
    const int ply = d.CurrentPly();
    // A zero from the server, which includes a missing time suffix, leaves the measured time as it
    // is.
    if (ply < 1 || serverSeconds == 0) return;
    const int mover = d.Record().m_Moves[ply - 1].m_nSrcOwner & 1;
    const int before = ply >= 3 ? d.CumulativeTime(ply - 2) : 0;
    const int measured = d.CumulativeTime(ply) - before;
    if (measured == serverSeconds) return;
    if (serverSeconds < 0 || before + static_cast<int64_t>(serverSeconds) > kMaxRecordSeconds) {
        // No game holds such a time: our own measure stays.
        OutputError(Format("TCP:サーバ計測時間が不正なので無視します:%d\r\n", serverSeconds));
        return;
    }
    Output(Format("計測時間:%d サーバ計測時間:%d\r\n", measured, serverSeconds));
    // For example, cumulative time 30 before this move and a server time of 7 give 37, which
    // replaces both the record's total and the mover's clock.
    const int total = before + serverSeconds;
    d.SetCumulativeTime(ply, total);
    d.m_nClock[mover] = total;
    // m_Rows is indexed by ply, and the list row is corrected only when it exists.
    if (ply < static_cast<int>(m_Rows.size())) {
        m_Rows[ply].m_nSeconds = serverSeconds;
        m_Rows[ply].m_nTotal = total;
        m_Rows[ply].m_bCorrected = true;
        m_S.ui.MoveListChanged();
    }
    m_S.ui.Redraw();
}

void CMarovanView::OnNetworkGameLine(const std::string& line) {
    if (line.empty()) return;
    const int side = m_Doc.Board().m_nSide;
    // The line counts as coming from the server role when either seat is a TcpServer player.
    const LineSource source = m_Doc.m_Cond.m_nPlayer[side ^ 1] == PlayerKind::TcpServer ||
                                      m_Doc.m_Cond.m_nPlayer[side] == PlayerKind::TcpServer
                                  ? LineSource::NetworkServer
                                  : LineSource::NetworkClient;
    // Protocol and chat lines starting with '#' or '%' are passed on in any game state.
    if (line[0] == '#' || line[0] == '%') {
        ProcessReceivedText(line, 0, source);
        return;
    }
    if (State() != GameState::WaitNetwork) {
        OutputError(Format("TCP:予期しないOnTcpReceived STATUS:[%d]\r\n", StateCode(State())));
        return;
    }
    // The server repeats our own move with the time it measured.
    const char justMoved = side == 0 ? '-' : '+';
    if (line[0] == justMoved) {
        // The server's echo confirms our last move; its time, if present, replaces our own
        // measure.
        m_bUnconfirmedMove = false;
        CorrectEchoTime(LineSeconds(line));
        return;
    }
    ProcessReceivedText(line, 0, source);
}

void CMarovanView::OnTcpReceived(const std::string& line) {
    CMarovanDoc& d = m_Doc;
    CGameConditions& c = d.m_Cond;
    CCsaContext context;
    context.m_User = c.m_TcpUserName;
    context.m_Password = c.m_TcpPassword;
    context.m_nPlayer[0] = c.m_nPlayer[0];
    context.m_nPlayer[1] = c.m_nPlayer[1];
    context.m_nTcpMode = c.m_nTcpMode;
    context.m_bGameRunning = State() != GameState::NoGame;
    // The document owns the network state; it is copied into the session for ReadCsaLine and
    // copied back right after.
    m_Csa.m_nState = d.m_nNetworkState;
    // Chat lines are picked out with the state as it was before this line was read.
    if (const auto chat = ChatWindowLine(line, c.m_TcpUserName, d.m_nNetworkState)) m_S.ui.AppendChat(*chat);
    const CsaAction action = ReadCsaLine(m_Csa, context, line);
    d.m_nNetworkState = m_Csa.m_nState;
    auto status = [this](const std::string& text) {
        m_StatusLine = text;
        m_S.ui.Redraw();
    };
    auto send = [this](const std::string& text) { return m_pNetwork && m_pNetwork->SendLine(text); };
    switch (action) {
        case CsaAction::None:
            break;
        case CsaAction::ErrorLine:
            // A server refusing our game request says why only here.
            if (d.m_nNetworkState == csa::kClientWaitSummary || d.m_nNetworkState == csa::kClientWaitStart)
                status(line);
            break;
        case CsaAction::RefuseLogin:
            send("LOGIN:incorrect");
            CloseNetwork();
            break;
        case CsaAction::AcceptLogin: {
            send("LOGIN:" + m_Csa.m_LoginName + " OK");
            const int opponent = c.m_nPlayer[0] == PlayerKind::TcpServer ? 0 : 1;
            // In the server role, the name the opponent logged in with becomes that seat's player
            // name before the summary is sent.
            c.m_Name[opponent] = m_Csa.m_LoginName;
            SendGameSummary();
            Output("TCP:対局条件送信終了 -> AGREE待ち\r\n");
            status("TCP:対局条件送信終了 -> AGREE待ち");
            break;
        }
        case CsaAction::Close:
            // The prefix check with rfind at position 0 tells a refused game apart from other
            // closes, which keep the current status.
            status(line.rfind("REJECT", 0) == 0 ? "TCP:対局条件を拒否された" : m_StatusLine);
            CloseNetwork();
            break;
        case CsaAction::AnswerChallenge:
            send("CHALLENGE ACCEPTED");
            break;
        case CsaAction::LogoutAndClose:
            LogoutAndClose();
            break;
        case CsaAction::StartAsServer:
            send("START");
            GameStart();
            break;
        case CsaAction::LoginRefused:
            status("TCP:ログインが拒否された");
            CloseNetwork();
            break;
        case CsaAction::LoginAccepted:
            status("TCP:ログイン成功 (対局条件待ち)");
            break;
        case CsaAction::ExtendedConfirmed:
            status("TCP:【拡張モード】接続ＯＫ");
            m_S.ui.SetChatUser(c.m_TcpUserName);
            // A game request held back until extended mode was confirmed goes out now.
            if (d.m_nNetworkState == csa::kClientWaitSummary) RequestGame();
            break;
        case CsaAction::SwapSides:
            d.SwapSides();
            break;
        case CsaAction::SetPosition:
            SetSummaryPosition();
            break;
        case CsaAction::Agree: {
            const int net = NetworkSide(c.m_nPlayer);
            // A name from the game summary replaces the configured name of the network seat.
            if (net >= 0 && !m_Csa.m_SummaryName[net].empty()) c.m_Name[net] = m_Csa.m_SummaryName[net];
            status("TCP:対局条件の受信終了 (START待ち)");
            send("AGREE");
            break;
        }
        case CsaAction::StartAsClient:
            GameStart();
            break;
        case CsaAction::WhoDone:
            ChooseWaitingUser();
            break;
        case CsaAction::Interrupt:
            // An interrupt suspends a running game and stops navigation; with no game it does
            // nothing.
            if (State() != GameState::NoGame) {
                SpecialMove(kStatusSuspend);
                Navigate(kNavStop, true);
            }
            break;
        case CsaAction::GameLine:
            OnNetworkGameLine(line);
            break;
        case CsaAction::Unsupported:
            OutputError("サポートしないコマンドを受信しました\r\n");
            break;
    }
}

}  // namespace marovan
