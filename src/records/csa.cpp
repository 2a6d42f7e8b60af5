/*
 * Reads and writes CSA records. CCsaReader splits each line at commas into statements, collects
 * consecutive P lines as text, and parses them with CCsaPositionBuilder when the first other
 * statement arrives or the input ends. Names, $ fields, moves and T times go into a CRecordBuilder
 * that is committed into the record only after the whole text reads. WriteCsa writes header
 * comments, names, the event, the start position as PI, a handicap diagram or explicit rows, and
 * each move with its seconds. RecogniseCsa accepts text that has a line starting with '+' and
 * reads without error.
 */
#include "records/csa.h"

#include <memory>
#include <vector>

#include "board/handicap.h"
#include "board/notation.h"
#include "board/positiontext.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "records/recordcommon.h"
#include "records/recordline.h"

namespace marovan {

using namespace records;

namespace {

// A CSA piece name (promoted ones included) at pos; -1 when none.
int CsaName(std::string_view s, size_t pos) {
    // Needs two characters at pos; entries beginning with '-' never match, and indices 8 and up
    // are promoted names, which Row and Pieces split with name & 7 and name >= 8.
    if (pos + 2 > s.size()) return -1;
    for (int i = 0; i < 16; ++i) {
        if (kCsaPieceName[i][0] != '-' && s.substr(pos, 2) == kCsaPieceName[i]) return i;
    }
    return -1;
}

bool Digit19(char c) { return c >= '1' && c <= '9'; }

// Builds a position from CSA position lines (PI with removed pieces, P1..P9, P+/P- with squares or
// 00 for the hand, AL for all the rest), then sets it up.
class CCsaPositionBuilder {
public:
    CCsaPositionBuilder() : m_pBoard(std::make_unique<CBoard>()) {
        // m_Occupied is indexed by SquareIndex and must start all false for the same-square check
        // in Put.
        std::fill(std::begin(m_Occupied), std::end(m_Occupied), false);
    }

    // False (with the reason in Error()) when the line cannot be part of a position.
    bool AddLine(std::string_view line) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        // Trailing blanks were trimmed first because Pieces reads four-character groups and a
        // trailing space would leave a short group; rows are told by a digit 1..9 as second
        // character.
        if (StartsWith(line, "PI")) return Standard(line.substr(2));
        if (line.size() >= 2 && Digit19(line[1])) return Row(line[1] - '0', line.substr(2));
        if (StartsWith(line, "P+") || StartsWith(line, "P-"))
            return Pieces(line[1] == '+' ? 0 : 1, line.substr(2));
        return Fail("位置を表す行ではない");
    }

    // Sets the position up with `side` to move; false when it is not a sound position.
    bool Finish(int side) {
        // For each side with AL, every kind from kRook on is filled up to its full set in hand;
        // counts cover both sides' pieces, so with AL on both sides side 0, handled first, gets
        // all the rest.
        for (int s = 0; s < 2; ++s) {
            if (!m_bAll[s]) continue;
            int count[kKindNum] = {};
            for (int i = 0; i < m_nNum; ++i) ++count[m_Koma[i].m_nKind];
            for (int kind = kRook; kind < kKindNum; ++kind) {
                for (int n = count[kind]; n < kFullSetCount[kind]; ++n) {
                    if (!Put(s, kind, 0, kInHand)) return false;
                }
            }
        }
        CBoard& b = *m_pBoard;
        // The collected pieces replace the board's; tesuu 0 and no standard-start flag are set
        // before SetupChecked with AllowComposed judges the position.
        b.m_nKomaNum = m_nNum;
        for (int i = 0; i < m_nNum; ++i) b.m_Koma[i] = m_Koma[i];
        b.m_nSide = side;
        b.m_nTesuu = 0;
        b.m_bHirateStart = 0;
        if (!b.SetupChecked(SetupRule::AllowComposed)) return Fail("局面として正しくない");
        return true;
    }

    const CBoard& Board() const { return *m_pBoard; }
    const std::string& Error() const { return m_Error; }
    // Only "PI" with nothing taken away: the standard start position as such.
    bool PlainStandard() const { return m_bPlainStandard; }

private:
    bool Fail(const char* why) {
        // Only the first reason is kept, so a later failure cannot overwrite the message shown.
        if (m_Error.empty()) m_Error = why;
        return false;
    }

    // Refuses more than kMaxPieces pieces, more of a kind than a full set holds, and two pieces on
    // one square; pieces in hand have no square and skip that check.
    bool Put(int owner, int kind, int nari, int pos) {
        if (m_nNum >= kMaxPieces) return Fail("駒数が40を超えた");
        int count = 0;
        for (int i = 0; i < m_nNum; ++i) count += m_Koma[i].m_nKind == kind ? 1 : 0;
        if (count >= kFullSetCount[kind]) return Fail("駒の数が多すぎる");
        if (pos != kInHand) {
            if (m_Occupied[pos]) return Fail("同じ升に二つの駒");
            m_Occupied[pos] = true;
        }
        m_Koma[m_nNum++] = CKoma{static_cast<uint8_t>(kind), static_cast<uint8_t>(owner),
                                 static_cast<uint8_t>(pos), static_cast<uint8_t>(nari)};
        return true;
    }

    // Starts from the standard position placed by SetHandicap(…, 0) and then removes the pieces
    // named after PI.
    bool Standard(std::string_view removals) {
        auto start = std::make_unique<CBoard>();
        SetHandicap(*start, 0);
        for (int i = 0; i < start->m_nKomaNum; ++i) {
            const CKoma& k = start->m_Koma[i];
            if (!Put(k.m_nOwner, k.m_nKind, 0, k.m_nPos)) return false;
        }
        m_bPlainStandard = removals.empty();
        // "PI82HI22KA": the pieces named after PI are taken away.
        for (size_t p = 0; p < removals.size(); p += 4) {
            if (p + 4 > removals.size() || !Digit19(removals[p]) || !Digit19(removals[p + 1])) {
                return Fail("PIの後ろが不正");
            }
            const int sq = SquareIndex(removals[p] - '0', removals[p + 1] - '0');
            const int name = CsaName(removals, p + 2);
            int found = -1;
            for (int i = 0; i < m_nNum && found < 0; ++i) {
                // A piece matches only when its square is right and MoveClass of its promotion
                // flag and kind equals the name index.
                if (m_Koma[i].m_nPos == sq && MoveClass(m_Koma[i].m_bNari, m_Koma[i].m_nKind) == name)
                    found = i;
            }
            if (found < 0) return Fail("PIで取り除く駒がその升に無い");
            m_Occupied[sq] = false;
            // The last piece fills the removed slot and the count shrinks, so piece order is not
            // kept.
            m_Koma[found] = m_Koma[--m_nNum];
        }
        return true;
    }

    bool Row(int y, std::string_view cells) {
        for (int cell = 0; cell < 9; ++cell) {
            // Cells are three characters, owner sign then name, and cell 0 is column 9: in a P1
            // row the first cell is square (9, 1).
            const size_t pos = 3 * static_cast<size_t>(cell);
            // A short row, a blank or '*' leaves the square empty.
            if (pos >= cells.size() || cells[pos] == ' ' || cells[pos] == '*') continue;
            if (cells[pos] != '+' && cells[pos] != '-') return Fail("不明な文字");
            const int name = CsaName(cells, pos + 1);
            if (name < 0) return Fail("盤面の駒が未定義");
            // '-' gives owner 1 (後手), '+' owner 0.
            if (!Put(cells[pos] == '-' ? 1 : 0, name & 7, name >= 8 ? 1 : 0, SquareIndex(9 - cell, y)))
                return false;
        }
        return true;
    }

    bool Pieces(int side, std::string_view s) {
        for (size_t p = 0; p < s.size(); p += 4) {
            if (p + 4 > s.size()) return Fail("駒の指定が不正");
            // 00AL only records that this side takes all remaining pieces; Finish hands them out.
            if (s.substr(p, 4) == "00AL") {
                m_bAll[side] = true;
                continue;
            }
            const int name = CsaName(s, p + 2);
            if (name < 0) return Fail("駒が未定義");
            // Square 00 means the hand, where promoted names and the king are refused.
            if (s[p] == '0' && s[p + 1] == '0') {
                if (name >= 8 || name == kKing) return Fail("持ち駒が未定義");
                if (!Put(side, name, 0, kInHand)) return false;
            } else if (Digit19(s[p]) && Digit19(s[p + 1])) {
                if (!Put(side, name & 7, name >= 8 ? 1 : 0, SquareIndex(s[p] - '0', s[p + 1] - '0')))
                    return false;
            } else {
                return Fail("升目が不正");
            }
        }
        return true;
    }

    std::unique_ptr<CBoard> m_pBoard;
    CKoma m_Koma[kMaxPieces];
    int m_nNum = 0;
    bool m_Occupied[256];
    bool m_bAll[2] = {false, false};
    bool m_bPlainStandard = false;
    std::string m_Error;
};

// One-line values: a comma would start a new statement.
std::string CsaValue(std::string_view value) {
    std::string s = OneLine(value);
    std::string out;
    for (char c : s) {
        if (c == ',') {
            // e.g. an event "A,B" is written as "A，B".
            out += "，";
        } else {
            out += c;
        }
    }
    return out;
}

class CCsaReader {
public:
    explicit CCsaReader(std::string_view text) : m_text(text) {}

    bool Read(CGameRecord& rec) {
        // An event name is set from a first line starting with "'Shogi Quest" before anything else
        // is read.
        if (StartsWith(m_text, "'Shogi Quest")) m_b.Rec().m_Event = "将棋クエスト";
        CRecordLineReader reader(m_text);
        // Kept so Time can pass the reader and current line to TimeFits; it points at a local and
        // is valid only during Read.
        m_pLines = &reader;
        std::string_view line;
        while (reader.ReadLine(line)) {
            m_Line = line;
            if (line[0] == '\'') {
                Comment(line.substr(1));
                continue;
            }
            // Several statements may share a line, separated by commas.
            size_t pos = 0;
            // With "+7776FU,T12" the first pass takes "+7776FU" and the second "T12"; a trailing
            // comma yields an empty statement, which is skipped.
            while (pos <= line.size()) {
                size_t end = line.find(',', pos);
                if (end == std::string_view::npos) end = line.size();
                std::string_view stmt = line.substr(pos, end - pos);
                while (!stmt.empty() && (stmt.back() == ' ' || stmt.back() == '\t')) stmt.remove_suffix(1);
                if (!stmt.empty() && !Statement(stmt)) return false;
                if (end >= line.size()) break;
                pos = end + 1;
                while (pos < line.size() && line[pos] == ' ') ++pos;
            }
        }
        if (reader.TooLong()) return false;
        // Position lines still pending at the end are finished with 先手 to move.
        if (!FinishPosition(0)) return false;
        // rec is filled only after the whole text read without error.
        m_b.Commit(rec);
        return true;
    }

private:
    void Comment(std::string_view text) {
        // Comments before any position or move are dropped, including the header lines WriteCsa
        // writes; later ones are attached through the builder.
        if (m_b.Ply() > 0 || m_bPositionGiven || !m_PositionText.empty()) m_b.AddComment(text);
    }

    bool Statement(std::string_view s) {
        if (s[0] == '\'') {
            Comment(s.substr(1));
            return true;
        }
        if (s[0] == 'P') {
            // P lines are only gathered here and parsed together once the position is complete.
            m_PositionText += s;
            m_PositionText += "\r\n";
            return true;
        }
        // Position lines end at the first other statement; a side line right after them belongs to them.
        if (!m_PositionText.empty()) {
            // A lone "+" or "-" right after the position lines gives the side to move; any other
            // statement closes the position, with 後手 to move when it starts with '-', else 先手.
            int side = 0;
            if (s == "+" || s == "-") {
                side = s == "+" ? 0 : 1;
                Output(side == 0 ? "先手番\r\n" : "後手番\r\n");
                return FinishPosition(side);
            }
            if (s[0] == '-') side = 1;
            if (!FinishPosition(side)) return false;
        }
        CGameRecord& rec = m_b.Rec();
        // Version lines are ignored.
        if (s[0] == 'V') return true;
        if (StartsWith(s, "N+")) {
            rec.m_SenteName = std::string(TrimRight(s.substr(2)));
            return true;
        }
        if (StartsWith(s, "N-")) {
            rec.m_GoteName = std::string(TrimRight(s.substr(2)));
            return true;
        }
        if (s[0] == '$') {
            if (StartsWith(s, "$EVENT:")) rec.m_Event = std::string(s.substr(7));
            if (StartsWith(s, "$START_TIME:")) rec.m_StartDate = std::string(s.substr(12));
            if (StartsWith(s, "$END_TIME:")) rec.m_EndDate = std::string(s.substr(10));
            return true;
        }
        // A side line with no pending position changes the side of the start board.
        if (s == "+" || s == "-") return SetSide(s == "+" ? 0 : 1);
        if (s[0] == '+' || s[0] == '-' || s[0] == '%') return Move(s);
        // A T statement gives the seconds the last stored move took.
        if (s[0] == 'T' || s[0] == 't') {
            Time(s.substr(1));
            return true;
        }
        // Unknown statements are ignored.
        return true;
    }

    bool FinishPosition(int side) {
        if (m_PositionText.empty()) return true;
        const std::string text = std::move(m_PositionText);
        // clear() is needed since a moved-from string is not guaranteed empty.
        m_PositionText.clear();
        if (m_b.Ply() != 0) return true;  // a position after the moves says nothing about the record
        CCsaPositionBuilder pb;
        size_t start = 0;
        bool ok = true;
        while (ok && start < text.size()) {
            // Every stored line ends in "\r\n", so each find succeeds and start steps past it.
            const size_t end = text.find("\r\n", start);
            ok = pb.AddLine(std::string_view(text).substr(start, end - start));
            start = end + 2;
        }
        if (ok) ok = pb.Finish(side);
        if (!ok) {
            OutputError("初期盤面エラー\r\n");
            OutputError(text + pb.Error() + "\r\n");
            OutputError("\r\n");
            return false;
        }
        m_bPositionGiven = true;
        // A position equal to the standard start is stored as the plain standard start with index
        // 0, with a notice when it was not given as a bare PI; any other gets an index from
        // OtherPositionIndex.
        if (GetHandicapNumber(pb.Board()) == 0) {
            if (!pb.PlainStandard()) Output("初期盤面が指定されているが平手\r\n");
            auto standard = std::make_unique<CBoard>();
            SetHandicap(*standard, 0);
            m_b.SetStart(*standard, 0);
        } else {
            m_b.SetStart(pb.Board(), CRecordBuilder::OtherPositionIndex(pb.Board()));
        }
        return true;
    }

    bool SetSide(int side) {
        Output(side == 0 ? "先手番\r\n" : "後手番\r\n");
        // Once moves exist, or when the side already matches, only the message is printed.
        if (m_b.Ply() != 0 || m_b.Work().m_nSide == side) return true;
        auto board = std::make_unique<CBoard>(m_b.Rec().m_StartBoard);
        board->m_nSide = side;
        board->m_bHirateStart = 0;
        if (!board->SetupChecked(SetupRule::AllowComposed)) {
            OutputError("初期盤面エラー\r\n");
            return false;
        }
        const int index = m_b.Rec().m_nStartIdx;
        // Index 0 is replaced by OtherPositionIndex of the changed board; any other index is kept.
        m_b.SetStart(*board, index == 0 ? CRecordBuilder::OtherPositionIndex(*board) : index);
        return true;
    }

    bool Move(std::string_view s) {
        m_bLastStored = false;
        // When MovesClosed() holds, move statements are skipped without error, and m_bLastStored
        // stays false so a following T is ignored too.
        if (m_b.MovesClosed()) return true;
        CBoard& work = m_b.Work();
        const int side = work.m_nSide;
        CSST move;
        if (s == "%+ILLEGAL_ACTION" || s == "%-ILLEGAL_ACTION") {
            // The side named did something illegal; the record belongs to the side to move.
            const int fouler = s[1] == '+' ? 0 : 1;
            move = CSST::Special(side, fouler == side ? kStatusFoulLose : kStatusFoulWin);
        } else if (s == "%MAX_MOVES") {
            move = CSST::Special(side, kStatusDraw);
        } else {
            const CsaReadResult r = ReadCSAMove(s, work, move);
            if (r != CsaReadResult::kOk) {
                OutputError(Format("指し手エラー(CSA)：%.*s (%s)\r\n", static_cast<int>(s.size()), s.data(),
                                   CsaReadResultText(r)));
                return false;
            }
        }
        // A resignation by the side to move makes the other side the winner.
        if (move.m_nStatus == kStatusResign) m_b.Rec().m_nWinner = side == 0 ? kWinnerGote : kWinnerSente;
        const int owner = move.m_nSrcOwner;
        // The move is stored with its mover's running total; whether Add stored it decides if the
        // next T applies.
        m_bLastStored = m_b.Add(move, m_nTotal[owner]);
        return true;
    }

    void Time(std::string_view s) {
        if (!m_bLastStored || m_b.Ply() == 0) return;
        int64_t seconds = 0;
        size_t i = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            // Digits past the cap are still consumed but no longer added, keeping the value
            // bounded.
            if (seconds < 100000000) seconds = seconds * 10 + (s[i] - '0');
            ++i;
        }
        // A T with no leading digits is ignored.
        if (i == 0) return;
        CGameRecord& rec = m_b.Rec();
        const int ply = m_b.Ply();
        const int owner = rec.m_Moves[ply - 1].m_nSrcOwner;
        // TimeFits checks the new total, with the reader and line for its message, before it is
        // kept.
        if (!TimeFits(m_nTotal[owner] + seconds, *m_pLines, m_Line)) return;
        m_nTotal[owner] += static_cast<int>(seconds);
        // m_nTimes holds the mover's cumulative seconds: T10 then T5 on 先手's first two moves store
        // 10 and then 15.
        rec.m_nTimes[ply] = m_nTotal[owner];
    }

    std::string_view m_text;
    const CRecordLineReader* m_pLines = nullptr;  // for the line number of an error
    std::string_view m_Line;                      // the line being read
    CRecordBuilder m_b;
    std::string m_PositionText;
    bool m_bPositionGiven = false;
    bool m_bLastStored = false;
    // Running seconds used by 先手 [0] and 後手 [1].
    int m_nTotal[2] = {0, 0};
};

// P1..P9 with the handicap's pieces taken away, and 後手 to move.
std::string HandicapPositionText(int index) {
    auto board = std::make_unique<CBoard>();
    const char* diagram = GetHandicapDiagram(index);
    // Falls back to the standard start when there is no diagram or it cannot be read.
    if (diagram == nullptr || !BoardInit(*board, diagram)) return "PI\r\n+\r\n";
    return CsaPositionText(*board);
}

}  // namespace

std::string CsaPositionText(const CBoard& b) {
    std::string text;
    // Rows come first, then a P+ or P- line only for a side with pieces in hand, each piece
    // written once per count as 00 plus its name, and the side line last.
    AppendCSARows(text, b, "\r\n");
    for (int side = 0; side < 2; ++side) {
        std::string hand;
        for (int kind = kRook; kind < kKindNum; ++kind) {
            for (int n = 0; n < b.m_nMochigomaNum[side][kind]; ++n)
                hand += std::string("00") + kCsaPieceName[kind];
        }
        if (!hand.empty()) text += (side == 0 ? "P+" : "P-") + hand + "\r\n";
    }
    text += b.m_nSide == 0 ? "+\r\n" : "-\r\n";
    return text;
}

std::string WriteCsa(const CGameRecord& rec) {
    std::string text = Format("' ----  Marovan V%s 棋譜ファイル  ----\r\n", kRecordVersionText);
    text += "' 開始日時：" + OneLine(rec.m_StartDate) + "\r\n";
    text += "' 終了日時：" + OneLine(rec.m_EndDate) + "\r\n";
    text += "N+" + CsaValue(rec.m_SenteName) + "\r\n";
    text += "N-" + CsaValue(rec.m_GoteName) + "\r\n";
    text += "$EVENT:" + CsaValue(rec.m_Event) + "\r\n";
    // A negative index writes the explicit position, 1 up to kHandicapNum - 1 the handicap
    // diagram, and anything else PI.
    if (rec.m_nStartIdx < 0) {
        text += CsaPositionText(rec.m_StartBoard);
    } else if (rec.m_nStartIdx >= 1 && rec.m_nStartIdx < kHandicapNum) {
        text += HandicapPositionText(rec.m_nStartIdx);
    } else {
        text += "PI\r\n+\r\n";
    }
    text += CommentLines(rec.m_Comments[0], "'");
    const int n = rec.m_Moves.Size();
    for (int i = 1; i <= n; ++i) {
        CSST m = rec.m_Moves[i - 1];
        // A sealed move is written as a suspension.
        if (m.m_nStatus == kStatusSealed) m.m_nStatus = kStatusSuspend;
        // The move's seconds are its total minus the same side's total two plies earlier: totals
        // 10 at ply 1 and 25 at ply 3 give T15 for move 3; negative totals count as 0.
        const int total = std::max(rec.m_nTimes[i], 0);
        const int before = i - 2 >= 1 ? std::max(rec.m_nTimes[i - 2], 0) : 0;
        text += GetCSA(m) + Format(",T%d\r\n", std::max(total - before, 0));
        text += CommentLines(rec.m_Comments[i], "'");
    }
    return text;
}

bool ReadCsa(std::string_view text, CGameRecord& rec) {
    auto reader = std::make_unique<CCsaReader>(text);
    return reader->Read(rec);
}

bool RecogniseCsa(std::string_view text) {
    bool marker = false;
    CRecordLineReader reader(text);
    std::string_view line;
    while (!marker && reader.ReadLine(line)) marker = line[0] == '+';
    if (!marker) return false;
    auto scratch = NewGameRecord();
    return ReadCsa(text, *scratch);
}

}  // namespace marovan
