/*
 * Holds the text helpers, word tables and shared steps of the KIF-family readers and writers.
 * Readers scan lines with the Eat helpers, feed moves and comments to a CRecordBuilder that keeps
 * a scratch record and a working board in step, and pass header lines to CKifHeaderReader, which
 * collects diagram lines until FinishDiagram turns them into the start position. Result lines go
 * through ParseResultLine and ApplyResultLine, which need the closing record or the working board
 * to know the side at the end. The writers build result and header text from a finished record.
 */
#include "records/recordcommon.h"

#include "board/handicap.h"
#include "board/notation.h"
#include "board/positiontext.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan::records {

namespace {

constexpr std::string_view kFullSpace = "　";

struct EndWord {
    std::string_view word;
    uint8_t status;
};
// Words of the records that stand for moves but are none; none is the start of another.
constexpr EndWord kEndWords[] = {
    {"投了", kStatusResign},        {"中断", kStatusSuspend},      {"持将棋", kStatusJishogi},
    {"千日手", kStatusSennichite},  {"詰み", kStatusTsumi},        {"切れ負け", kStatusTimeUp},
    {"反則勝ち", kStatusFoulWin},   {"反則負け", kStatusFoulLose}, {"封じ手", kStatusSuspend},
    {"入玉勝ち", kStatusNyuugyoku}, {"引き分け", kStatusDraw},     {"パス", kStatusPass},
};

struct PieceWord {
    std::string_view word;
    int kind;
    int nari;
};
// The order matters: the first match wins ("と金" before "と").
constexpr PieceWord kPieceWords[] = {
    {"と金", kPawn, 1}, {"玉", kKing, 0},   {"飛", kRook, 0},   {"角", kBishop, 0}, {"金", kGold, 0},
    {"銀", kSilver, 0}, {"桂", kKnight, 0}, {"香", kLance, 0},  {"歩", kPawn, 0},   {"王", kKing, 0},
    {"龍", kRook, 1},   {"馬", kBishop, 1}, {"全", kSilver, 1}, {"圭", kKnight, 1}, {"杏", kLance, 1},
    {"と", kPawn, 1},   {"竜", kRook, 1},
};

// Line starts that mark a start-position diagram: the hand lines, side-to-move lines, the column
// ruler, the frame and rank rows, and the move-count line.
constexpr std::string_view kDiagramPrefixes[] = {
    "後手の持駒：", "先手の持駒：", "上手の持駒：", "下手の持駒：", "後手番", "先手番",
    "上手番",       "下手番",       "  ９ ８",      "+-------",     "|",      "手数＝",
};

// Header keys that carry nothing the record keeps.
constexpr std::string_view kIgnoredKeys[] = {
    "表題：",     "対局日：",     "戦型：",       "持ち時間：",   "場所：",     "備考：",
    "消費時間：", "掲載：",       "棋戦詳細：",   "肩書・段位：", "先手戦術：", "後手戦術：",
    "戦法：",     "先手省略名：", "後手省略名：", "手合割詳細：", "図：",       "作者：",
    "発表誌：",   "記録係：",     "解説：",       "観戦：",       "昼食休憩：", "タイトル：",
    "対局者：",   "先手ソフト：", "後手ソフト：", "開催日：",     "詰手数：",
};

struct HandicapWord {
    std::string_view name;
    int index;
};
// Looked up in this order; the first name that begins the value gives the index.
constexpr HandicapWord kHandicapWords[] = {
    {"平手", 0},      {"香落ち", 1},    {"右香落ち", 2}, {"角落ち", 3},   {"飛車落ち", 4},
    {"飛香落ち", 5},  {"二枚落ち", 6},  {"四枚落ち", 7}, {"六枚落ち", 8}, {"八枚落ち", 9},
    {"十枚落ち", 10}, {"九枚落ち", 11}, {"その他", 0},
};

// Hand lines as other programs write them ("飛二 角 金四", "飛　角　銀　桂" without the last blank)
// in the diagram's own form: every piece followed by a full-width space.
std::string NormalizeHandLine(std::string_view line) {
    const size_t colon = line.find("：");
    // A line with no full-width colon is returned as it was.
    if (colon == std::string_view::npos) return std::string(line);
    const size_t start = colon + std::string_view("：").size();
    std::string out(line.substr(0, start));
    std::string_view rest = Trim(line.substr(start));
    for (char c : rest) {
        if (c == ' ' || c == '\t') {
            if (!EndsWith(out, kFullSpace)) out += kFullSpace;
        } else {
            out += c;
        }
    }
    // "なし" and an empty hand get no trailing space; any other hand ends with exactly one.
    if (!rest.empty() && rest != "なし" && !EndsWith(out, kFullSpace)) out += kFullSpace;
    return out;
}

bool IsDiagramLine(std::string_view line) {
    for (std::string_view p : kDiagramPrefixes) {
        if (StartsWith(line, p)) return true;
    }
    return false;
}

// Side named by the two characters just before `pos`: 先手/下手 0, 後手/上手 1, else -1.
int SideWordBefore(std::string_view s, size_t pos) {
    constexpr size_t kWord = 6;  // two kanji in UTF-8
    // Fewer than six bytes before `pos` cannot hold a side word, and the substr below would
    // otherwise reach before the string.
    if (pos < kWord) return -1;
    const std::string_view w = s.substr(pos - kWord, kWord);
    if (w == "先手" || w == "下手") return 0;
    if (w == "後手" || w == "上手") return 1;
    return -1;
}

}  // namespace

std::string_view TrimRight(std::string_view s) {
    // ASCII and full-width blanks are removed in any mix until another character is at the end.
    while (!s.empty()) {
        if (s.back() == ' ' || s.back() == '\t') {
            s.remove_suffix(1);
        } else if (EndsWith(s, kFullSpace)) {
            s.remove_suffix(kFullSpace.size());
        } else {
            break;
        }
    }
    return s;
}

std::string_view Trim(std::string_view s) {
    size_t pos = 0;
    SkipBlanks(s, pos);
    return TrimRight(s.substr(pos));
}

// Stops at the first character that is none of the blanks, leaving `pos` on it or at the end.
void SkipBlanks(std::string_view s, size_t& pos) {
    while (pos < s.size()) {
        if (s[pos] == ' ' || s[pos] == '\t') {
            ++pos;
        } else if (!Eat(s, pos, kFullSpace)) {
            break;
        }
    }
}

bool EatEndWord(std::string_view s, size_t& pos, int side, CSST& move) {
    // The first word that matches wins, and `move` is set only when a word is consumed.
    for (const EndWord& w : kEndWords) {
        if (Eat(s, pos, w.word)) {
            move = w.status == kStatusPass ? CSST::Pass(side)
                                           : CSST::Special(side, static_cast<SSTStatus>(w.status));
            return true;
        }
    }
    return false;
}

int EatFullDigit(std::string_view s, size_t& pos) {
    // Digits are tried from 1 to 9, and `pos` moves only on a match.
    for (int d = 1; d <= 9; ++d) {
        if (Eat(s, pos, kFullWidthDigit[d])) return d;
    }
    return 0;
}

int EatKanjiDigit(std::string_view s, size_t& pos) {
    for (int d = 1; d <= 9; ++d) {
        if (Eat(s, pos, kKanjiNumeral[d])) return d;
    }
    return 0;
}

// Works on a copy of `pos`, so a file digit with no rank after it returns 0 and leaves `pos` where
// it was.
int EatSquare(std::string_view s, size_t& pos) {
    size_t p = pos;
    if (const int x = EatFullDigit(s, p); x != 0) {
        int y = EatKanjiDigit(s, p);
        if (y == 0) y = EatFullDigit(s, p);
        if (y == 0) return 0;
        pos = p;
        return SquareIndex(x, y);
    }
    // The ASCII form needs both digits 1..9: "76" gives SquareIndex(7, 6) and moves two bytes.
    if (p + 2 <= s.size() && s[p] >= '1' && s[p] <= '9' && s[p + 1] >= '1' && s[p + 1] <= '9') {
        pos = p + 2;
        return SquareIndex(s[p] - '0', s[p + 1] - '0');
    }
    return 0;
}

bool EatPieceName(std::string_view s, size_t& pos, int& kind, int& nari) {
    for (const PieceWord& w : kPieceWords) {
        if (Eat(s, pos, w.word)) {
            kind = w.kind;
            nari = w.nari;
            return true;
        }
    }
    return false;
}

std::string OneLine(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // "\r\n" counts as one line end, so "a\r\nb" becomes "a b", while a lone "\r" or "\n" also
        // gives one blank.
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::string CommentLines(std::string_view comment, std::string_view mark) {
    std::string out;
    // An empty comment writes no lines at all, not even a lone mark.
    if (comment.empty()) return out;
    size_t start = 0;
    // For "a\r\nb" the output is mark+"a\r\n"+mark+"b\r\n"; after a final "\r\n" the search starts
    // at the end, finds nothing and writes the mark alone.
    while (true) {
        const size_t end = comment.find_first_of("\r\n", start);
        out += mark;
        if (end == std::string_view::npos) {
            out += comment.substr(start);
            out += "\r\n";
            break;
        }
        out += comment.substr(start, end - start);
        out += "\r\n";
        start = end + (comment[end] == '\r' && end + 1 < comment.size() && comment[end + 1] == '\n' ? 2 : 1);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

CRecordBuilder::CRecordBuilder()
    : m_pRec(NewGameRecord()), m_pWork(std::make_unique<CBoard>(m_pRec->m_StartBoard)) {}

void CRecordBuilder::SetStart(const CBoard& board, int startIdx) {
    m_pRec->m_StartBoard = board;
    // Moves are committed on the stored copy, so the working board copied from it starts from a
    // settled position.
    m_pRec->m_StartBoard.CommitMoves();
    m_pRec->m_nStartIdx = startIdx;
    *m_pWork = m_pRec->m_StartBoard;
}

int CRecordBuilder::OtherPositionIndex(const CBoard& board) {
    // Boards holding every piece count as a full set, -1; others are -2 unless the exception below
    // applies.
    if (board.m_nKomaNum >= kMaxPieces) return kStartOtherFull;
    const int kings = (board.m_nKingID[0] >= 0 ? 1 : 0) + (board.m_nKingID[1] >= 0 ? 1 : 0);
    // A mate problem without the attacker's king still uses every other piece.
    if (board.m_nKomaNum == kMaxPieces - 1 && kings == 1) return kStartOtherFull;
    return kStartOtherFewer;
}

bool CRecordBuilder::Add(const CSST& move, int cumulativeTime) {
    // The capacity is checked before adding, so the list never holds more than kRecordCapacity
    // records; m_bFull makes the message appear once.
    if (Ply() >= kRecordCapacity) {
        if (!m_bFull)
            OutputError(Format("棋譜が%d手を超えるため、以降の指し手は読み込みません\r\n", kRecordCapacity));
        m_bFull = true;
        return false;
    }
    m_pRec->m_Moves.Add(move);
    // After Add the size is this move's ply, so move n stores its time and clears its comment slot
    // at index n.
    const int ply = Ply();
    m_pRec->m_nTimes[ply] = cumulativeTime;
    m_pRec->m_Comments[ply].clear();
    m_pWork->Move(move);
    m_pWork->CommitMoves();
    // A game-end record closes the list, so MovesClosed keeps later result lines from appending
    // another.
    if (IsGameEndStatus(move.m_nStatus)) m_bEnded = true;
    return true;
}

int CRecordBuilder::PreviousTimeOfMover(int ply) const {
    // The mover's previous move is two plies back: ply 5 reads index 3, and plies 1 and 2 get 0
    // because their side has no earlier move.
    return ply - 2 >= 1 ? m_pRec->m_nTimes[ply - 2] : 0;
}

bool TimeFits(int64_t seconds, const CRecordLineReader& reader, std::string_view line) {
    // Negative times are refused as well as those above 999:59:59.
    if (seconds >= 0 && seconds <= kMaxRecordSeconds) return true;
    OutputError(Format("消費時間エラー：%d行目：%.*s\r\n", reader.LineNumber(), static_cast<int>(line.size()),
                       line.data()));
    return false;
}

void CRecordBuilder::AddComment(std::string_view text) {
    // Goes to the slot of the current ply: before any move that is index 0, the comment before the
    // first move.
    std::string& c = m_pRec->m_Comments[Ply()];
    if (!c.empty()) c += "\r\n";
    c += text;
}

void CRecordBuilder::Commit(CGameRecord& out) { out = *m_pRec; }

// ---------------------------------------------------------------------------------------------

bool CKifHeaderReader::IsHeaderLine(std::string_view line) {
    // Lines starting with '*' or '#' are comment lines, never headers, even when they contain "：".
    if (line.empty() || line[0] == '*' || line[0] == '#') return false;
    return IsDiagramLine(line) || Contains(line, "：");
}

bool CKifHeaderReader::Handle(std::string_view line) {
    if (IsDiagramLine(line)) {
        // A position can only be given before the first move.
        if (m_b.Ply() == 0) {
            m_Diagram += Contains(line, "の持駒：") ? NormalizeHandLine(line) : std::string(line);
            m_Diagram += "\r\n";
        }
        return true;
    }
    // Ignored keys are checked before the kept ones, so a line starting with one of them never
    // reaches the fields.
    for (std::string_view key : kIgnoredKeys) {
        if (StartsWith(line, key)) return true;
    }
    CGameRecord& rec = m_b.Rec();
    struct Field {
        std::string_view key;
        std::string* value;
    };
    // 下手 and 上手 fill the same fields as 先手 and 後手, so whichever comes later in the header wins.
    const Field fields[] = {
        {"棋戦：", &rec.m_Event},     {"開始日時：", &rec.m_StartDate}, {"終了日時：", &rec.m_EndDate},
        {"先手：", &rec.m_SenteName}, {"下手：", &rec.m_SenteName},     {"後手：", &rec.m_GoteName},
        {"上手：", &rec.m_GoteName},
    };
    for (const Field& f : fields) {
        if (StartsWith(line, f.key)) {
            *f.value = std::string(TrimRight(line.substr(f.key.size())));
            return true;
        }
    }
    if (StartsWith(line, "手合割：")) {
        const std::string_view value = Trim(line.substr(std::string_view("手合割：").size()));
        int index = -1;
        // The first name that begins the value sets the index, and その他 maps to the even game, 0.
        for (const HandicapWord& h : kHandicapWords) {
            if (StartsWith(value, h.name)) {
                index = h.index;
                break;
            }
        }
        // An unknown handicap is reported, but reading goes on with the start position as it was.
        if (index < 0) {
            OutputError("未定義の手合割:" + std::string(value) + "\r\n");
            return true;
        }
        // A 手合割 line after the first move keeps the start position already in use.
        if (m_b.Ply() != 0) return true;
        auto board = std::make_unique<CBoard>();
        const bool ok =
            index == 11 ? BoardInit(*board, GetHandicapDiagram(11)) != 0 : SetHandicap(*board, index) != 0;
        if (!ok) {
            OutputError("初期盤面エラー\r\n");
            if (const char* d = GetHandicapDiagram(index)) OutputError(d);
            OutputError("\r\n");
            // The only header line that makes the read fail: a handicap whose start position
            // cannot be built.
            return false;
        }
        m_b.SetStart(*board, index);
        // Kept so FinishDiagram can tell whether a later diagram shows this same handicap.
        m_nNamedHandicap = index;
        return true;
    }
    (void)m_bKi2;
    // Unknown keys are logged and skipped, never a failure.
    Output("未定義キーワード [" + std::string(line) + "]\r\n");
    return true;
}

bool CKifHeaderReader::FinishDiagram() {
    if (m_Diagram.empty()) return true;
    // The collected text is taken out first, so a second call finds nothing and returns true.
    const std::string text = std::move(m_Diagram);
    m_Diagram.clear();
    // Diagrams read after a move are dropped without error.
    if (m_b.Ply() != 0) return true;
    auto board = std::make_unique<CBoard>();
    if (!BoardInit(*board, text)) {
        OutputError("初期盤面エラー\r\n");
        OutputError(text);
        OutputError("\r\n");
        return false;
    }
    // A diagram of the handicap the header names keeps its index.
    const bool named = m_nNamedHandicap > 0 && GetHandicapNumber(*board) == m_nNamedHandicap;
    m_b.SetStart(*board, named ? m_nNamedHandicap : CRecordBuilder::OtherPositionIndex(*board));
    return true;
}

// ---------------------------------------------------------------------------------------------

CResultLine ParseResultLine(std::string_view line, int w) {
    const std::string_view t = Trim(line);
    CResultLine r;
    auto winnerOf = [](int side) { return side == 0 ? kWinnerSente : kWinnerGote; };
    // Every test below matches the end of the trimmed line, so text after the result words defeats
    // the match.
    auto ends = [&](std::string_view suffix) { return EndsWith(t, suffix); };

    if (ends("の反則勝ち") || ends("の反則負け")) {
        const bool win = ends("の反則勝ち");
        // "の反則勝ち" and "の反則負け" are the same length, so one offset finds the side word for either.
        const int x = SideWordBefore(t, t.size() - std::string_view("の反則勝ち").size());
        r.m_bResult = true;
        if (x >= 0) {
            // The side named wins by its own 反則勝ち and loses by its 反則負け.
            const int winner = win ? x : x ^ 1;
            r.m_nWinner = winnerOf(winner);
            // 反則勝ち is the record of the side to move winning by the other's foul.
            r.m_nStatus = winner == w ? kStatusFoulWin : kStatusFoulLose;
        }
        return r;
    }
    if (ends("の勝ち") || ends("手勝ち")) {
        // For "先手勝ち" the tail is "勝ち" alone, so the two characters before it are the side word
        // "先手".
        const size_t tail =
            ends("の勝ち") ? std::string_view("の勝ち").size() : std::string_view("勝ち").size();
        const int x = SideWordBefore(t, t.size() - tail);
        r.m_bResult = true;
        if (x >= 0) {
            r.m_nWinner = winnerOf(x);
            // A winner who is not the side at the end gives 時間切れ or 投了 for the closing record.
            // When the winner is that side, only the winner is set.
            if (x != w) r.m_nStatus = Contains(t, "時間切れ") ? kStatusTimeUp : kStatusResign;
        }
        return r;
    }
    if (Contains(t, "時間切勝")) {
        r.m_bResult = true;
        const bool sente = Contains(t, "先手") || Contains(t, "下手");
        const bool gote = Contains(t, "後手") || Contains(t, "上手");
        // A winner is set only when exactly one side is named; the line is a result line either
        // way.
        if (sente != gote) r.m_nWinner = sente ? kWinnerSente : kWinnerGote;
        return r;
    }
    struct Tail {
        std::string_view suffix;
        int status;
        int winner;  // -1 unchanged, -2 the side at the end, -3 the other side, else RecordWinner
    };
    static constexpr Tail kTails[] = {
        {"入玉宣言勝ち", kStatusNyuugyoku, -2},
        {"で千日手", kStatusSennichite, kWinnerNone},
        {"で持将棋", kStatusJishogi, kWinnerNone},
        {"で引き分け", kStatusDraw, kWinnerNone},
        {"で中断", kStatusSuspend, -1},
        {"で封じ手", kStatusSuspend, -1},
        {"手詰み", kStatusTsumi, -3},
        {"手詰", kStatusTsumi, -3},
        {"で詰み", kStatusTsumi, -3},
        {"で詰", kStatusTsumi, -3},
    };
    for (const Tail& tail : kTails) {
        if (!ends(tail.suffix)) continue;
        r.m_bResult = true;
        r.m_nStatus = tail.status;
        // -2 makes the side at the end the winner and -3 its opponent: "で詰み" at the end of 後手's
        // turn gives a 先手 win.
        r.m_nWinner = tail.winner == -2 ? winnerOf(w) : tail.winner == -3 ? winnerOf(w ^ 1) : tail.winner;
        return r;
    }
    // "まで64手で不詰" and the like: a result line that says nothing we keep.
    if (StartsWith(t, "まで")) r.m_bResult = true;
    return r;
}

int SideAtEnd(CRecordBuilder& b) {
    // The closing record's owner takes priority; only without one does the working board's side to
    // move decide.
    if (const CSST* end = b.Rec().EndRecord()) return end->m_nSrcOwner;
    return b.Work().m_nSide;
}

void ApplyResultLine(CRecordBuilder& b, std::string_view line, bool append) {
    const int w = SideAtEnd(b);
    const CResultLine r = ParseResultLine(line, w);
    CGameRecord& rec = b.Rec();
    // The winner is applied even when the builder has stopped or no status follows.
    if (r.m_nWinner >= 0) rec.m_nWinner = r.m_nWinner;
    if (r.m_nStatus == 0 || b.Stopped()) return;
    // With a closing record already there, nothing is appended; only a 持将棋 is refined.
    if (rec.EndRecord() != nullptr) {
        // 入玉勝ち and 引き分け are both written as 持将棋 on the move line; the result line tells them
        // apart.
        CSST& end = rec.m_Moves[rec.m_Moves.Size() - 1];
        if (end.m_nStatus == kStatusJishogi &&
            (r.m_nStatus == kStatusNyuugyoku || r.m_nStatus == kStatusDraw)) {
            end.m_nStatus = static_cast<uint8_t>(r.m_nStatus);
        }
        return;
    }
    // The appended record belongs to the side at the end, with time 0; a full or closed list takes
    // nothing.
    if (append && !b.MovesClosed()) b.Add(CSST::Special(w, static_cast<SSTStatus>(r.m_nStatus)), 0);
}

// ---------------------------------------------------------------------------------------------

std::string ResultLineText(const CGameRecord& rec, bool ki2) {
    const CSST* end = rec.EndRecord();
    if (end == nullptr) return {};
    // n counts the records before the closing one: 77 records ending in 投了 write "まで76手".
    const int n = rec.m_Moves.Size() - 1;
    // The closing record belongs to the side to move when the game ended, so a 後手 owner means 先手
    // won.
    const bool goteLast = end->m_nSrcOwner == 1;
    const char* win = goteLast ? "先手の勝ち" : "後手の勝ち";
    switch (end->m_nStatus) {
        case kStatusResign:
            return Format("まで%d手で%s", n, win);
        case kStatusTsumi:
            // KI2 writes no result line for 詰み.
            return ki2 ? std::string() : Format("まで%d手で%s", n, win);
        case kStatusSuspend:
        case kStatusSealed:
            return Format("まで%d手で中断", n);
        case kStatusJishogi:
            return Format("まで%d手で持将棋", n);
        case kStatusTimeUp:
            return Format("まで%d手で時間切れにより%s", n, win);
        case kStatusFoulWin:
            // 反則勝ち belongs to the owner of the closing record, 反則負け below to its opponent, as
            // ParseResultLine reads them back.
            return Format("まで%d手で%s", n, goteLast ? "後手の反則勝ち" : "先手の反則勝ち");
        case kStatusNyuugyoku:
            return Format("まで%d手で入玉宣言勝ち", n);
        case kStatusDraw:
            return Format("まで%d手で引き分け", n);
        case kStatusFoulLose:
            return Format("まで%d手で%s", n, goteLast ? "先手の反則勝ち" : "後手の反則勝ち");
        default:
            return {};
    }
}

std::string KifHeaderText(const CGameRecord& rec, bool ki2) {
    std::string text;
    text += "棋戦：" + OneLine(rec.m_Event) + "\r\n";
    text += "開始日時：" + OneLine(rec.m_StartDate) + "\r\n";
    text += "終了日時：" + OneLine(rec.m_EndDate) + "\r\n";
    text += std::string("手合割：") + HandicapNameOfIndex(rec.m_nStartIdx) + "\r\n";
    // Diagram starts (-1, -2) write the board itself, and 九枚落ち writes its fixed diagram; the other
    // handicaps are named by the 手合割 line alone.
    if (rec.m_nStartIdx < 0) {
        text += GetBoardDiagram(rec.m_StartBoard, false);
    } else if (rec.m_nStartIdx == 11) {
        text += GetHandicapDiagram(11);
    }
    (void)ki2;
    // Handicap games and -2 starts name the players 下手/上手; the even game and -1 use 先手/後手.
    const bool handicapNames = rec.m_nStartIdx > 0 || rec.m_nStartIdx == kStartOtherFewer;
    text += (handicapNames ? "下手：" : "先手：") + OneLine(rec.m_SenteName) + "\r\n";
    text += (handicapNames ? "上手：" : "後手：") + OneLine(rec.m_GoteName) + "\r\n";
    return text;
}

}  // namespace marovan::records
