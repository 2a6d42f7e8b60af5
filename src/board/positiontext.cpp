/*
 * Turns a CBoard into text and back: a Japanese diagram made of hand lines and a 9×9 frame, CSA
 * rows, SFEN, and debug dumps of the attack tables, and it reads diagram and CSA text back into a
 * board. Both readers parse line by line into a scratch board. Pieces go in through CPieceSink,
 * board cells first and both hands only after every line has been seen. The scratch is copied to
 * the caller only after SetupChecked accepts it, so a failed read leaves the target untouched.
 * BoardSimilarity and GetHandicapNumber compare positions, the latter against keys read once from
 * the stored handicap diagrams.
 */
#include "board/positiontext.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "board/handicap.h"
#include "board/sfen.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace marovan {

// Letters 0–7 are the plain pieces and 8–15 the second row, with 王 at 8; both the writer and the
// diagram reader's Words() table use this order.
const char* const kKomaLetter[16] = {"玉", "飛", "角", "金", "銀", "桂", "香", "歩",
                                     "王", "龍", "馬", "金", "全", "圭", "杏", "と"};
const char* const kRankKanji[9] = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};
// CSA names in the same index order; "OU" and "KI" appear twice, so a name search stops at the
// first copy, 0 or 3.
const char* const kCSAKomaName[16] = {"OU", "HI", "KA", "KI", "GI", "KE", "KY", "FU",
                                      "OU", "RY", "UM", "KI", "NG", "NK", "NY", "TO"};

namespace {

// Each column label takes one cell, so it lines up with the cells the frame writes.
constexpr const char* kColumnHeader = "  ９ ８ ７ ６ ５ ４ ３ ２ １\r\n";
constexpr const char* kFrame = "+---------------------------+\r\n";

// Letter of a piece with the king always 玉.
const char* DiagramLetter(int nari, int kind) {
    // The king is tested first, so either side's king prints 玉 whatever MoveClass gives.
    return kind == kKing ? "玉" : kKomaLetter[MoveClass(nari, kind)];
}

// Hand counts as kanji: 7 gives "七", 10 gives "十", 18 gives "十八"; 0 gives an empty string, which
// is never printed because HandLine writes counts of 2 and up only.
std::string KanjiCount(int n) {
    static const char* const kDigit[10] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (n < 0 || n >= 20) return std::to_string(n);  // only a broken board holds so many
    if (n < 10) return kDigit[n];
    return std::string("十") + kDigit[n - 10];
}

// Only a full set of kMaxPieces pieces gets the 先手/後手 labels; any other count uses the handicap
// labels 下手/上手. Each held kind is followed by a full-width space, which ReadDiagramHand needs to
// see after a single piece.
std::string HandLine(const CBoard& b, int side, bool even) {
    std::string line =
        side == 1 ? (even ? "後手の持駒：" : "上手の持駒：") : (even ? "先手の持駒：" : "下手の持駒：");
    for (int kind = 0; kind < kKindNum; ++kind) {
        const int n = b.m_nMochigomaNum[side][kind];
        if (n == 0) continue;
        line += DiagramLetter(0, kind);
        if (n >= 2) line += KanjiCount(n);
        line += "　";
    }
    return line + "\r\n";
}

// The callback gets squares from the top rank down and, within a rank, from file 9 to file 1,
// matching the column header; it must return one cell's text.
template <typename Cell>
std::string SquareFrame(Cell cell) {
    std::string text = kColumnHeader;
    text += kFrame;
    for (int y = 1; y <= 9; ++y) {
        text += "|";
        for (int x = 9; x >= 1; --x) text += cell(SquareIndex(x, y));
        text += "|";
        text += kRankKanji[y - 1];
        text += "\r\n";
    }
    text += kFrame;
    return text;
}

}  // namespace

// Shows owner, piece and place; a class index above 15 has no letter and prints ＊, and a piece in
// hand prints "(持)" in place of its coordinates.
std::string GetKomaText(const CKoma& koma) {
    const int index = MoveClass(koma.m_bNari, koma.m_nKind);
    std::string text = koma.m_nOwner == 1 ? "v" : " ";
    text += index > 15 ? "＊" : DiagramLetter(koma.m_bNari, koma.m_nKind);
    if (!koma.OnBoard()) return text + "(持)";
    return text + Format("(%d,%d)", SquareX(koma.m_nPos), SquareY(koma.m_nPos));
}

std::string GetCodeText(uint8_t code) {
    std::string text = CodeOwner(code) ? "v" : " ";
    // Side 1's king is 王 here, so that two kings in a dump can be told apart.
    const int index = CodeOwner(code) && CodeKind(code) == kKing ? 8 : code & 15;
    return text + kKomaLetter[index];
}

// The cell text ("v" or a space, then a letter) matches the three-byte CP932 cells that BoardInit
// reads back.
std::string GetBoardDiagram(const CBoard& b, bool withTesuu) {
    const bool even = b.m_nKomaNum == kMaxPieces;
    std::string text = HandLine(b, 1, even);
    text += SquareFrame([&](int sq) -> std::string {
        const uint8_t code = b.m_BoardInfo[sq];
        if (b.m_Board[sq] == kEmpty) return " ・";
        return std::string(CodeOwner(code) ? "v" : " ") + DiagramLetter(CodeNari(code), CodeKind(code));
    });
    text += HandLine(b, 0, even);
    if (withTesuu && b.m_nTesuu != 0) text += Format("手数＝%d まで\r\n", b.m_nTesuu);
    if (even) {
        // An even game names only 後手番; 先手 to move prints no turn line.
        if (b.m_nSide == 1) text += "\r\n後手番\r\n";
    } else {
        text += b.m_nSide == 1 ? "\r\n上手番\r\n" : "\r\n下手番\r\n";
    }
    return text;
}

// Values are in hex, two places a cell, so each cell stays three characters wide.
std::string DumpKomaKiki(const CBoard& b, int id) {
    return SquareFrame([&](int sq) -> std::string {
        const int v = b.m_pKomaKiki[id][sq];
        return v == 0 ? " ・" : Format(" %2x", v);
    });
}

// `tobi` picks the m_pTobiKiki table in place of m_pKiki; values are decimal.
std::string DumpKiki(const CBoard& b, int side, bool tobi) {
    return SquareFrame([&](int sq) -> std::string {
        const int v = tobi ? b.m_pTobiKiki[side][sq] : b.m_pKiki[side][sq];
        return v == 0 ? " ・" : Format(" %2d", v);
    });
}

// One line per attacked square, as "x,y: " followed by the letters of its attackers.
std::string DumpKikiList(const CBoard& b, int side) {
    std::string text;
    for (int y = 1; y <= 9; ++y) {
        for (int x = 9; x >= 1; --x) {
            const int sq = SquareIndex(x, y);
            const int n = b.m_pKiki[side][sq];
            if (n == 0) continue;
            text += Format("%d,%d: ", x, y);
            // Stops at kKikiListSize even when the count is higher, so no index past the list's
            // size is read.
            for (int i = 0; i < n && i < CBoard::kKikiListSize; ++i) {
                const CKoma& k = b.m_Koma[b.m_pKikiKomaList[side][sq][i]];
                text += DiagramLetter(k.m_bNari, k.m_nKind);
            }
            text += "\r\n";
        }
    }
    return text;
}

std::string DumpAllKiki(const CBoard& b) {
    std::string text;
    for (int s = 0; s < 2; ++s) {
        text += Format("m_pKiki[%d]\r\n", s) + DumpKiki(b, s, false);
        text += Format("m_pTobiKiki[%d]\r\n", s) + DumpKiki(b, s, true);
        text += Format("m_pKikiKomaList[%d]\r\n", s) + DumpKikiList(b, s);
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Readers

namespace {

// Longest line the diagram reader accepts (bytes in CP932); the CSA reader refuses 1000 and more.
constexpr size_t kMaxDiagramLine = 1023;
constexpr size_t kMaxCSALine = 999;

// The diagram's words in CP932: cells are counted in its bytes, three a cell.
struct DiagramWords {
    std::string goteHand, senteHand, uwateHand, shitateHand;
    std::string goteBan, senteBan, uwateBan, shitateBan, tesuu;
    std::string dot, space, nashi, juu;
    std::string letter[16];
    std::string numeral[10];  // 1..9
};

// The table is built on first call and then reused; its strings are CP932, because BoardInit
// converts each line before matching.
const DiagramWords& Words() {
    static const DiagramWords w = [] {
        DiagramWords d;
        d.goteHand = Utf8ToCp932("後手の持駒：");
        d.senteHand = Utf8ToCp932("先手の持駒：");
        d.uwateHand = Utf8ToCp932("上手の持駒：");
        d.shitateHand = Utf8ToCp932("下手の持駒：");
        d.goteBan = Utf8ToCp932("後手番");
        d.senteBan = Utf8ToCp932("先手番");
        d.uwateBan = Utf8ToCp932("上手番");
        d.shitateBan = Utf8ToCp932("下手番");
        d.tesuu = Utf8ToCp932("手数＝");
        d.dot = Utf8ToCp932("・");
        d.space = Utf8ToCp932("　");
        d.nashi = Utf8ToCp932("なし");
        d.juu = Utf8ToCp932("十");
        for (int i = 0; i < 16; ++i) d.letter[i] = Utf8ToCp932(kKomaLetter[i]);
        for (int i = 1; i <= 9; ++i) d.numeral[i] = Utf8ToCp932(kRankKanji[i - 1]);
        return d;
    }();
    return w;
}

// The pos <= size check comes first, so substr never gets a position past the end; a word starting
// past the end is just no match.
bool At(std::string_view s, size_t pos, std::string_view word) {
    return pos <= s.size() && s.substr(pos).starts_with(word);
}

// Calls fn(line) for every non-empty line; lines end at "\n", "\r" or the end of the text.
template <typename Fn>
bool ForEachLine(std::string_view text, Fn fn) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // The break character is skipped, so "\r\n" leaves an empty segment that is dropped below.
        // fn returning false stops the walk.
        start = end + 1;
        // Blanks at the end of a line are an editor's leftovers, never part of the position.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (!line.empty() && !fn(line)) return false;
    }
    return true;
}

// Decimal digits at the start of s, as a move number; false when there are none.
bool ReadTesuu(std::string_view s, int& value) {
    // Digits past the first non-digit are ignored: "123 まで" gives 123.
    size_t i = 0;
    long long n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Digits keep being consumed once the cap is reached, but they no longer grow n; the
        // result is clamped to 100000000.
        if (n < 100000000) n = n * 10 + (s[i] - '0');
        ++i;
    }
    if (i == 0) return false;
    value = static_cast<int>(std::min<long long>(n, 100000000));
    return true;
}

// Fills a scratch board's piece list; refuses a 41st piece.
class CPieceSink {
public:
    // Appends in call order, so piece ids follow the order the reader meets pieces.
    explicit CPieceSink(CBoard& b) : m_b(b) {}
    bool Add(int owner, int kind, int nari, int pos) {
        if (m_b.m_nKomaNum >= kMaxPieces) return false;
        m_b.m_Koma[m_b.m_nKomaNum++] = CKoma{static_cast<uint8_t>(kind), static_cast<uint8_t>(owner),
                                             static_cast<uint8_t>(pos), static_cast<uint8_t>(nari)};
        return true;
    }

private:
    CBoard& m_b;
};

// A fresh board with no pieces, side 0 to move and move number 0; each reader fills in what its
// text gives.
std::unique_ptr<CBoard> NewScratch() {
    auto b = std::make_unique<CBoard>();
    b->m_nTesuu = 0;
    b->m_nSide = 0;
    b->m_nKomaNum = 0;
    b->m_bHirateStart = 0;
    return b;
}

// Reports the message and returns 0, so a reader can fail in one statement.
int Fail(const char* message) {
    OutputError(message);
    return 0;
}

// Checks the scratch position and hands it over.
int Commit(CBoard& target, CBoard& scratch) {
    // The target is written only after the check passes; on failure it keeps its old position.
    if (!scratch.SetupChecked(SetupRule::AllowComposed)) return 0;
    target = scratch;
    return 1;
}

// One diagram hand: "歩十八　金　なし" and the like, in CP932.
int ReadDiagramHand(CPieceSink& sink, std::string_view h, int side) {
    // Letters are searched among the first kKindNum entries only, the plain pieces a hand can
    // hold.
    const DiagramWords& w = Words();
    size_t i = 0;
    while (i < h.size()) {
        if (At(h, i, w.space)) {
            i += w.space.size();
            continue;
        }
        int kind = -1;
        for (int k = 0; k < kKindNum && kind < 0; ++k) {
            if (At(h, i, w.letter[k])) kind = k;
        }
        if (kind < 0) {
            if (At(h, i, w.nashi)) break;
            return Fail(side == 0 ? "先手の持駒で駒が未定義\r\n" : "後手の持駒で駒が未定義\r\n");
        }
        i += w.letter[kind].size();
        int count = 0;
        // A letter followed by a full-width space stands for one piece. Otherwise a numeral must
        // follow, so a letter with neither ends the read with an error.
        if (At(h, i, w.space)) {
            count = 1;
        } else {
            // "十" adds 10 and an optional digit follows: "歩十八" gives 18 pawns, "歩十" gives 10.
            if (At(h, i, w.juu)) {
                count = 10;
                i += w.juu.size();
            }
            for (int d = 1; d <= 9; ++d) {
                if (At(h, i, w.numeral[d])) {
                    count += d;
                    i += w.numeral[d].size();
                    break;
                }
            }
            if (count == 0)
                return Fail(side == 0 ? "先手の持駒で駒数が未定義\r\n" : "後手の持駒で駒数が未定義\r\n");
        }
        // Each counted piece goes in one by one, so a count that pushes the total past kMaxPieces
        // fails here.
        for (int n = 0; n < count; ++n) {
            if (!sink.Add(side, kind, 0, kInHand)) return Fail("[ERROR] 駒の数が40を超えています\r\n");
        }
    }
    return 1;
}

}  // namespace

// Hand lines may come anywhere; the text must hold both hands and exactly nine rows starting with
// "|". The board's cells go in while the lines are read, and the hands after the walk.
int BoardInit(CBoard& board, std::string_view text) {
    const DiagramWords& w = Words();
    auto scratch = NewScratch();
    CBoard& b = *scratch;
    CPieceSink sink(b);
    // Hands are kept as text and read after the walk, so board pieces always get the lower ids.
    std::optional<std::string> hand[2];
    int rows = 0;
    const char* error = nullptr;

    ForEachLine(text, [&](std::string_view utf8) {
        // UTF-8 is never shorter than the CP932 width, so only long lines need measuring.
        if (utf8.size() > kMaxDiagramLine && static_cast<size_t>(cp932Width(utf8)) > kMaxDiagramLine) {
            error = "長すぎる行が存在する\r\n";
            return false;
        }
        const std::string line = Utf8ToCp932(utf8);
        if (At(line, 0, w.goteHand)) {
            hand[1] = line.substr(w.goteHand.size());
        } else if (At(line, 0, w.uwateHand)) {
            hand[1] = line.substr(w.uwateHand.size());
            // Either handicap hand label makes side 1 the default mover; a turn line later in the
            // text overrides it.
            b.m_nSide = 1;
        } else if (At(line, 0, w.senteHand)) {
            hand[0] = line.substr(w.senteHand.size());
        } else if (At(line, 0, w.shitateHand)) {
            hand[0] = line.substr(w.shitateHand.size());
            b.m_nSide = 1;
        } else if (line[0] == '|') {
            const int row = rows++;
            if (row >= 9) return true;  // refused below: a diagram has nine rows
            for (int cell = 0; cell < 9; ++cell) {
                // A cell is three bytes: an owner mark ('v' for side 1) at pos, then a two-byte
                // letter. Cell 8 starts at 25, so a row shorter than 28 bytes leaves its last
                // cells empty.
                const size_t pos = 1 + 3 * static_cast<size_t>(cell);
                if (pos + 3 > line.size()) break;
                if (At(line, pos + 1, w.dot)) continue;
                int index = -1;
                // 金 is listed at 3 and 11, so a match always stops at 3; 玉 reads as index 0 and 王
                // as 8.
                for (int i = 0; i < 16 && index < 0; ++i) {
                    if (At(line, pos + 1, w.letter[i])) index = i;
                }
                if (index < 0) {
                    error = "盤面で駒が未定義\r\n";
                    return false;
                }
                const int owner = line[pos] == 'v' ? 1 : 0;
                // index & 7 gives the kind and index > 8 the promotion, so 王 at 8 is an unpromoted
                // king. The square counts from 38, 17 a row and one a cell, starting at file 9:
                // row 2, cell 4 gives 38 + 34 + 4 = 76.
                if (!sink.Add(owner, index & 7, index > 8 ? 1 : 0, 38 + 17 * row + cell)) {
                    error = "[ERROR] 駒の数が40を超えています\r\n";
                    return false;
                }
            }
        } else if (At(line, 0, w.goteBan) || At(line, 0, w.uwateBan)) {
            b.m_nSide = 1;
        } else if (At(line, 0, w.senteBan) || At(line, 0, w.shitateBan)) {
            b.m_nSide = 0;
        } else if (At(line, 0, w.tesuu)) {
            // A move-number line without digits leaves the number at 0.
            ReadTesuu(std::string_view(line).substr(w.tesuu.size()), b.m_nTesuu);
        }
        return true;
    });
    // A line error found during the walk wins over the checks for missing hands and row count.
    if (error != nullptr) return Fail(error);
    if (!hand[0] || !hand[1] || rows != 9)
        return Fail("Board::Init()　盤面取り込み時のエラーチェックでエラー\r\n");
    if (!ReadDiagramHand(sink, *hand[0], 0) || !ReadDiagramHand(sink, *hand[1], 1)) return 0;
    return Commit(board, b);
}

// Board cells are " * " or a sign (+ for side 0, - for side 1) and a two-letter name, so every
// cell is three characters wide.
void AppendCSARows(std::string& text, const CBoard& b, const char* lineEnd) {
    for (int y = 1; y <= 9; ++y) {
        text += Format("P%d", y);
        for (int x = 9; x >= 1; --x) {
            const int sq = SquareIndex(x, y);
            if (b.m_Board[sq] == kEmpty) {
                text += " * ";
                continue;
            }
            const uint8_t code = b.m_BoardInfo[sq];
            text += CodeOwner(code) ? "-" : "+";
            text += kCSAKomaName[code & 15];
        }
        text += lineEnd;
    }
}

std::string GetCSABoard(const CBoard& b, bool withTesuu) {
    std::string text;
    AppendCSARows(text, b, "\n");
    for (int side = 0; side < 2; ++side) {
        text += side == 0 ? "P+" : "P-";
        // Each piece in hand is written on its own as "00" plus its name, so two pawns give
        // "00FU00FU"; the plain kind is used even when the piece is flagged promoted.
        for (int id = 0; id < b.m_nKomaNum; ++id) {
            const CKoma& k = b.m_Koma[id];
            if (k.OnBoard() || k.m_nOwner != side) continue;
            text += "00";
            text += kCSAKomaName[k.m_nKind];
        }
        text += "\n";
    }
    text += b.m_nSide == 0 ? "+\n" : "-\n";
    if (withTesuu && b.m_nTesuu != 0) text += Format("N%d\n", b.m_nTesuu);
    return text;
}

namespace {

// Returns the first matching index, so "OU" always reads as 0 and "KI" as 3.
int CSAName(std::string_view s, size_t pos) {
    for (int i = 0; i < 16; ++i) {
        if (At(s, pos, kCSAKomaName[i])) return i;
    }
    return -1;
}

int ReadCSAHand(CBoard& b, CPieceSink& sink, std::string_view h, int side) {
    // The hand is read in two-character steps: "00" is skipped and the next pair is the name, as
    // in "00FU00KI".
    for (size_t i = 0; i < h.size(); i += 2) {
        if (At(h, i, "00")) continue;
        // "AL" hands the rest to FillHand and ends this hand.
        if (At(h, i, "AL")) {
            b.FillHand(side);
            break;
        }
        const int index = CSAName(h, i);
        // A promoted name (index 8 and up) cannot be held in hand and is refused.
        if (index < 0 || index >= 8) return Fail("持ち駒が未定義\r\n");
        if (!sink.Add(side, index, 0, kInHand)) return Fail("駒数が40を超えた\r\n");
    }
    return 1;
}

}  // namespace

// Unlike the diagram reader, missing hand lines or rows are allowed: an absent hand reads as
// empty, and an absent row leaves its squares empty. A later line of the same kind replaces an
// earlier hand.
int ReadCSABoard(CBoard& board, std::string_view text) {
    auto scratch = NewScratch();
    CBoard& b = *scratch;
    CPieceSink sink(b);
    std::string_view hand[2];
    const char* error = nullptr;

    ForEachLine(text, [&](std::string_view line) {
        if (line.size() > kMaxCSALine) {
            error = "長すぎる行が存在する\r\n";
            return false;
        }
        if (line.starts_with("P-")) {
            hand[1] = line.substr(2);
        } else if (line.starts_with("P+")) {
            hand[0] = line.substr(2);
        } else if (line[0] == 'N') {
            ReadTesuu(line.substr(1), b.m_nTesuu);
        } else if (line.size() >= 2 && line[0] == 'P' && line[1] >= '1' && line[1] <= '9') {
            const int row = line[1] - '1';
            for (int cell = 0; cell < 9; ++cell) {
                const size_t pos = 2 + 3 * static_cast<size_t>(cell);
                // A short line or a " " or "*" leaves a square empty; the name follows the sign at
                // pos + 1.
                if (pos >= line.size() || line[pos] == ' ' || line[pos] == '*') continue;
                if (line[pos] != '+' && line[pos] != '-') {
                    error = "不明な文字\r\n";
                    return false;
                }
                const int index = CSAName(line, pos + 1);
                if (index < 0) {
                    error = "盤面の駒が未定義\r\n";
                    return false;
                }
                // The same square numbering as BoardInit: 38, then 17 a row and one a cell.
                if (!sink.Add(line[pos] == '-' ? 1 : 0, index & 7, index >= 8 ? 1 : 0,
                              38 + 17 * row + cell)) {
                    error = "駒数が40を超えた\r\n";
                    return false;
                }
            }
        } else if (line == "+" || line == "-") {
            // Only a line of its own: a move line such as "+7776FU" says nothing about the position.
            b.m_nSide = line[0] == '+' ? 0 : 1;
        }
        return true;
    });
    if (error != nullptr) return Fail(error);
    // Side 0's hand goes in before side 1's, after all board pieces.
    if (!ReadCSAHand(b, sink, hand[0], 0) || !ReadCSAHand(b, sink, hand[1], 1)) return 0;
    return Commit(board, b);
}

// ---------------------------------------------------------------------------------------------

std::string GetSFEN(const CBoard& b) {
    // The move number is appended only when it is not 0.
    std::string text = GetSFENFields(b, true);
    if (b.m_nTesuu != 0) text += Format(" %d", b.m_nTesuu);
    return text;
}

// Returns 0 unless both hands match exactly. It then starts at 100 and checks each of a's board
// pieces for the same code on the same square in b.
int BoardSimilarity(const CBoard& a, const CBoard& b, int side) {
    for (int s = 0; s < 2; ++s) {
        for (int kind = 0; kind < kKindNum; ++kind) {
            if (a.m_nMochigomaNum[s][kind] != b.m_nMochigomaNum[s][kind]) return 0;
        }
    }
    // Charge for a missing piece of the other side, by kind.
    static constexpr int kCharge[kKindNum] = {10, 10, 10, 8, 7, 5, 4, 3};
    int score = 100;
    // Only a's pieces are checked, so pieces that only b has cost nothing.
    for (int id = 0; id < a.m_nKomaNum; ++id) {
        const CKoma& k = a.m_Koma[id];
        if (!k.OnBoard()) continue;
        // A piece counts as kept only if b has a piece on that square with the same code.
        if (b.m_Board[k.m_nPos] != kEmpty && b.m_BoardInfo[k.m_nPos] == k.Code()) continue;
        // Any missing piece of `side` makes the boards dissimilar outright.
        if (k.m_nOwner == side) return 0;
        score -= kCharge[k.m_nKind];
    }
    // For example, missing an opponent rook (10) and pawn (3) gives 100 - 10 - 3 = 87; many losses
    // clamp to 0.
    return std::max(score, 0);
}

namespace {

// What identifies a handicap's start position.
struct HandicapKey {
    int side = -1;
    uint64_t hash = 0;
    MochigomaPack pack = 0;
    int hand1[kKindNum] = {};
};

}  // namespace

int GetHandicapNumber(const CBoard& board) {
    // A board matching this fixed key returns 0 at once, without building the table.
    if (board.m_nSide == 0 && board.m_nHash == 0xEC732C7D17A3E5F5ull && board.m_nMochigomaPack == 0) return 0;
    // The stored diagrams never change: read them once.
    static const std::unique_ptr<HandicapKey[]> keys = [] {
        auto k = std::make_unique<HandicapKey[]>(kHandicapNum);
        auto scratch = std::make_unique<CBoard>();
        for (int h = 1; h < kHandicapNum; ++h) {
            // One scratch board serves every read. BoardInit writes it only on success, so stale
            // contents after a failed read are never stored.
            if (!BoardInit(*scratch, GetHandicapDiagram(h))) continue;
            k[h].side = scratch->m_nSide;
            k[h].hash = scratch->m_nHash;
            k[h].pack = scratch->m_nMochigomaPack;
            for (int kind = 0; kind < kKindNum; ++kind) k[h].hand1[kind] = scratch->m_nMochigomaNum[1][kind];
        }
        return k;
    }();
    // An entry must match side, hash, hand pack and side 1's count of each kind; the first match
    // wins, and no match gives -1.
    for (int h = 1; h < kHandicapNum; ++h) {
        const HandicapKey& k = keys[h];
        if (k.side != board.m_nSide || k.hash != board.m_nHash || k.pack != board.m_nMochigomaPack) continue;
        bool same = true;
        for (int kind = 0; kind < kKindNum; ++kind)
            same = same && k.hand1[kind] == board.m_nMochigomaNum[1][kind];
        if (same) return h;
    }
    return -1;
}

}  // namespace marovan
