#pragma once
// CMarovanDoc: the one game record of the program (start and current board, moves with times,
// comments and evaluations, the repetition history) and the conditions of the current match.
// Everything here runs on the user-interface thread.
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/gameconditions.h"
#include "board/board.h"
#include "records/record.h"

namespace marovan {

// Game states; the log prints the number.
enum class GameState : int {
    EngineThinking = 0,
    WaitSerial = 1,
    WaitNetwork = 2,
    LibraryThinking = 3,
    WaitPick = 4,         // the human picks a piece
    WaitDestination = 5,  // the human chooses where it goes
    Stopped = 6,
    NoGame = 7,
};
inline int StateCode(GameState s) { return static_cast<int>(s); }

// Record texts for the copy commands and Load.
enum class RecordKind { Kif, Ki2, Ki2NoComments, Csa, Web };

// Winners: 0 Black, 1 White, -1 draw or none.
inline constexpr int kNoWinner = -1;

class CMarovanDoc {
public:
    static constexpr const char* kVersion = "3.6.0";

    CMarovanDoc();
    ~CMarovanDoc();
    CMarovanDoc(const CMarovanDoc&) = delete;
    CMarovanDoc& operator=(const CMarovanDoc&) = delete;

    // --- the record ---
    const CBoard& Board() const { return *m_pBoard; }
    CBoard& Board() { return *m_pBoard; }
    const CBoard& StartBoard() const { return m_pRec->m_StartBoard; }
    const CGameRecord& Record() const { return *m_pRec; }
    int CurrentPly() const { return m_nCurrentPly; }
    int LastPly() const { return m_nLastPly; }
    int MoveCount() const { return m_pRec->MoveCount(); }
    int StartIdx() const { return m_pRec->m_nStartIdx; }
    // A handicap or problem game: the sides are called 下手 and 上手.
    bool HandicapRoles() const { return StartIdx() > 0 || StartIdx() == kStartOtherFewer; }
    const std::string& Comment(int ply) const { return m_pRec->m_Comments[ply]; }
    void SetComment(int ply, std::string text) {
        if (m_pRec->m_Comments[ply] == text) return;
        m_pRec->m_Comments[ply] = std::move(text);
        m_bModified = true;
    }
    int Eval(int ply) const { return m_pRec->m_nEvals[ply]; }
    void SetEval(int ply, int value) {
        if (m_pRec->m_nEvals[ply] == value) return;
        m_pRec->m_nEvals[ply] = value;
        m_bModified = true;
    }
    // The record has moves, comments or evaluations that were neither read nor saved.
    bool Unsaved() const { return m_bModified && MoveCount() > 0; }
    void MarkSaved() { m_bModified = false; }
    int CumulativeTime(int ply) const { return m_pRec->m_nTimes[ply]; }
    void SetCumulativeTime(int ply, int seconds) { m_pRec->m_nTimes[ply] = seconds; }
    // The positions of the record up to the current one, the start first (for the repetition rules).
    const CPositionRecord* History() const { return m_History.data(); }
    int HistoryCount() const { return m_nCurrentPly + 1; }

    // Starts a new record: 0 the even game, 1..10 a handicap, -1 keep the moves up to the current ply.
    bool Init(int startIdx);
    // A record from a board diagram or CSA position lines; false (record unchanged) when it does not read.
    bool InitDiagram(std::string_view text);
    bool InitCSA(std::string_view text);
    // A record from an SFEN or a USI position line with its moves, shown at its last move; false
    // (record unchanged) when it does not read.
    bool InitUsiPosition(std::string_view text);

    // Appends a move already made on the current board, with the mover's cumulative seconds.
    // False (nothing stored) when the record is full.
    bool AddMove(const CSST& move, const std::string& comment, int eval, int cumulativeSeconds);
    // Replays the first n moves from the start; ignored beyond the last ply.
    void GoToPly(int n);
    // Game state from the player of the side to move; with `truncate` the moves after the current
    // ply are discarded.
    void SetStateForSideToMove(bool truncate = true);
    void SwapSides();

    std::string PlayerName(int side) const;
    // The name with the network prefix the record files carry.
    std::string RecordName(int side) const;
    std::string RecordText(RecordKind kind) const;
    // The record as the writers take it (names and dates of the document).
    std::unique_ptr<CGameRecord> RecordForWriting() const;

    // Reads a record text; on failure a message box text is left in LastError() and nothing changes.
    bool Load(std::string_view text, RecordKind kind);
    // Reads a record file whole (format and encoding from the name).
    bool ReadFile(std::string path);
    const std::string& LastError() const { return m_LastError; }
    const std::filesystem::path& FilePath() const { return m_FilePath; }
    // The name the save command proposes: the path last read with ".kif" (a KIF file keeps its name),
    // else Marovan_YYYYMMDD_HHMM.kif of `now`.
    std::filesystem::path ProposedSaveName(std::time_t now) const;
    // Writes the record to `path` in the format of its extension (KIF for any other name; a name
    // without an extension gets ".kif").
    bool SaveFile(const std::filesystem::path& path, std::string* error);
    // How many characters that file would hold as "？" (not in CP932).
    int UnwritableCharacters(const std::filesystem::path& path) const;

    void DetectPlayersFromNames();

    // --- game conditions and state ---
    CGameConditions m_Cond;
    GameState m_nState = GameState::NoGame;
    int m_nNetworkState = 0;
    int m_nWinner = kNoWinner;
    bool m_bFlipped = false;
    int m_nClock[2] = {0, 0};  // seconds used by Black and White
    std::string m_StartDate, m_EndDate;

    CSST m_PredictSST;  // the opponent move the engine expects; invalid = none
    int m_nPredictCount = 0;
    int m_nPredictHits = 0;
    bool m_bAnswer = false;     // the engine answers a question: its result is not played
    bool m_bAnalysing = false;  // a game-record analysis runs
    int m_nAnswerLevel = 14;
    double m_dAnswerTimeLimit = 10.0;

    // Series of games.
    int m_nSeriesRemaining = 0;
    int m_nSeriesWins = 0, m_nSeriesLosses = 0, m_nSeriesDraws = 0;
    std::string m_SeriesStamp;
    std::string m_SelectedGameName;
    std::string m_SideMark;
    bool m_bOpponentMarkAny = false;  // the chosen waiting user left the side open ("*")

private:
    bool m_bModified = false;
    // Network state, game state, flip, prediction, winner and path of a new record.
    void ResetGameFields();
    void ResetForNewRecord(bool keepMoves);
    void SetStart(const CBoard& board, int startIdx);
    // A record from a position read from outside: a handicap's index when it is one, else -1 or -2.
    void StartFromPosition(CBoard& board);
    // Takes a record read from outside: boards, history and names.
    void Adopt(std::unique_ptr<CGameRecord> rec);
    void RebuildHistory();
    GameState StateForSide(int side) const;

    std::unique_ptr<CGameRecord> m_pRec;
    std::unique_ptr<CBoard> m_pBoard;
    std::vector<CPositionRecord> m_History;
    int m_nCurrentPly = 0;
    int m_nLastPly = 0;
    std::filesystem::path m_FilePath;
    std::string m_LastError;
};

// "%d/%02d/%02d(%s) %02d:%02d:%02d" with the weekday in kanji.
std::string RecordDate(std::time_t t);

}  // namespace marovan
