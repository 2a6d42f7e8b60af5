/*
 * Reads KIF or KI2 text into a CBook. ReadIntoBook walks the lines, hands header lines to
 * CKifHeaderReader, and on the first other line fixes the start position through CTreeLine::Begin.
 * CTreeLine keeps the moves of the current line and the book node reached after each, so a "変化：N手"
 * line cuts both back and replays the kept moves from the start board. Each format supplies two
 * lambdas: one that recognises a result line and sets out.m_nWinner, and one that parses moves and
 * registers them with tl.Add.
 */
#include "records/booktree.h"

#include <memory>
#include <vector>

#include "board/positiontext.h"
#include "platform/output.h"
#include "records/ki2.h"
#include "records/kif.h"
#include "records/recordcommon.h"
#include "records/recordline.h"

namespace marovan {

using namespace records;

namespace {

// Cap on the working line: once m_Moves holds this many, Add reports a registration failure and
// the read stops.
constexpr int kMaxWorkingMoves = 3000;

// The working line of the record and the tree nodes along it.
class CTreeLine {
public:
    explicit CTreeLine(CBook& tree) : m_Tree(tree) {}

    // Takes the start position from the headers read so far (once, before the first move).
    void Begin(const CGameRecord& rec, CBookTreeRead& out) {
        if (m_bBegun) return;
        m_bBegun = true;
        m_pStart = std::make_unique<CBoard>(rec.m_StartBoard);
        m_pWork = std::make_unique<CBoard>(rec.m_StartBoard);
        out.m_nStartIdx = rec.m_nStartIdx;
        // A diagram of a handicap start counts as that handicap (九枚落ち is only ever a diagram).
        if (out.m_nStartIdx < 0 && GetHandicapNumber(*m_pStart) >= 0)
            out.m_nStartIdx = GetHandicapNumber(*m_pStart);
        // Moves are registered only when the record's start index equals the book's Number();
        // otherwise ReadIntoBook stops at the first move line.
        m_bRegister = out.m_nStartIdx == m_Tree.Number();
        m_Path.assign(1, m_Tree.Root());
    }
    bool Registering() const { return m_bRegister; }
    CBoard& Work() { return *m_pWork; }
    const CSST* Previous() const { return m_Moves.empty() ? nullptr : &m_Moves.back(); }

    // "変化：N手": back to the position before move N. False when N lies beyond the moves read.
    bool Variation(int n) {
        // n is 1-based: for n = 5 the first four moves are kept and the path keeps five nodes (the
        // root plus four). n = 0 (no digits) keeps every move, so the board is only replayed.
        const size_t keep = n > 0 ? static_cast<size_t>(n - 1) : m_Moves.size();
        // The line cannot grow this way: with 3 moves read, n = 5 gives keep 4 and is refused,
        // while n = 4 keeps all three.
        if (keep > m_Moves.size()) return false;
        m_Moves.resize(keep);
        m_Path.resize(keep + 1);
        *m_pWork = *m_pStart;
        for (const CSST& m : m_Moves) m_pWork->Move(m);
        m_pWork->CommitMoves();
        return true;
    }

    // Registers the move at the working position (class in m_nScore) and makes it.
    bool Add(const CSST& move) {
        // Either a full working line or a null result from AddMove ends the read with an error.
        CBookMove* added =
            m_Moves.size() < kMaxWorkingMoves ? m_Tree.AddMove(*m_Path.back(), move, kBookNoResult) : nullptr;
        if (added == nullptr) {
            OutputError("    ... 定跡の登録に失敗しました。\r\n");
            return false;
        }
        // The child of the new book move becomes the node for the next move, keeping m_Path one
        // longer than m_Moves.
        m_Path.push_back(&added->m_Child);
        m_Moves.push_back(move);
        m_pWork->Move(move);
        m_pWork->CommitMoves();
        return true;
    }

private:
    CBook& m_Tree;
    bool m_bBegun = false;
    bool m_bRegister = false;
    std::unique_ptr<CBoard> m_pStart;
    std::unique_ptr<CBoard> m_pWork;
    std::vector<CSST> m_Moves;
    std::vector<CBookNode*> m_Path;  // m_Path[i]: the node after i moves
};

// The N of "変化：N手" (0 when no digits follow).
int VariationNumber(std::string_view line) {
    size_t pos = std::string_view("変化：").size();
    int n = 0;
    // Stops at the first non-digit, so "変化：12手" gives 12; the n < 100000 guard bounds the value so
    // a long digit run cannot overflow int.
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9' && n < 100000)
        n = n * 10 + (line[pos++] - '0');
    return n;
}

// 1 or 2 for a line that names the winner, else 0.
int WinnerNamed(std::string_view line) {
    // 先手 and 下手 are tested first, so text naming both sides counts as side 1.
    if (Contains(line, "先手") || Contains(line, "下手")) return 1;
    if (Contains(line, "後手") || Contains(line, "上手")) return 2;
    return 0;
}

void FailedMove(const char* format, std::string_view line, const CBoard& work) {
    OutputError("\r\n");
    OutputError(std::string(format) + std::string(line) + "\r\n");
    Output("\r\n" + GetBoardDiagram(work, true));
}

// What both readers share: headers, variations; `moveLine` reads every other line.
template <class MoveLine, class ResultLine>
bool ReadIntoBook(std::string_view text, CBook& tree, CBookTreeRead& out, bool ki2, MoveLine&& moveLine,
                  ResultLine&& resultLine) {
    // The result is reset and the book emptied before reading; a failed Clear ends the read at
    // once.
    out = CBookTreeRead{};
    if (!tree.Clear()) return false;
    CRecordBuilder b;
    CKifHeaderReader header(b, ki2);
    CRecordLineReader reader(text);
    CTreeLine tl(tree);
    std::string_view line;
    // begin is called before a variation, before each move line and once more at the end;
    // FinishDiagram runs each time, but tl.Begin only acts on the first call.
    auto begin = [&] {
        if (!header.FinishDiagram()) return false;
        tl.Begin(b.Rec(), out);
        return true;
    };
    while (reader.ReadLine(line)) {
        if (StartsWith(line, "変化：")) {
            if (!begin()) return false;
            if (!tl.Variation(VariationNumber(line))) {
                OutputError("変化の手数が読み込んだ手数を超えています：" + std::string(line) + "\r\n");
                return false;
            }
            continue;
        }
        // Column headings, display settings, '*' comment lines and, in KI2, '#' lines carry no
        // moves.
        if (StartsWith(line, "手数--") || StartsWith(line, "&読み込み時表示") || line[0] == '*' ||
            (ki2 && line[0] == '#')) {
            continue;
        }
        if (CKifHeaderReader::IsHeaderLine(line)) {
            if (!header.Handle(line)) return false;
            continue;
        }
        if (!begin()) return false;
        // The moves of a record from another start are not this tree's.
        if (!tl.Registering()) break;
        if (resultLine(line, tl)) continue;
        if (!moveLine(line, reader, tl)) return false;
    }
    // An overlong input, as reported by the reader, fails the read.
    if (reader.TooLong()) return false;
    // Also fixes the start for a record made of headers only.
    return begin();
}

}  // namespace

bool ReadKifIntoBook(std::string_view text, CBook& tree, CBookTreeRead& out) {
    auto result = [&](std::string_view line, CTreeLine& tl) {
        line = TrimRight(line);
        if (EndsWith(line, "手の勝ち")) {
            // WinnerNamed sees only the last 15 bytes, five Japanese characters in UTF-8: in
            // "まで64手で先手の勝ち" that is "先手の勝ち", so a player name earlier on the line cannot decide
            // it.
            out.m_nWinner = WinnerNamed(line.substr(line.size() >= 15 ? line.size() - 15 : 0));
        } else if (EndsWith(line, "で千日手") || EndsWith(line, "で持将棋")) {
            out.m_nWinner = 0;
        } else if (EndsWith(line, "入玉宣言勝ち")) {
            // The declaring side has just moved, so the winner is the side not to move: with 後手
            // (1) to move, (1 ^ 1) + 1 gives 1, 先手.
            out.m_nWinner = (tl.Work().m_nSide ^ 1) + 1;
        } else {
            return false;
        }
        return true;
    };
    auto move = [&](std::string_view line, const CRecordLineReader& reader, CTreeLine& tl) {
        CSST m;
        if (!ReadKifMoveText(line, tl.Work(), tl.Previous(), m)) {
            FailedMove("指し手エラー(KIF)：", line, tl.Work());
            return false;
        }
        if (m.m_nStatus != kStatusMove) {
            // A resignation is made by the side to move, so the other side wins; special moves are
            // never registered in the book.
            if (m.m_nStatus == kStatusResign) out.m_nWinner = (tl.Work().m_nSide ^ 1) + 1;
            return true;
        }
        std::string_view next;
        // A "*悪手" line right after the move marks it as bad in the book; otherwise it is
        // preferred.
        const bool bad = reader.PeekLine(next) && StartsWith(next, "*悪手");
        m.m_nScore = bad ? kBookBad : kBookPreferred;
        return tl.Add(m);
    };
    return ReadIntoBook(text, tree, out, false, move, result);
}

bool ReadKi2IntoBook(std::string_view text, CBook& tree, CBookTreeRead& out) {
    auto result = [&](std::string_view line, CTreeLine&) {
        line = TrimRight(line);
        if (EndsWith(line, "手の勝ち") || EndsWith(line, "手勝ち")) {
            out.m_nWinner = WinnerNamed(line.substr(line.size() >= 15 ? line.size() - 15 : 0));
        } else if (EndsWith(line, "で千日手") || EndsWith(line, "で持将棋") || EndsWith(line, "で中断")) {
            out.m_nWinner = 0;
        } else {
            return false;
        }
        return true;
    };
    // A KI2 line may hold several moves; each is read from pos and registered in turn, and the
    // reader's look-ahead is not used.
    auto move = [&](std::string_view line, const CRecordLineReader&, CTreeLine& tl) {
        size_t pos = 0;
        SkipBlanks(line, pos);
        while (pos < line.size()) {
            CSST m;
            if (!ReadKi2Move(line, pos, tl.Work(), tl.Previous(), m)) {
                // The error shows the line from the move that failed onwards.
                FailedMove("指し手エラー(KI2)：", line.substr(pos), tl.Work());
                return false;
            }
            SkipBlanks(line, pos);
            if (m.m_nStatus != kStatusMove) {
                if (m.m_nStatus == kStatusResign) out.m_nWinner = (tl.Work().m_nSide ^ 1) + 1;
                continue;
            }
            m.m_nScore = kBookPreferred;  // KI2 has no bad-move mark
            if (!tl.Add(m)) return false;
        }
        return true;
    };
    return ReadIntoBook(text, tree, out, true, move, result);
}

}  // namespace marovan
