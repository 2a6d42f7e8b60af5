#pragma once
// CMarovanView: the controller of the game behind the board window. It decides whose turn it is,
// starts the engine, a serial player, the external library or waits for the network or the human,
// makes every move through DoMove, records special moves, ends games and runs series of games. It
// reaches the screen only through IGameUi and keeps what the window draws as plain state, read
// through the accessors at the end. Everything runs on the user-interface thread.
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/csaprotocol.h"
#include "app/marovandoc.h"
#include "app/movelist.h"
#include "board/sst.h"
#include "platform/linelink.h"
#include "search/searchlimits.h"
#include "search/searchresult.h"

namespace marovan {

class IGameUi;
class IGameEngine;
class ILinkProvider;
class IUiQueue;
class IScheduler;
class CSettings;

// Where a received line comes from.
enum class LineSource { Serial, Library, NetworkClient, NetworkServer };

// Navigation steps besides plus or minus 1 and 10.
inline constexpr int kNavStop = 0;
inline constexpr int kNavFirst = -2;
inline constexpr int kNavLast = 2;
inline constexpr int kNavRowBase = 1000;  // 1000 + row of the move list

// Copy commands of the record menu.
enum class CopyKind { Diagram, Sfen, Kif, Ki2, Ki2NoComments, Csa };

struct CViewServices {
    IGameUi& ui;
    IUiQueue& queue;
    IScheduler& scheduler;
    IGameEngine& engine;
    ILinkProvider& links;
    CSettings* settings = nullptr;    // null: nothing is stored
    std::filesystem::path kifFolder;  // where the records of a series go
    std::filesystem::path startPositionFile = "EvenBoard.txt";
};

// "KIF" beside the Data folder: the program folder unless the Data folder was moved.
std::filesystem::path SeriesRecordFolder();

class CMarovanView {
public:
    static constexpr int kTickTimer = 1;
    static constexpr int kNextGameTimer = 2;
    static constexpr int kLoginTimer = 3;
    static constexpr int kLogoutTimer = 4;
    static constexpr int kLogoutPauseMs = 200;    // lets LOGOUT reach the peer before the close
    static constexpr int kSeriesPauseMs = 30000;  // before a game whose White is a serial player

    CMarovanView(CMarovanDoc& doc, const CViewServices& services);
    ~CMarovanView();
    CMarovanView(const CMarovanView&) = delete;
    CMarovanView& operator=(const CMarovanView&) = delete;

    // The clock of the turn timer, in milliseconds (a steady clock unless a test gives its own).
    void SetClock(std::function<int64_t()> nowMs) { m_NowMs = std::move(nowMs); }
    // The 500 ms tick: clocks, panel and the engine's live status.
    void OnTick();

    // --- game commands ---
    void NewGame();
    void GameStart();
    void GameEnd();
    // Ends a running game-record analysis first.
    void Navigate(int step, bool storeComment = true);
    // The navigation itself, which the analysis uses to walk the record.
    void ShowStep(int step, bool storeComment);
    // Called before a command that changes the record or uses the engine while an analysis runs.
    void SetAnalysisEnder(std::function<void()> end) { m_EndAnalysis = std::move(end); }
    void Resume();
    void Resign();
    void Declare();
    // The answering commands; false when refused (a game's engine is thinking).
    bool AnswerNextMove();
    bool AnswerMate();
    bool AnswerNormal();
    bool AnswerNormalLv1();
    void ToggleFlip();

    // Asks before an unsaved record is thrown away; true when it may go (or nothing is unsaved).
    bool ConfirmDiscard();

    // --- record commands ---
    void OpenRecord();
    void SaveRecord();
    void Copy(CopyKind kind);
    void Paste();
    void DropFiles(const std::vector<std::string>& paths);
    // A new record from a board diagram (a pasted diagram, a changed position); false when the
    // diagram does not read (nothing changes then).
    bool StartRecordFrom(const std::string& diagram);
    // After a record named on the command line was read.
    void RefreshAfterLoad();

    // --- enabling rules of the commands ---
    bool CanResign() const;
    bool CanDeclare() const;
    bool CanResume() const;
    bool CanStop() const;
    bool CanLoginOnly() const;
    bool CanLogout() const;
    bool CanAnswer() const;
    bool CanGoBack() const;
    bool CanGoForward() const;

    // --- human input ---
    // The mouse at window points: a press only remembers the point; a move of more than 2 pixels with
    // the button down while a piece may be picked picks it (a drag begins); the release clicks.
    void LeftButtonDown(int x, int y);
    void MouseMove(int x, int y);
    void LeftButtonUp(int x, int y);
    // A left click (or the release of a drag) at a window point.
    void LeftButtonClick(int x, int y);
    // The same on a square (column 0 = file 9, row 0 = rank 1, as seen from Black) or a hand row.
    void ClickSquare(int column, int row, int grabX = 0, int grabY = 0);
    void ClickHand(int handSide, int kind, int grabX = 0, int grabY = 0);
    void RightButtonUp();
    // Wheel in a stopped or ended game: towards the user one ply forward.
    void Wheel(bool towardsUser);
    bool TryHumanMove(int column, int row);

    // --- game flow ---
    void SearchStart(const CBoard& board, bool answer, RequestKind kind, bool expectThink);
    void OnSearchFinish(SearchOutcome result);
    // Makes a move of any source; true when the game ended with it.
    bool DoMove(CSST move, int seconds);
    void SpecialMove(int code);
    // A special move of the given side, which need not be the side to move (a resignation in a
    // server game).
    void SpecialMove(int code, int side);
    void ProcessReceivedText(const std::string& text, int eval, LineSource source);
    void OnSerialReceived(int side, const std::string& line);
    void OnLibraryReceived(const std::string& line, int eval);
    // A line from the network connection: the CSA protocol in every network state.
    void OnTcpReceived(const std::string& line);
    // The network connection ended by itself.
    void OnNetworkLost();
    // Login only (extended mode, chat and lists) with the server of the conditions; logout.
    void LoginOnly();
    void Logout();
    // The chat window's link: a connection in the server's extended mode, and a line sent on it.
    bool ChatLinkUp() const;
    bool SendChatLine(const std::string& line);
    const CCsaSession& Csa() const { return m_Csa; }

    // --- what the window draws ---
    const CMarovanDoc& Doc() const { return m_Doc; }
    const CBoard& Board() const { return m_Doc.Board(); }
    GameState State() const { return m_Doc.m_nState; }
    bool Flipped() const { return m_Doc.m_bFlipped; }
    // Destination square of the last move played up to the current ply; -1 when none.
    int LastMoveSquare() const;
    // The picked piece (state 5): a board square (column, row as seen from Black) or a hand kind.
    bool HasPick() const { return State() == GameState::WaitDestination; }
    int PickedColumn() const { return m_nPickColumn; }
    int PickedRow() const { return m_nPickRow; }
    int PickedHandKind() const { return m_nPickHandKind; }  // -1 for a board piece
    int GrabX() const { return m_nGrabX; }
    int GrabY() const { return m_nGrabY; }
    // The six lines of the information panel.
    std::array<std::string, 6> PanelLines() const;
    // The first status-bar pane and the second (the engine's result or live status).
    const std::string& StatusLine() const { return m_StatusLine; }
    const std::string& ResultPane() const { return m_ResultPane; }
    // Labels above the bottom-right hand and below the top-left hand.
    std::string BottomLabel() const;
    std::string TopLabel() const;
    const std::vector<CMoveListRow>& MoveListRows() const { return m_Rows; }
    std::vector<std::string> MoveListTexts() const;
    int SelectedRow() const { return m_nSelectedRow; }
    const std::string& CommentBox() const { return m_CommentBox; }
    // The user edited the comment box (the comment of the shown ply).
    void SetCommentBox(std::string text);
    // The game sets the comment box.
    void SetComment(std::string text);
    // The evaluation and marks of one row (the analysis).
    void SetRowNote(int ply, std::string eval, std::string marks);
    const std::string& Title() const { return m_Title; }
    const CSST& PredictSlot() const { return m_PredictSlot; }

    // The role of a side: 先手/後手, or 下手/上手 in a handicap or problem game.
    std::string Role(int side) const;

private:
    // flow
    void StartSideToMove();
    void StopEngine();
    // Stops the engine's search only (not the links); any answer ends with it.
    void StopSearch();
    void ShowAnswer(const CSearchResult& result, SearchOutcome outcome);
    // The user's text of the comment box becomes the comment of the shown ply.
    void StoreEditedComment();
    void EndAnalysisFirst();
    int TurnSeconds() const;
    void RestartTurnTimer();
    bool RecordFull() const;
    void EndBecauseRecordFull();
    void EndWithWinner(int winner, const std::string& text, int code);
    void EndByRepetition(int result);
    void CountSeriesResult(int winner);
    void AnnounceResult(const std::string& text);
    int SourceSide(LineSource source) const;
    void SendToOpponent(int mover, const std::string& text);
    void HandleServerEnd(const std::string& text, int winner, bool countWinner);
    void TakeBackTwo();
    bool StartAnswer(int level, double seconds, RequestKind kind);
    // the CSA protocol
    bool ConnectNetwork(bool client);
    void CloseNetwork();
    void LogoutAndClose();
    void SendGameSummary();
    void SetSummaryPosition();
    void RequestGame();
    void ChooseWaitingUser();
    void OnNetworkGameLine(const std::string& line);
    void CorrectEchoTime(int serverSeconds);
    bool ServerJudgesRepetition() const;
    // lifecycle
    bool OpenLinks();
    void CloseLinks(bool library);
    void WriteConditions() const;
    void SaveSeriesRecord();
    void StartNextGame();
    std::optional<std::string> ReadNextStartPosition();
    std::string SeriesTitle() const;
    // input
    void CancelPick();
    // texts and redraws
    void UpdateStatusLine();
    void RebuildMoveList();
    void SelectRow(int row);
    void SetTitle(bool series = false);
    void AfterRecordLoaded(bool toLast);
    // Shows a record just started from a position (a diagram, an SFEN) at its last move.
    void ShowNewPosition();

    CMarovanDoc& m_Doc;
    CViewServices m_S;
    std::function<int64_t()> m_NowMs;
    std::function<void()> m_EndAnalysis;
    // The players of the last game configured: what 新規対局 offers, whatever record was read since.
    CGameConditions m_LastPlayers;

    int64_t m_nTurnStartMs = 0;
    CSST m_PredictSlot;
    int m_nPredictValue = 0;
    std::string m_PendingComment;
    std::string m_CommentBox;
    bool m_bCommentEdited = false;  // the user typed in the box since the game last set it
    CCsaSession m_Csa;
    bool m_bUnconfirmedMove = false;  // our last move has not come back from the server yet
    uint64_t m_nSearchSerial = 0;     // a result of an older search is late
    RequestKind m_eAnswerKind = RequestKind::kGame;
    bool m_bContinuousGames = false;
    bool m_bGameStarted = false;  // a game was started since the program began
    int m_nTickCount = 0;

    std::unique_ptr<ILineLink> m_pSerial[2];
    std::unique_ptr<ILineLink> m_pLibrary;
    std::unique_ptr<ILineLink> m_pNetwork;
    // Links closed while one of their own lines was being handled live on until the next game.
    std::vector<std::unique_ptr<ILineLink>> m_RetiredLinks;
    std::ifstream m_StartPositions;
    std::string m_StartDiagram;  // the start position of the series' current pair of games

    int m_nPickHandKind = -1;
    int m_nPickColumn = -1;
    int m_nPickRow = -1;
    int m_nGrabX = 0;
    int m_nGrabY = 0;
    bool m_bPressed = false;
    int m_nPressX = 0;
    int m_nPressY = 0;

    std::string m_ReadingLineCsa;  // the engine's expected line after its move, for an extended-mode server
    std::vector<CMoveListRow> m_Rows;
    int m_nSelectedRow = 0;
    std::string m_StatusLine;
    std::string m_ResultPane;
    std::string m_Title;
};

}  // namespace marovan
