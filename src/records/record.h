#pragma once
// The game record as the record files carry it: moves with their times, comments and evaluations,
// the start position, the header fields and the result. The document owns one of these; the KIF, KI2
// and CSA readers fill one and the writers turn one into text.
#include <array>
#include <memory>
#include <string>

#include "board/board.h"
#include "board/sst.h"

namespace marovan {

// Version text written in the banner line of every record file.
inline constexpr const char* kRecordVersionText = "3.6.0";

// A record holds at most this many move records (the closing game-end record included).
inline constexpr int kRecordCapacity = 3000;

// The longest cumulative thinking time of a side a record keeps, in seconds: 999:59:59, the widest the
// KIF time column writes. No game lasts that long, so a larger time is a broken file.
inline constexpr int64_t kMaxRecordSeconds = 999 * 3600 + 59 * 60 + 59;

// The sealed move (封じ手): written like a suspension, read back as one (status 3).
inline constexpr uint8_t kStatusSealed = 12;

// Start-position index (手合): 0 even game, 1..10 the handicaps, 11 九枚落ち, and for positions given
// as a diagram -1 (all 40 pieces) or -2 (fewer).
inline constexpr int kStartOtherFull = -1;
inline constexpr int kStartOtherFewer = -2;

// Winner as the readers report it.
enum RecordWinner { kWinnerNone = 0, kWinnerSente = 1, kWinnerGote = 2 };

struct CGameRecord {
    // Moves in order; a game-ending record (status 2..12) may close the list.
    CSSTList3000 m_Moves;
    // By ply index (move n at index n): cumulative thinking seconds of the side that made move n.
    std::array<int, kRecordCapacity + 1> m_nTimes{};
    // By ply index: index 0 is the comment before the first move, n the comment after move n.
    // Lines are separated by "\r\n".
    std::array<std::string, kRecordCapacity + 1> m_Comments;
    // By ply index: evaluation shown after move n (0 when none). Not carried by the file formats.
    std::array<int, kRecordCapacity + 1> m_nEvals{};

    CBoard m_StartBoard;
    int m_nStartIdx = 0;

    std::string m_Event;      // 棋戦
    std::string m_StartDate;  // 開始日時
    std::string m_EndDate;    // 終了日時
    std::string m_SenteName;  // 先手 (下手)
    std::string m_GoteName;   // 後手 (上手)

    int m_nWinner = kWinnerNone;

    CGameRecord();

    // An empty record from the even-game start position.
    void Clear();
    // Empties the moves and everything kept per ply, keeping the start position and the headers.
    void ClearMoves();

    int MoveCount() const { return m_Moves.Size(); }
    // The closing game-end record, or nullptr when the record does not end with one.
    const CSST* EndRecord() const;
    // Moves and passes before the closing record.
    int PlayedMoveCount() const;

    // The board after the first `ply` records (game-end records included, as the board counts them).
    // False when a stored move cannot be made there.
    bool PositionAt(int ply, CBoard& board) const;
};

// Records are large (moves, three per-ply arrays, a board): keep them on the heap.
std::unique_ptr<CGameRecord> NewGameRecord();

// The handicap name written after "手合割：" for a start-position index.
const char* HandicapNameOfIndex(int startIdx);

// Whether a status ends a game (2..12).
inline bool IsGameEndStatus(int status) { return status >= 2 && status <= kStatusSealed; }

}  // namespace marovan
