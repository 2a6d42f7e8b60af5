/*
 * Reads and writes KIF records: numbered move lines that carry the source square, with each move's
 * elapsed time and the mover's running total. ReadKif feeds a CRecordBuilder line by line. Header
 * lines go to CKifHeaderReader, and the "手数--" line ends the header diagram. Each move line is
 * read by ReadKifMoveLine, which skips the number, reads a game-end word or a move body through
 * ParseKifBody, checks legality and then reads the time. WriteKif derives each move's elapsed time
 * from the cumulative totals. ReadWebRecord reads the web-service lines with the same ParseKifBody
 * and a looser rule for the text before the source square.
 */
#include "records/kif.h"

#include "board/legalmoves.h"
#include "board/notation.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "records/recordcommon.h"
#include "records/recordline.h"

namespace marovan {

using namespace records;

namespace {

// Written words by status (9 and 10 are written as 持将棋 and told apart by the result line).
const char* EndWordOfStatus(int status) {
    // Statuses not listed, ordinary moves among them, give the empty string.
    switch (status) {
        case kStatusPass:
            return "パス";
        case kStatusResign:
            return "投了";
        case kStatusSuspend:
            return "中断";
        case kStatusJishogi:
        case kStatusNyuugyoku:
        case kStatusDraw:
            return "持将棋";
        case kStatusSennichite:
            return "千日手";
        case kStatusTsumi:
            return "詰み";
        case kStatusTimeUp:
            return "切れ負け";
        case kStatusFoulWin:
            return "反則勝ち";
        case kStatusFoulLose:
            return "反則負け";
        case kStatusSealed:
            return "封じ手";
        default:
            return "";
    }
}

// Writes the destination as a full-width file digit and a kanji rank, then the piece and 成 when
// the move promotes. A drop ends in 打, and any other move ends in its source square as two ASCII
// digits. For example, a move from 2二 to 7七 that promotes ends "成(22)".
std::string KifMoveText(const CSST& m) {
    if (!m.IsValid()) return "";
    if (m.m_nStatus != kStatusMove) return EndWordOfStatus(m.m_nStatus);
    const int to = m.m_nAfterPos;
    std::string text = std::string(kFullWidthDigit[SquareX(to)]) + kKanjiNumeral[SquareY(to)];
    if (m.m_nSrcKind == kKing) {
        // The king is written 王 for side 0 and 玉 for the other side.
        text += m.m_nSrcOwner == 0 ? "王" : "玉";
    } else {
        text += kKifPieceName[MoveClass(m.m_bSrcNari, m.m_nSrcKind) & 15];
    }
    if (m.m_bAfterNari) text += "成";
    if (m.IsDrop()) return text + "打";
    return text + Format("(%d%d)", SquareX(m.m_nSrcPos), SquareY(m.m_nSrcPos));
}

// Reads decimal digits at pos; false when there are none.
bool EatNumber(std::string_view s, size_t& pos, int64_t& value) {
    const size_t start = pos;
    value = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        // Digits are still consumed after the value stops growing, so a long run cannot overflow.
        // For example, "123456789012" stops at 123456789, once the value reaches 100000000 or
        // more.
        if (value < 100000000) value = value * 10 + (s[pos] - '0');
        ++pos;
    }
    return pos > start;
}

// The destination, piece, and source or drop of a move after its mark or number. Fills the wanted
// move (source, destination, promotion, kind) of the side to move; false when the text is not a move.
// `anyUpToParen`: the web-service form allows any text between the piece and "(".
bool ParseKifBody(std::string_view s, size_t& pos, const CBoard& work, const CSST* previous,
                  bool anyUpToParen, CSST& want) {
    // Only the piece's presence on the source square is checked here. Callers must still test the
    // move with IsLegalMove.
    int to = 0;
    if (Eat(s, pos, "同")) {
        Eat(s, pos, "　");
        if (previous == nullptr || !previous->IsOrdinary()) return false;
        to = previous->m_nAfterPos;
    } else {
        to = EatSquare(s, pos);
        if (to == 0) return false;
    }
    const bool promotedPrefix = Eat(s, pos, "成");
    int kind = 0, nari = 0;
    if (!EatPieceName(s, pos, kind, nari)) return false;
    if (promotedPrefix) {
        if (nari || !CanPromote(kind)) return false;
        nari = 1;
    }
    const int side = work.m_nSide;
    // want is cleared first, so no promotion flag or source square can be left over from an
    // earlier move.
    want = CSST{};
    want.m_nSrcOwner = static_cast<uint8_t>(side);
    want.m_nSrcKind = static_cast<uint8_t>(kind);
    want.m_bSrcNari = static_cast<uint8_t>(nari);
    want.m_nAfterPos = static_cast<uint8_t>(to);
    // A drop ends at 打 and needs no source square.
    if (Eat(s, pos, "打")) {
        if (nari || kind == kKing) return false;
        want.m_nSrcPos = kInHand;
        return true;
    }
    if (Eat(s, pos, "成")) {
        want.m_bAfterNari = 1;
    } else {
        Eat(s, pos, "不成");
    }
    // In the web form, all text up to the first '(' is skipped. The KIF form needs the bracket
    // right after the piece and promotion words, either ASCII or full width.
    if (anyUpToParen) {
        const size_t paren = s.find('(', pos);
        if (paren == std::string_view::npos) return false;
        pos = paren + 1;
    } else if (!Eat(s, pos, "(") && !Eat(s, pos, "（")) {
        return false;
    }
    // The source must be two ASCII digits, file then rank. For example, "(77)" gives
    // SquareIndex(7, 7).
    if (pos + 2 > s.size() || s[pos] < '1' || s[pos] > '9' || s[pos + 1] < '1' || s[pos + 1] > '9')
        return false;
    const int from = SquareIndex(s[pos] - '0', s[pos + 1] - '0');
    pos += 2;
    if (work.m_Board[from] == kEmpty) return false;
    const uint8_t code = work.m_BoardInfo[from];
    // The piece on the source square must be the mover's own and match the named kind and
    // promotion state.
    if (CodeOwner(code) != side || CodeKind(code) != kind || CodeNari(code) != nari) return false;
    want.m_nSrcPos = static_cast<uint8_t>(from);
    return true;
}

// The move of a move line from its start: number, then a game-end word or a legal move; pos ends
// after the move.
bool ReadKifMove(std::string_view line, size_t& pos, CBoard& work, const CSST* previous, CSST& move) {
    // The move number is skipped without checking its value.
    SkipBlanks(line, pos);
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') ++pos;
    SkipBlanks(line, pos);
    if (EatEndWord(line, pos, work.m_nSide, move)) return true;
    return ParseKifBody(line, pos, work, previous, false, move) && IsLegalMove(work, move);
}

// The time after a move: "( 0:05/00:00:05)", "(00:31 / 00:00:31)", or the per-move form "( 0:03/)".
// Sets the cumulative time of the mover; false when a time is there but cannot be read.
bool ParseKifTime(std::string_view s, size_t pos, CRecordBuilder& b, int64_t& cumulative) {
    // A line without '/' has no time and gives 0.
    cumulative = 0;
    const size_t slash = s.find('/', pos);
    if (slash == std::string_view::npos) return true;
    size_t p = slash + 1;
    while (p < s.size() && s[p] == ' ') ++p;
    // A ')' right after the '/' marks the per-move form. For example, "( 0:03/)" scans back over
    // "0:03" from the slash, giving 0 minutes and 3 seconds, which are added to the mover's
    // previous total.
    if (p < s.size() && s[p] == ')') {
        // Per-move minutes and seconds before the "/" add to the mover's previous total.
        size_t q = slash;
        while (q > pos && s[q - 1] == ' ') --q;
        size_t start = q;
        while (start > pos && ((s[start - 1] >= '0' && s[start - 1] <= '9') || s[start - 1] == ':')) --start;
        size_t r = start;
        int64_t m = 0, sec = 0;
        // r != q rejects text between the time and the slash that is not a plain "m:ss".
        if (!EatNumber(s, r, m) || !Eat(s, r, ":") || !EatNumber(s, r, sec) || r != q) return false;
        // Ply() + 1 is the ply about to be added, so the total is taken from that mover's earlier
        // moves.
        cumulative = b.PreviousTimeOfMover(b.Ply() + 1) + m * 60 + sec;
        return true;
    }
    // In the full form only the cumulative part is read, and the elapsed time before the slash is
    // ignored. "( 0:05/00:00:05)" gives 5 seconds, and so does "(00:31 / 00:00:31)" with 31.
    int64_t h = 0, m = 0, sec = 0;
    if (!EatNumber(s, p, h) || !Eat(s, p, ":") || !EatNumber(s, p, m) || !Eat(s, p, ":") ||
        !EatNumber(s, p, sec)) {
        return false;
    }
    cumulative = h * 3600 + m * 60 + sec;
    return true;
}

// One move line of the main line, the line `reader` returned last. False when it cannot be read.
bool ReadKifMoveLine(std::string_view line, const CRecordLineReader& reader, CRecordBuilder& b) {
    size_t pos = 0;
    CSST move;
    const CSST* previous = b.Ply() > 0 ? &b.Rec().m_Moves[b.Ply() - 1] : nullptr;
    if (!ReadKifMove(line, pos, b.Work(), previous, move)) return false;
    int64_t cumulative = 0;
    if (!ParseKifTime(line, pos, b, cumulative)) return false;
    // A total that does not fit is replaced by the mover's previous total, which counts the move
    // as taking no time.
    if (!TimeFits(cumulative, reader, line)) cumulative = b.PreviousTimeOfMover(b.Ply() + 1);
    b.Add(move, static_cast<int>(cumulative));
    return true;
}

// Header keys end in "："; a line without one may use an ASCII colon instead.
std::string_view FullWidthColon(std::string_view line, std::string& buffer) {
    // The result may point into buffer, so it is valid only until buffer changes.
    if (Contains(line, "：")) return line;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return line;
    buffer.assign(line.substr(0, colon));
    buffer += "：";
    buffer += line.substr(colon + 1);
    return buffer;
}

}  // namespace

bool ReadKifMoveText(std::string_view line, CBoard& work, const CSST* previous, CSST& move) {
    size_t pos = 0;
    return ReadKifMove(line, pos, work, previous, move);
}

// The header is followed by the "手数" title line that ReadKif and RecogniseKif look for.
std::string WriteKif(const CGameRecord& rec) {
    std::string text = Format("# ----  Marovan V%s 棋譜ファイル  ----\r\n", kRecordVersionText);
    text += KifHeaderText(rec, false);
    text += "手数----指手---------消費時間--\r\n";
    text += CommentLines(rec.m_Comments[0], "*");
    const int n = rec.m_Moves.Size();
    for (int i = 1; i <= n; ++i) {
        const CSST& m = rec.m_Moves[i - 1];
        const int total = std::max(rec.m_nTimes[i], 0);
        // m_nTimes[i] is the running total after ply i, so a move's elapsed time is its total
        // minus the same side's total two plies earlier. Plies 1 and 2 count from 0, and negative
        // values are clamped to 0. For example, totals of 20 at ply 1 and 50 at ply 3 give "(
        // 0:30/00:00:50)" for ply 3.
        const int before = i - 2 >= 1 ? std::max(rec.m_nTimes[i - 2], 0) : 0;
        const int d = std::max(total - before, 0);
        // The number and the move are padded to a common width, so the times start in one column.
        std::string line = PadToWidth(Format("%4d ", i) + KifMoveText(m), 18);
        line += Format("(%2d:%02d/%02d:%02d:%02d)\r\n", d / 60, d % 60, total / 3600, (total % 3600) / 60,
                       total % 60);
        text += line;
        text += CommentLines(rec.m_Comments[i], "*");
    }
    const std::string result = ResultLineText(rec, false);
    if (!result.empty()) text += result + "\r\n";
    return text;
}

// A move line that cannot be read is reported and left as a comment, and the main line stops
// there. Unlike the KI2 reader, the read still succeeds even when no move was read.
bool ReadKif(std::string_view text, CGameRecord& rec) {
    CRecordBuilder b;
    CKifHeaderReader header(b, false);
    CRecordLineReader reader(text);
    bool begun = false;
    std::string buffer;
    std::string_view line;
    while (reader.ReadLine(line)) {
        if (StartsWith(line, "盤面回転")) continue;
        // ASCII colons in header keys are accepted only before the "手数--" line.
        if (!begun) line = FullWidthColon(line, buffer);
        // The main line ends where the first variation begins.
        if (StartsWith(line, "変化：")) break;
        if (StartsWith(line, "手数--")) {
            if (!header.FinishDiagram()) return false;
            begun = true;
            continue;
        }
        if (CKifHeaderReader::IsHeaderLine(line)) {
            if (!header.Handle(line)) return false;
            continue;
        }
        // Lines beginning with '&' are ignored.
        if (line[0] == '&') continue;
        if (line[0] == '*') {
            // Comments of moves we did not read would land on the wrong move.
            if (!b.Stopped()) b.AddComment(line.substr(1));
            continue;
        }
        if (ParseResultLine(line, 0).m_bResult) {
            ApplyResultLine(b, line, false);
            continue;
        }
        // Any other line is a move line, and it first ends the header diagram. An unfinished or
        // bad diagram fails the whole read.
        if (!header.FinishDiagram()) return false;
        // Once the moves are closed, later move lines are skipped while comments and results are
        // still handled.
        if (b.MovesClosed()) continue;
        if (!ReadKifMoveLine(line, reader, b)) {
            OutputError("指し手エラー(KIF)：" + std::string(line) + "\r\n");
            b.AddComment("指し手エラー：" + std::string(line));
            // Later moves would be played from the wrong position: the main line ends here.
            OutputError("以降の指し手は読み込みません\r\n");
            b.Stop();
        }
    }
    // An overlong line fails the read, and rec is written only after these checks.
    if (reader.TooLong()) return false;
    if (!header.FinishDiagram()) return false;
    b.Commit(rec);
    return true;
}

bool RecogniseKif(std::string_view text) {
    bool marker = false;
    CRecordLineReader reader(text);
    std::string_view line;
    while (!marker && reader.ReadLine(line)) marker = StartsWith(line, "手数--");
    if (!marker) return false;
    auto scratch = NewGameRecord();
    return ReadKif(text, *scratch);
}

// Accepts only name lines and move lines. Any other line, a mark of the wrong side, an illegal
// move or a refused Add rejects the whole text, and no partial record is kept.
bool ReadWebRecord(std::string_view text, CGameRecord& rec) {
    CRecordBuilder b;
    CRecordLineReader reader(text);
    std::string_view line;
    while (reader.ReadLine(line)) {
        if (StartsWith(line, "先手：")) {
            b.Rec().m_SenteName = std::string(TrimRight(line.substr(std::string_view("先手：").size())));
            continue;
        }
        if (StartsWith(line, "後手：")) {
            b.Rec().m_GoteName = std::string(TrimRight(line.substr(std::string_view("後手：").size())));
            continue;
        }
        size_t pos = std::string_view::npos;
        int side = -1;
        // The earliest mark in the line is used, and any text before it is ignored. pos is left
        // just after that mark.
        for (const auto& [mark, s] : {std::pair<std::string_view, int>{"▲", 0}, {"△", 1}, {"▽", 1}}) {
            const size_t p = line.find(mark);
            if (p != std::string_view::npos && p < pos) {
                pos = p + mark.size();
                side = s;
            }
        }
        CBoard& work = b.Work();
        // A move line after the moves are closed also rejects the text.
        if (side < 0 || side != work.m_nSide || b.MovesClosed()) return false;
        const CSST* previous = b.Ply() > 0 ? &b.Rec().m_Moves[b.Ply() - 1] : nullptr;
        CSST move;
        if (!ParseKifBody(line, pos, work, previous, true, move) || !IsLegalMove(work, move)) return false;
        if (!b.Add(move, 0)) return false;
    }
    if (reader.TooLong()) return false;
    b.Commit(rec);
    return true;
}

bool RecogniseWebRecord(std::string_view text) {
    // Success of the full read is the only test.
    auto scratch = NewGameRecord();
    return ReadWebRecord(text, *scratch);
}

}  // namespace marovan
