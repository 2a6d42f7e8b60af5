#pragma once
// What the KIF, KI2 and CSA readers and writers share: text helpers, the builder that fills a
// scratch record, the KIF-family header lines and result lines, comment lines.
#include <memory>
#include <string>
#include <string_view>

#include "records/record.h"
#include "records/recordline.h"

namespace marovan::records {

// --- text helpers (UTF-8) ---
inline bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
inline bool EndsWith(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}
inline bool Contains(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }
// Removes ASCII blanks, tabs and full-width spaces at the end.
std::string_view TrimRight(std::string_view s);
// Removes them at both ends.
std::string_view Trim(std::string_view s);
// Skips ASCII blanks and full-width spaces from `pos`.
void SkipBlanks(std::string_view s, size_t& pos);
// Consumes `word` at `pos` when it is there.
inline bool Eat(std::string_view s, size_t& pos, std::string_view word) {
    if (s.substr(pos, word.size()) != word) return false;
    pos += word.size();
    return true;
}
// A word of the records that stands for a move but is none (投了, 中断, パス, ...) at pos: `move`
// becomes the special record (or the pass) of `side` and pos moves past the word.
bool EatEndWord(std::string_view s, size_t& pos, int side, CSST& move);
// Full-width digit １..９ at pos (1..9), 0 when none; advances past it.
int EatFullDigit(std::string_view s, size_t& pos);
// Kanji numeral 一..九 at pos (1..9), 0 when none; advances past it.
int EatKanjiDigit(std::string_view s, size_t& pos);
// A destination square written as full-width file and kanji (or full-width) rank, or two ASCII
// digits. 0 when there is none.
int EatSquare(std::string_view s, size_t& pos);
// A piece name of the KIF family: sets kind and promotion; false when none is there.
bool EatPieceName(std::string_view s, size_t& pos, int& kind, int& nari);

// A value for a one-line header field: line ends become blanks so that the file keeps its lines.
std::string OneLine(std::string_view value);
// Comment lines: each line of the comment prefixed with `mark` and ended with "\r\n". A comment
// that ends in a line end gets a last line holding only the mark, so that it reads back the same.
std::string CommentLines(std::string_view comment, std::string_view mark);

// --- times ---
// Whether a cumulative time read from `line`, the line `reader` returned last, can be kept; when not,
// an error line names the line and the caller keeps the mover's previous time.
bool TimeFits(int64_t seconds, const CRecordLineReader& reader, std::string_view line);

// --- the record a reader fills ---
// Readers fill a scratch record and hand it over only when the whole text was read, so that a failed
// read leaves the caller's record as it was.
class CRecordBuilder {
public:
    CRecordBuilder();

    CGameRecord& Rec() { return *m_pRec; }
    CBoard& Work() { return *m_pWork; }
    int Ply() const { return m_pRec->m_Moves.Size(); }
    // A game-end record closes the list, the list is full, or a bad move ended the main line.
    bool MovesClosed() const { return m_bEnded || m_bFull || m_bStopped; }
    bool Ended() const { return m_bEnded; }
    void Stop() { m_bStopped = true; }
    bool Stopped() const { return m_bStopped; }

    // Sets the start position (and the working board) before any move.
    void SetStart(const CBoard& board, int startIdx);
    // -1 or -2 for a position given as a diagram or position lines.
    static int OtherPositionIndex(const CBoard& board);

    // Appends a move or a record, makes it on the working board and stores its cumulative time.
    // False (nothing stored) when the record is full: the first time, a message says so.
    bool Add(const CSST& move, int cumulativeTime);
    // The cumulative time of the side that made move `ply` at its previous move (0 before its first).
    int PreviousTimeOfMover(int ply) const;

    // Appends a comment line to the comment of the current ply, "\r\n" between lines.
    void AddComment(std::string_view text);

    // Moves the filled record to `out`.
    void Commit(CGameRecord& out);

private:
    std::unique_ptr<CGameRecord> m_pRec;
    std::unique_ptr<CBoard> m_pWork;
    bool m_bEnded = false;
    bool m_bFull = false;
    bool m_bStopped = false;
};

// --- KIF-family headers (KIF and KI2) ---
class CKifHeaderReader {
public:
    CKifHeaderReader(CRecordBuilder& builder, bool ki2) : m_b(builder), m_bKi2(ki2) {}

    // Whether the line is a header line (a diagram line, or a line with "：" that is not a comment).
    static bool IsHeaderLine(std::string_view line);
    // Handles one header line. False when reading must fail (an unreadable handicap diagram).
    bool Handle(std::string_view line);
    // Reads collected diagram lines into the start position, if there are any and no move was read.
    // False (after "初期盤面エラー") when they do not make a position.
    bool FinishDiagram();

private:
    CRecordBuilder& m_b;
    bool m_bKi2;
    std::string m_Diagram;
    int m_nNamedHandicap = 0;  // the handicap of the "手合割：" line
};

// --- result lines ("まで76手で先手の勝ち") ---
struct CResultLine {
    bool m_bResult = false;  // the line is a result line
    int m_nStatus = 0;       // the game-end status it names (0 none)
    int m_nWinner = -1;      // RecordWinner, or -1 when the line leaves the winner as it was
};
// `loser` is the side that owns the closing record: the side to move when the game ended.
CResultLine ParseResultLine(std::string_view line, int sideAtEnd);
// Applies a result line to the record: the winner, and the status of the closing record (持将棋 read
// from a move line becomes 入玉勝ち or 引き分け when the line says so). With `append`, a record that has
// no closing record gets one from the line (KI2, whose game-end words other programs leave out).
void ApplyResultLine(CRecordBuilder& b, std::string_view line, bool append);
// The side that owns the closing record, or the side to move when there is none.
int SideAtEnd(CRecordBuilder& b);

// --- writing ---
// "まで%d手で..." for the closing record of a KIF or KI2 text; empty when the status has none.
std::string ResultLineText(const CGameRecord& rec, bool ki2);
// Header lines shared by KIF and KI2: 棋戦, dates, 手合割, the start diagram and the names.
std::string KifHeaderText(const CGameRecord& rec, bool ki2);

}  // namespace marovan::records
