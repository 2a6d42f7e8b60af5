// The game flow: whose turn it is, the engine's results, DoMove, special moves, received lines,
// stopping, navigating and resuming.
#include <algorithm>
#include <chrono>

#include "app/answertext.h"
#include "app/gameengine.h"
#include "app/gameui.h"
#include "app/linkprovider.h"
#include "app/marovanview.h"
#include "app/settings.h"
#include "app/sikoulink.h"
#include "board/exchange.h"
#include "board/legalmoves.h"
#include "board/notation.h"
#include "board/progress.h"
#include "board/rules.h"
#include "platform/output.h"
#include "platform/scheduler.h"
#include "platform/strformat.h"
#include "search/searchlimits.h"

namespace marovan {

namespace {

// A game through a shogi server is running.
bool ServerGame(const CMarovanDoc& doc) { return doc.m_nNetworkState == 10; }

// Milliseconds of the monotonic clock, so turn times cannot jump when the wall clock is set. The
// view reads time only through m_NowMs.
int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The line sent to the opponent when the program records a special move.
const char* SpecialMoveText(int code, int tcpMode) {
    // Sennichite is announced only when the TCP mode is 1. Codes without a line give an empty
    // text.
    switch (code) {
        case kStatusResign:
            return "%TORYO";
        case kStatusSuspend:
            return "%CHUDAN";
        case kStatusJishogi:
            return "%JISHOGI";
        case kStatusSennichite:
            return tcpMode == 1 ? "%SENNICHITE" : "";
        case kStatusNyuugyoku:
            return "%KACHI";
        case kStatusDraw:
            return "%HIKIWAKE";
        default:
            return "";
    }
}

// The special move that a server result code calls for; 0 none.
int SpecialForServerResult(int code) {
    // Result codes 1 and 2 both give sennichite; 6 and any code outside 1 to 7 give no special
    // move.
    switch (code) {
        case 1:
        case 2:
            return kStatusSennichite;
        case 3:
            return kStatusFoulLose;
        case 4:
            return kStatusTimeUp;
        case 5:
            return kStatusResign;
        case 7:
            return kStatusDraw;
        default:
            return 0;
    }
}

}  // namespace

// The tick timer starts at once and repeats every 500 ms until the destructor kills it.
// m_LastPlayers starts out as the document's conditions.
CMarovanView::CMarovanView(CMarovanDoc& doc, const CViewServices& services)
    : m_Doc(doc), m_S(services), m_NowMs(&SteadyMs), m_LastPlayers(doc.m_Cond) {
    m_nTurnStartMs = m_NowMs();
    m_S.scheduler.start(kTickTimer, 500, true, [this] { OnTick(); });
    RebuildMoveList();
    SetTitle();
    UpdateStatusLine();
}

// The timers are killed first, so none of their callbacks reaches the view while it is torn down.
// The search stops before the links close, and a logged-in server gets LOGOUT before its link
// closes.
CMarovanView::~CMarovanView() {
    m_S.scheduler.kill(kTickTimer);
    m_S.scheduler.kill(kNextGameTimer);
    m_S.scheduler.kill(kLoginTimer);
    m_S.scheduler.kill(kLogoutTimer);
    StopEngine();
    CloseLinks(true);
    if (m_pNetwork) {
        if (m_Csa.m_bLoggedIn) m_pNetwork->SendLine("LOGOUT");
        m_pNetwork->Close();
    }
}

void CMarovanView::OnTick() {
    // States with a code up to 5 redraw on every tick; higher states redraw only while a search
    // shows progress.
    const int state = StateCode(State());
    if (state <= 5) m_S.ui.Redraw();
    // An answer runs in a stopped game too: its progress shows all the same.
    if ((State() == GameState::EngineThinking || m_Doc.m_bAnswer) && m_S.engine.IsThinking()) {
        const CSearchStatus st = m_S.engine.Status();
        // In mate mode the live text takes over the status line. A search with a fixed move leaves
        // the result pane as it is.
        if (st.m_bTsumeMode && !st.m_LiveText.empty()) {
            // A long mate solve: its nodes, proof numbers and line in the wide status line.
            m_StatusLine = "[詰め探索] " + st.m_LiveText;
            m_ResultPane = Format("詰: %.1f秒", st.m_dSeconds);
        } else if (!st.m_bFixedMove) {
            m_ResultPane = ThinkingText(st);
        }
        if (state > 5) m_S.ui.Redraw();
    }
    // 1200 ticks of 500 ms make ten minutes. Then an empty line goes to the network link, but only
    // once extended mode has been confirmed.
    if (++m_nTickCount > 1200) {
        m_nTickCount = 0;
        if (m_pNetwork && m_Csa.m_bExtendedConfirmed) m_pNetwork->SendLine("");
    }
}

int CMarovanView::TurnSeconds() const {
    // Whole seconds since the turn began, at least 1: a 400 ms turn counts as 1 second, and 2.9 s
    // counts as 2.
    const int64_t seconds = (m_NowMs() - m_nTurnStartMs) / 1000;
    return seconds < 1 ? 1 : static_cast<int>(seconds);
}

void CMarovanView::RestartTurnTimer() { m_nTurnStartMs = m_NowMs(); }

void CMarovanView::StopSearch() {
    m_S.engine.Stop();
    ++m_nSearchSerial;  // a result already on its way is late from now on
    // A stopped answer is over: otherwise the next game search would be taken for it and dropped.
    m_Doc.m_bAnswer = false;
}

void CMarovanView::StopEngine() {
    StopSearch();
    // The library's request and a serial reception stop with the engine.
    if (m_pLibrary) m_pLibrary->StopReceive();
    for (auto& port : m_pSerial)
        if (port) port->StopReceive();
}

void CMarovanView::EndAnalysisFirst() {
    // Analysis must end before the board or the engine is touched; m_EndAnalysis may be unset.
    if (m_Doc.m_bAnalysing && m_EndAnalysis) m_EndAnalysis();
}

// Starts what the side to move needs: a game search, reception on that side's serial port, or the
// library request. Every other state, such as a human or network turn, needs nothing here.
void CMarovanView::StartSideToMove() {
    switch (State()) {
        case GameState::EngineThinking:
            SearchStart(m_Doc.Board(), false, RequestKind::kGame, false);
            break;
        case GameState::WaitSerial:
            Output("COM PORT 受信開始\r\n");
            if (auto& port = m_pSerial[m_Doc.Board().m_nSide]) port->StartReceive();
            break;
        case GameState::LibraryThinking:
            if (m_pLibrary) m_pLibrary->SendLine(SikouRequestLine(m_Doc));
            break;
        default:
            break;
    }
}

// board supplies only the side. The searched position is the start board plus the record up to the
// shown ply, so after navigating back the later moves are left out. With expectThink the predicted
// reply is appended and the search ponders on it.
void CMarovanView::SearchStart(const CBoard& board, bool answer, RequestKind kind, bool expectThink) {
    Output(Format("+++ CMarovanView::SearchStart()  bExpectThink:[%d]\r\n", expectThink ? 1 : 0),
           colour::kNavy, 5);
    const CGameConditions& c = m_Doc.m_Cond;
    const int side = board.m_nSide;
    CSearchRequest r;
    r.m_eRequest = kind;
    // make_shared copies the start board, so the search keeps its own start position whatever the
    // document does afterwards.
    r.m_pStart = std::make_shared<const CBoard>(m_Doc.StartBoard());
    for (int i = 0; i < m_Doc.CurrentPly(); ++i) r.m_Moves.push_back(m_Doc.Record().m_Moves[i]);
    if (expectThink) r.m_Moves.push_back(m_Doc.m_PredictSST);
    if (answer) {
        // An answer uses the document's answer level and time limit with no randomness; a game
        // search uses the side's level and both clocks.
        r.m_nLevel = m_Doc.m_nAnswerLevel;
        r.m_dTimeLimit = m_Doc.m_dAnswerTimeLimit;
        r.m_bRandom = false;
        // The tables are emptied only once no search (a pondering one) reads them.
        StopSearch();
        m_S.engine.ClearTables();
        m_Doc.m_bAnswer = true;
        m_eAnswerKind = kind;
        m_ResultPane = "思考中";
        m_S.ui.Redraw();
    } else {
        // A game move during an answer ends the answer; its result must not stand for the move.
        if (m_Doc.m_bAnswer) StopSearch();
        r.m_nLevel = c.m_nLevel[side];
        r.m_bRandom = c.m_bRandom;
        r.m_dConsumedSeconds = m_Doc.m_nClock[side];
        r.m_dOpponentSeconds = m_Doc.m_nClock[side ^ 1];
    }
    r.m_bBook = c.m_bUseBook;
    r.m_bContinuous = m_bContinuousGames;
    r.m_bDrawAccept = c.m_bSennichiteSel;
    r.m_bPonder = expectThink;
    r.m_PredictSST = m_Doc.m_PredictSST;
    r.m_strWantedForm[side] = c.m_Form[side];
    // Each start takes a new serial, and StopSearch bumps it too. The callback compares its serial
    // with the current one, so a result from a stopped or superseded search is only logged and
    // never played.
    const uint64_t serial = ++m_nSearchSerial;
    m_S.engine.Start(r, [this, serial](SearchOutcome outcome) {
        if (serial != m_nSearchSerial) {
            OutputError("■■ 停止するまえに終了してしまった\r\n");
            return;
        }
        OnSearchFinish(outcome);
    });
}

// Reached only through the serial check in SearchStart. An answer is shown and ends there. A game
// result is played, unless the engine is mated, has no ordinary best move, or the record is nearly
// full; in those cases it resigns.
void CMarovanView::OnSearchFinish(SearchOutcome result) {
    Output("+++ CMarovanView::OnSearchFinish() START\r\n", colour::kNavy, 5);
    m_ResultPane.clear();
    auto end = [] { Output("+++ CMarovanView::OnSearchFinish() END\r\n", colour::kNavy, 5); };
    if (result == SearchOutcome::kNoMove) Output("[探索終了] 手が無い\r\n");
    if (result == SearchOutcome::kAllLose) Output("[探索終了] 負け\r\n");
    const CSearchResult r = m_S.engine.Result();
    // The engine's expected reply waits in m_PredictSlot until DoMove moves it into the document.
    m_PredictSlot = r.m_ExpectSST;
    if (m_Doc.m_bAnswer) {
        m_Doc.m_bAnswer = false;
        ShowAnswer(r, result);
        return end();
    }
    if (State() != GameState::EngineThinking) {
        Output(Format("予期しないOnSearchFinish() STATUS:[%d]\r\n", StateCode(State())));
        return;
    }
    const int side = m_Doc.Board().m_nSide;
    // The score is from 先手's view; own turns it to the mover's view. For example, r.m_nScore = 300
    // with 後手 to move gives own = -300.
    const int own = side == 0 ? r.m_nScore : -r.m_nScore;
    const bool mated =
        result == SearchOutcome::kNoMove || own <= -kMateScoreBound || !r.m_BestSST.IsOrdinary();
    // Checked one ply earlier than RecordFull, so the resignation record still fits.
    const bool full = m_Doc.CurrentPly() >= kRecordCapacity - 2;
    if (mated || full) {
        if (full) OutputError("棋譜のサイズが限界を超えたので投了する\r\n");
        const int winner = side ^ 1;
        m_Doc.m_nWinner = winner;
        const std::string text =
            Format("投了します %s[%s]の勝ち!", Role(winner).c_str(), m_Doc.PlayerName(winner).c_str());
        CountSeriesResult(winner);
        SpecialMove(kStatusResign);
        AnnounceResult(text);
        GameEnd();
        return end();
    }
    CSST best = r.m_BestSST;
    best.m_nResultScore = static_cast<int16_t>(r.m_nScore);
    m_ReadingLineCsa.clear();
    // From the second move of the line on, each move is joined as CSA text. DoMove may append the
    // result to the line sent to a network opponent.
    for (size_t i = 1; i < r.m_BestLine.size(); ++i) {
        m_ReadingLineCsa += ' ';
        m_ReadingLineCsa += GetCSA(r.m_BestLine[i]);
    }
    // The reading line is the comment of the engine's own move.
    m_PendingComment = r.m_Summary;
    // DoMove returns true when the game ended inside it, and nothing more is done then.
    if (DoMove(best, 0)) return end();
    if (m_Doc.m_Cond.m_bKifCommentDisp) SetComment(m_Doc.Comment(m_Doc.CurrentPly()));
    std::string text = GetMarkedString(best);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    m_ResultPane = Format("%s [%s(%d)]", text.c_str(), AssessmentWord(own), r.m_nScore);
    const int toMove = m_Doc.Board().m_nSide;
    // After the engine's move, DoMove checks repetition only when the engine moves next. When a
    // human is to move, the check runs here instead.
    if (m_Doc.m_Cond.m_nPlayer[toMove] == PlayerKind::Human && !ServerJudgesRepetition()) {
        const int rep = CheckSennnichite(m_Doc.Board(), m_Doc.History(), m_Doc.CurrentPly(), true);
        if (rep > kSennnichiteNew) {
            EndByRepetition(rep);
            return end();
        }
    }
    const GameState s = State();
    // DoMove has moved the expected reply into the document.
    if (m_Doc.m_Cond.m_bExpectThink && m_Doc.m_PredictSST.IsOrdinary() &&
        (s == GameState::WaitSerial || s == GameState::WaitNetwork || s == GameState::WaitPick)) {
        Output("+++ CMarovanView::OnSearchFinish()  予測読み\r\n", colour::kNavy, 5);
        auto copy = std::make_unique<CBoard>(m_Doc.Board());
        CSST reply = m_Doc.m_PredictSST;
        if (IsLegalMove(*copy, reply)) {
            m_Doc.m_PredictSST = reply;
            copy->Move(reply);
            SearchStart(*copy, false, RequestKind::kGame, true);
        } else {
            OutputError("★予測読みの開始時に想定しないエラー\r\n");
        }
    }
    end();
}

bool CMarovanView::RecordFull() const {
    // The record keeps room for the closing record.
    return m_Doc.CurrentPly() >= kRecordCapacity - 1;
}

void CMarovanView::EndBecauseRecordFull() {
    m_S.ui.ShowMessage(Format("%d手までしか対応していません。対局を終了します。", kRecordCapacity));
    SpecialMove(kStatusSuspend);
    GameEnd();
}

// Returns true when the game ended (king captured, declaration, repetition, full record). It
// returns false when the game goes on or the move was refused, so callers stop only on true.
bool CMarovanView::DoMove(CSST move, int seconds) {
    if (!move.IsValid()) {
        const std::string text = "指し手が無効 ： " + GetString(move);
        Output(text + "\r\n");
        m_S.ui.ShowMessage(text);
        return false;
    }
    // Special moves are recorded by SpecialMove and never here.
    if (IsGameEndStatus(move.m_nStatus)) {
        Output("指し手が無効(特別な指し手)\r\n");
        return false;
    }
    if (RecordFull()) {
        EndBecauseRecordFull();
        return true;
    }
    // Every move made while a prediction stands adds to the count, and a hit also adds to the hits
    // when it is the same move.
    if (m_Doc.m_PredictSST.IsValid()) {
        ++m_Doc.m_nPredictCount;
        if (m_Doc.m_PredictSST.SameMove(move)) {
            Output("■予想手があたり!!!\r\n", colour::kDarkGreen);
            ++m_Doc.m_nPredictHits;
        } else {
            Output("■予想手がはずれ  予想：" + GetString(m_Doc.m_PredictSST) + "\r\n");
        }
    }
    // The expected reply of the engine's last search becomes the new prediction. The slot is
    // emptied so that the reply is used only once.
    m_Doc.m_PredictSST = m_PredictSlot;
    m_PredictSlot = CSST::Invalid();

    // The low bit of the moving piece's owner gives the side.
    const int mover = move.m_nSrcOwner & 1;
    // The sum is taken in 64 bits, so a huge reported value cannot wrap. A time that would push
    // the total past kMaxRecordSeconds is dropped, and zero or less falls back to the measured
    // turn time, at least 1 second.
    if (m_Doc.m_nClock[mover] + static_cast<int64_t>(seconds) > kMaxRecordSeconds) {
        // A peer's time that no game holds: our own measure stands in.
        OutputError(Format("受信した消費時間が不正なので計測時間を使います:%d秒\r\n", seconds));
        seconds = 0;
    }
    if (seconds <= 0) seconds = TurnSeconds();
    m_Doc.m_nClock[mover] += seconds;
    const int total = m_Doc.m_nClock[mover];

    // The score and reading line are appended as a CSA comment, as in move,'* score line. This
    // happens only when our engine moves against a network opponent with extended mode confirmed.
    std::string csa = GetCSA(move);
    if (IsNetworkPlayer(m_Doc.m_Cond.m_nPlayer[mover ^ 1]) && m_Csa.m_bExtendedConfirmed &&
        m_Doc.m_Cond.m_nPlayer[mover] == PlayerKind::Engine) {
        csa += Format(",'* %d", move.m_nResultScore) + m_ReadingLineCsa;
    }
    m_ReadingLineCsa.clear();
    SendToOpponent(mover, csa);
    // A shogi server repeats each move it accepts; until then our own move is not part of its game.
    m_bUnconfirmedMove =
        m_Doc.m_Cond.m_nPlayer[mover ^ 1] == PlayerKind::TcpClient && ServerJudgesRepetition();

    const int ply = m_Doc.CurrentPly() + 1;
    Output(Format("第%d手  指手:%s  指手駒交換値:%d\r\n", ply, GetString(move).c_str(),
                  ExchangeOfMove(m_Doc.Board(), move)));
    // Rows past the shown ply are dropped first, so row n holds ply n. A move made after going
    // back replaces the rest of the list.
    m_Rows.resize(ply);
    m_Rows.push_back(MoveRow(ply, move, seconds, total, move.m_nResultScore));

    CBoard& board = m_Doc.Board();
    // Move returns nonzero when a king was taken. The move is still recorded before the game ends
    // as a foul win for the mover.
    const bool kingCaptured = board.Move(move) != 0;
    board.CommitMoves();
    CalcProgress(board);
    // The box holds the comment of the shown ply: what the user wrote there stays with that ply,
    // and the new move starts with its own comment only.
    StoreEditedComment();
    // The pending comment belongs to this move only and is cleared so that the next move starts
    // empty.
    const std::string comment = m_PendingComment;
    m_PendingComment.clear();
    SetComment("");
    m_Doc.AddMove(move, comment, move.m_nResultScore, total);
    SelectRow(ply);
    m_S.ui.GraphChanged();
    m_S.ui.Redraw();

    if (kingCaptured) {
        EndWithWinner(
            mover,
            Format("対局終了 %s[%s]の勝ち!", mover == 0 ? "先手" : "後手", m_Doc.PlayerName(mover).c_str()),
            kStatusFoulWin);
        return true;
    }
    const int volume = m_S.settings ? m_S.settings->m_nKomaotoVolume : 0;
    if (volume > 0) m_S.ui.PlayPieceSound(volume);
    // The state now follows the new side to move. Declaration and repetition are checked here only
    // when the engine moves next.
    m_Doc.SetStateForSideToMove(false);
    if (State() == GameState::EngineThinking) {
        const int toMove = board.m_nSide;
        if (m_Doc.m_Cond.m_bNyuugyoku && CheckNyuugyoku(board)) {
            Output("入玉宣言勝ち\r\n");
            EndWithWinner(toMove,
                          Format("入玉宣言 %s[%s]の勝ち!", toMove == 0 ? "先手" : "後手",
                                 m_Doc.PlayerName(toMove).c_str()),
                          kStatusNyuugyoku);
            return true;
        }
        // When the server judges repetition, the local check is skipped by taking the new-position
        // value.
        const int rep = ServerJudgesRepetition()
                            ? kSennnichiteNew
                            : CheckSennnichite(board, m_Doc.History(), m_Doc.CurrentPly(), true);
        if (rep > kSennnichiteNew) {
            EndByRepetition(rep);
            return true;
        }
    }
    // The turn timer restarts before the next side starts, so its time is measured from here.
    RestartTurnTimer();
    StartSideToMove();
    UpdateStatusLine();
    m_S.ui.Redraw();
    return false;
}

// (mover ^ 1) & 1 is the other side even for a mover outside 0 and 1. A side without an opened
// link is skipped.
void CMarovanView::SendToOpponent(int mover, const std::string& text) {
    const PlayerKind other = m_Doc.m_Cond.m_nPlayer[(mover ^ 1) & 1];
    if (other == PlayerKind::Serial && m_pSerial[(mover ^ 1) & 1]) m_pSerial[(mover ^ 1) & 1]->SendLine(text);
    if (IsNetworkPlayer(other) && m_pNetwork) m_pNetwork->SendLine(text);
}

void CMarovanView::SpecialMove(int code) { SpecialMove(code, m_Doc.Board().m_nSide); }

// side is the side that ends the game.
void CMarovanView::SpecialMove(int code, int side) {
    // The turn's time belongs to the side to move, whoever ends the game.
    if (side == m_Doc.Board().m_nSide) m_Doc.m_nClock[side] += TurnSeconds();
    const int total = m_Doc.m_nClock[side];
    // Outside kStatusResign to kStatusFoulLose, or equal to kStatusFoulLose, the code is logged as
    // unexpected, yet it is still sent and recorded.
    if (code < kStatusResign || code > kStatusFoulLose || code == kStatusFoulLose)
        OutputError("SpecialMove:想定していないコード\r\n");
    SendToOpponent(side, SpecialMoveText(code, m_Doc.m_Cond.m_nTcpMode));
    // The closing record takes a row like a move, with no seconds of its own and a score of 0.
    const CSST rec = CSST::Special(side, static_cast<SSTStatus>(code));
    const int ply = m_Doc.CurrentPly() + 1;
    m_Rows.resize(ply);
    m_Rows.push_back(MoveRow(ply, rec, 0, total, 0));
    // Only a comment that the user edited goes with the closing record.
    const std::string comment = m_bCommentEdited ? m_CommentBox : std::string();
    SetComment("");
    m_Doc.AddMove(rec, comment, 0, total);
    SelectRow(ply);
}

// Counts are from the engine's view: a win when the engine plays the winner's side, a loss
// otherwise, and a draw for kNoWinner.
void CMarovanView::CountSeriesResult(int winner) {
    if (!m_Doc.m_Cond.m_bSeries) return;
    if (winner == kNoWinner)
        ++m_Doc.m_nSeriesDraws;
    else if (m_Doc.m_Cond.m_nPlayer[winner & 1] == PlayerKind::Engine)
        ++m_Doc.m_nSeriesWins;
    else
        ++m_Doc.m_nSeriesLosses;
}

// The result dialog appears only outside a series; the output always gets the text.
void CMarovanView::AnnounceResult(const std::string& text) {
    if (!m_Doc.m_Cond.m_bSeries) m_S.ui.ShowGameResult(text);
    Output(text + "\r\n");
}

// Here the result is announced before the special move is recorded; EndByRepetition and
// OnSearchFinish record it first.
void CMarovanView::EndWithWinner(int winner, const std::string& text, int code) {
    m_Doc.m_nWinner = winner;
    CountSeriesResult(winner);
    AnnounceResult(text);
    SpecialMove(code);
    GameEnd();
}

// Perpetual check makes the side to move the winner; any other repetition is a draw.
void CMarovanView::EndByRepetition(int result) {
    const int toMove = m_Doc.Board().m_nSide;
    std::string text;
    if (result == kSennnichiteOuteLoss) {
        Output("千日手（連続王手）\r\n");
        m_Doc.m_nWinner = toMove;
        text = Format("千日手（連続王手） %s[%s]の勝ち!", toMove == 0 ? "先手" : "後手",
                      m_Doc.PlayerName(toMove).c_str());
    } else {
        Output("千日手\r\n");
        m_Doc.m_nWinner = kNoWinner;
        text = "千日手 引き分け";
    }
    CountSeriesResult(m_Doc.m_nWinner);
    AnnounceResult(text);
    SpecialMove(kStatusSennichite);
    GameEnd();
}

// Gives the side of the given source's player kind: the side to move if it is of that kind, else
// the other side if that one is, else the side to move. Any source not named counts as serial.
int CMarovanView::SourceSide(LineSource source) const {
    PlayerKind kind = PlayerKind::Serial;
    if (source == LineSource::Library) kind = PlayerKind::Library;
    if (source == LineSource::NetworkClient) kind = PlayerKind::TcpClient;
    if (source == LineSource::NetworkServer) kind = PlayerKind::TcpServer;
    const int toMove = m_Doc.Board().m_nSide;
    if (m_Doc.m_Cond.m_nPlayer[toMove] == kind) return toMove;
    return m_Doc.m_Cond.m_nPlayer[toMove ^ 1] == kind ? (toMove ^ 1) : toMove;
}

// Ends a game that the server decided. An own move that the server never echoed is taken back
// first. Then the result's special move, if the server result calls for one, is recorded.
void CMarovanView::HandleServerEnd(const std::string& text, int winner, bool countWinner) {
    Navigate(kNavStop, true);
    if (m_bUnconfirmedMove && m_Doc.CurrentPly() > 0) {
        // The game ended before the server took our last move (time up, an illegal move): it goes.
        Output("TCP:サーバが受理していない指し手を棋譜から除く\r\n");
        m_Doc.GoToPly(m_Doc.CurrentPly() - 1);
        m_Doc.SetStateForSideToMove(true);
        m_Doc.m_nState = GameState::Stopped;
        RebuildMoveList();
    }
    m_bUnconfirmedMove = false;
    m_Doc.m_nWinner = winner;
    if (countWinner) CountSeriesResult(winner);
    if (const int code = SpecialForServerResult(m_Csa.m_nServerResult)) SpecialMove(code);
    AnnounceResult(text);
    UpdateStatusLine();
    GameEnd();
}

// Refused with fewer than two plies. The predictions are dropped because they belonged to the
// positions taken back.
void CMarovanView::TakeBackTwo() {
    if (m_Doc.CurrentPly() < 2) {
        OutputError("待ったを受けたが、戻せる手が２手ない\r\n");
        return;
    }
    // The receiver takes back the sender's opponent's move and the sender's own; the sender moves again.
    m_Doc.GoToPly(m_Doc.CurrentPly() - 2);
    m_Doc.SetStateForSideToMove(true);
    m_Doc.m_PredictSST = CSST::Invalid();
    m_PredictSlot = CSST::Invalid();
    RebuildMoveList();
    m_S.ui.GraphChanged();
    RestartTurnTimer();
    StartSideToMove();
    UpdateStatusLine();
    m_S.ui.Redraw();
}

// toMove and notToMove are read before anything changes. %TORYO comes from the side to move, so
// the other side wins.
void CMarovanView::ProcessReceivedText(const std::string& text, int eval, LineSource source) {
    const int toMove = m_Doc.Board().m_nSide;
    const int notToMove = toMove ^ 1;
    auto winText = [this](int winner) {
        return Format("%s[%s]の勝ち!", winner == 0 ? "先手" : "後手", m_Doc.PlayerName(winner).c_str());
    };
    // rfind(word, 0) can match only at position 0, so it tests a prefix.
    auto startsWith = [&text](const char* word) { return text.rfind(word, 0) == 0; };
    // A verdict counts only from the server this program logged into; anyone else could end our game.
    if (startsWith("#") && !(source == LineSource::NetworkClient && m_Csa.m_bLoggedIn)) {
        OutputError("サポートしないコマンドを受信しました\r\n");
        return;
    }
    if (startsWith("%TORYO")) {
        Output("投了受信 ---------------\r\n");
        // Navigate stops the engine and sets Stopped before the result is recorded.
        Navigate(kNavStop, true);
        m_Doc.m_nWinner = notToMove;
        CountSeriesResult(notToMove);
        SpecialMove(kStatusResign);
        AnnounceResult(winText(notToMove));
        UpdateStatusLine();
        GameEnd();
    } else if (startsWith("#WIN")) {
        Output("#WIN受信 ---------------\r\n");
        // We won, whoever is to move: after a perpetual check the loser has just moved.
        const int winner = SourceSide(source) ^ 1;
        HandleServerEnd(winText(winner), winner, true);
    } else if (startsWith("#LOSE")) {
        Output("#LOSE受信 ---------------\r\n");
        const int winner = SourceSide(source);
        HandleServerEnd(winText(winner), winner, true);
    } else if (startsWith("#DRAW")) {
        Output("#DRAW受信 ---------------\r\n");
        HandleServerEnd("引き分け", kNoWinner, false);
    } else if (startsWith("#CENSORED")) {
        Output("最大手数到達で対局打ち切り ---------------\r\n", colour::kNavy);
        HandleServerEnd("引き分け", kNoWinner, false);
    } else if (startsWith("%MATTA")) {
        Output("待った ---------------\r\n");
        TakeBackTwo();
    } else if (startsWith("%CHUDAN")) {
        Output("中断 ---------------\r\n");
        Navigate(kNavStop, true);
    } else if (startsWith("%KACHI")) {
        Output("入玉宣言勝ち受信 ---------------\r\n", colour::kNavy);
        Navigate(kNavStop, true);
        // The declaration is checked on our own board. If it fails, the game stays stopped with no
        // result.
        if (!CheckNyuugyoku(m_Doc.Board())) {
            OutputError("入玉宣言勝ちの条件を満たしていないようです。確認してください\r\n");
            return;
        }
        Output("入玉宣言勝ちチェック完了\r\n");
        m_Doc.m_nWinner = toMove;
        CountSeriesResult(toMove);
        SpecialMove(kStatusNyuugyoku);
        AnnounceResult(Format("入玉宣言 %s[%s]の勝ち!", toMove == 0 ? "先手" : "後手",
                              m_Doc.PlayerName(toMove).c_str()));
        UpdateStatusLine();
        GameEnd();
    } else if (startsWith("%JISHOGI")) {
        Output("持将棋受信 ---------------\r\n", colour::kNavy);
        Output("※ 処理未実装\r\n");
        Navigate(kNavStop, true);
    } else if (startsWith("%HIKIWAKE")) {
        Output("(入玉で)引き分けの宣言受信 ---------------\r\n", colour::kNavy);
        OutputError("※ 処理未実装\r\n");
        Navigate(kNavStop, true);
    } else if (startsWith("%SENNICHITE")) {
        Output("千日手受信 ---------------\r\n", colour::kNavy);
        Navigate(kNavStop, true);
        // The received claim is checked locally; a position that is not a repetition leaves the
        // game stopped without a result.
        const int rep = CheckSennnichite(m_Doc.Board(), m_Doc.History(), m_Doc.CurrentPly(), true);
        if (rep <= kSennnichiteNew) {
            OutputError("千日手ではない？？？確認してください\r\n");
            return;
        }
        Output("千日手チェック完了\r\n");
        EndByRepetition(rep);
    } else if (startsWith("%")) {
        OutputError("サポートしないコマンドを受信しました\r\n");
    } else {
        CSST move;
        int seconds = 0;
        // The results listed mean the text was read as a move. Of them only kOk with an ordinary,
        // non-ending move is played, and a pawn-drop mate gets its own message.
        const CsaReadResult res = ReadCSAMove(text, m_Doc.Board(), move, &seconds);
        const bool parsed = res == CsaReadResult::kOk || res == CsaReadResult::kIllegal ||
                            res == CsaReadResult::kPawnDropMate || res == CsaReadResult::kNoPiece ||
                            res == CsaReadResult::kNotInHand || res == CsaReadResult::kNameMismatch ||
                            res == CsaReadResult::kWrongSide;
        if (!parsed) {
            OutputError("★★★ 受信した指し手は無効(指し手評価時にエラー) ★★★\r\n");
            return;
        }
        // Text after the first comma is not printed. Seconds are shown when they are above zero or
        // a comma is present.
        const size_t comma = text.find(',');
        Output("受信した指し手：" + text.substr(0, comma) +
               (seconds > 0 || comma != std::string::npos ? Format(" [%d秒]\r\n", seconds)
                                                          : std::string("\r\n")));
        if (res == CsaReadResult::kPawnDropMate) {
            OutputError("★★★ 受信した指し手は打ち歩詰めです。★★★\r\n");
            return;
        }
        if (res != CsaReadResult::kOk || IsGameEndStatus(move.m_nStatus) || !move.IsOrdinary()) {
            OutputError("★★★ 受信した指し手は無効(指し手の有効性チェックでエラー) ★★★\r\n");
            return;
        }
        Output("++ 受信した手を実行する\r\n", colour::kNavy, 5);
        // The stored server result is cleared with each received move.
        m_Csa.m_nServerResult = 0;
        // Only the library passes an evaluation; serial lines give 0.
        move.m_nResultScore = static_cast<int16_t>(eval);
        DoMove(move, seconds);
    }
}

void CMarovanView::OnSerialReceived(int side, const std::string& line) {
    // A line arriving out of turn, or from the side not to move, is only logged.
    if (State() != GameState::WaitSerial || side != m_Doc.Board().m_nSide) {
        Output(Format("予期しないOnSerialReceived STATUS:[%d]\r\n", StateCode(State())));
        return;
    }
    Output(Format("COMポートから受信:[%s]\r\n", line.c_str()));
    ProcessReceivedText(line, 0, LineSource::Serial);
}

void CMarovanView::OnLibraryReceived(const std::string& line, int eval) {
    if (State() != GameState::LibraryThinking) {
        Output(Format("予期しないOnSikouDllFinish STATUS:[%d]\r\n", StateCode(State())));
        return;
    }
    Output(Format("【SIKOU.DLL】 UI受信[%s] 評価値[%d]\r\n", line.c_str(), eval), colour::kOlive);
    ProcessReceivedText(line, eval, LineSource::Library);
}

void CMarovanView::Navigate(int step, bool storeComment) {
    // Steps at or above kNavRowBase, which are jumps to list rows, are ignored during a server
    // game.
    if (step >= kNavRowBase && ServerGame(m_Doc)) return;
    EndAnalysisFirst();
    ShowStep(step, storeComment);
}

void CMarovanView::ShowStep(int step, bool storeComment) {
    if (step >= kNavRowBase && ServerGame(m_Doc)) return;
    StopEngine();
    if (storeComment) StoreEditedComment();
    // Stop with no game only stops the engine and stores the comment.
    if (step == kNavStop && State() == GameState::NoGame) return;
    // A running game becomes Stopped, a pending pick is cancelled, and a serial opponent that is
    // not to move is told %CHUDAN.
    if (State() != GameState::Stopped && State() != GameState::NoGame) {
        if (State() == GameState::WaitDestination) CancelPick();
        m_Doc.m_nState = GameState::Stopped;
        const int notToMove = m_Doc.Board().m_nSide ^ 1;
        if (m_Doc.m_Cond.m_nPlayer[notToMove] == PlayerKind::Serial && m_pSerial[notToMove])
            m_pSerial[notToMove]->SendLine("%CHUDAN");
    }
    const int cur = m_Doc.CurrentPly(), last = m_Doc.LastPly();
    int ply = cur;
    if (step == kNavFirst) ply = 0;
    if (step == kNavLast) ply = last;
    // Relative steps are clamped: ply 3 with step -10 goes to 0, and ply 5 of 8 with step 10 goes
    // to 8. A row step goes to step - kNavRowBase, at most the last ply.
    if (step == -1 || step == -10) ply = std::max(0, cur + step);
    if (step == 1 || step == 10) ply = std::min(last, cur + step);
    if (step >= kNavRowBase) ply = std::min(last, step - kNavRowBase);
    m_Doc.GoToPly(ply);
    m_Doc.m_PredictSST = CSST::Invalid();
    if (step >= kNavRowBase && ply > 0 && m_Doc.Record().m_Moves[ply - 1].IsOrdinary())
        CheckSennnichite(m_Doc.Board(), m_Doc.History(), ply, true);
    SetComment(m_Doc.Comment(ply));
    SelectRow(ply);
    m_StatusLine.clear();
    // With debugging set in the settings, progress is recalculated for the shown position.
    if (m_S.settings && m_S.settings->m_bDebug) CalcProgress(m_Doc.Board(), true);
    m_S.ui.Redraw();
}

// A stopped game goes on from the shown ply with the move list rebuilt; with no game, a new game
// starts instead.
void CMarovanView::Resume() {
    if (!CanResume()) return;
    EndAnalysisFirst();
    if (State() == GameState::NoGame) {
        NewGame();
        return;
    }
    m_Doc.SetStateForSideToMove(true);
    RebuildMoveList();
    m_S.ui.GraphChanged();
    UpdateStatusLine();
    StartSideToMove();
    RestartTurnTimer();
    m_S.ui.Redraw();
}

// The full answer goes to the output and the comment box, and the short form goes to the status
// line.
void CMarovanView::ShowAnswer(const CSearchResult& result, SearchOutcome outcome) {
    const CAnswerText text = AnswerText(result, outcome, m_Doc.Board(), m_eAnswerKind);
    Output(text.m_Full + "\r\n", colour::kDarkGreen);
    m_StatusLine = text.m_Short;
    m_ResultPane.clear();
    SetComment(text.m_Full);
    m_S.ui.Redraw();
}

// Refused while the engine thinks for the game. Otherwise SearchStart stops any running search,
// empties the tables and starts the answer.
bool CMarovanView::StartAnswer(int level, double seconds, RequestKind kind) {
    if (!CanAnswer()) {
        OutputError("コンピュータの思考中は回答できません\r\n");
        return false;
    }
    EndAnalysisFirst();
    m_S.ui.ShowOutputWindow();
    m_Doc.m_nAnswerLevel = level;
    m_Doc.m_dAnswerTimeLimit = seconds;
    SearchStart(m_Doc.Board(), true, kind, false);
    return true;
}

// Level 24 with the analysis time from the settings, or 10 seconds without settings. The normal
// answers pass 0 as the time.
bool CMarovanView::AnswerNextMove() {
    return StartAnswer(24, m_S.settings ? m_S.settings->m_nAnalysisTime : 10, RequestKind::kGame);
}
bool CMarovanView::AnswerMate() {
    return StartAnswer(24, m_S.settings ? m_S.settings->m_nAnalysisTime : 10, RequestKind::kProblem);
}
bool CMarovanView::AnswerNormal() { return StartAnswer(24, 0, RequestKind::kNormal); }
bool CMarovanView::AnswerNormalLv1() { return StartAnswer(1, 0, RequestKind::kNormal); }

// --- enabling rules ---

bool CMarovanView::CanResign() const {
    // Offered on a human turn, or at any time in a server game with a network link.
    return State() == GameState::WaitPick || (m_pNetwork && ServerGame(m_Doc));
}

// Only on a human turn with declarations enabled, and only when the position already meets
// CheckNyuugyoku.
bool CMarovanView::CanDeclare() const {
    const CBoard& b = m_Doc.Board();
    return State() == GameState::WaitPick && m_Doc.m_Cond.m_nPlayer[b.m_nSide] == PlayerKind::Human &&
           m_Doc.m_Cond.m_bNyuugyoku && CheckNyuugyoku(b);
}

bool CMarovanView::CanResume() const { return State() == GameState::Stopped || State() == GameState::NoGame; }

// Never during a server game; otherwise while a game runs or any search still thinks.
bool CMarovanView::CanStop() const {
    if (ServerGame(m_Doc)) return false;
    return !CanResume() || m_S.engine.IsThinking();
}

bool CMarovanView::CanLoginOnly() const { return State() == GameState::NoGame; }
// Logout needs a network link and TCP mode 0.
bool CMarovanView::CanLogout() const { return m_pNetwork != nullptr && m_Doc.m_Cond.m_nTcpMode == 0; }
// An answer in state 0 would take the game's search away and the game would never go on.
bool CMarovanView::CanAnswer() const { return State() != GameState::EngineThinking; }
bool CMarovanView::CanGoBack() const { return m_Doc.CurrentPly() > 0 && !ServerGame(m_Doc); }
bool CMarovanView::CanGoForward() const { return m_Doc.CurrentPly() < m_Doc.LastPly() && !ServerGame(m_Doc); }

}  // namespace marovan
