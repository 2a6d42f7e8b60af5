/*
 * Turns a game record into move-list rows: BuildMoveListRows walks the moves up to the document's
 * last ply, MoveRow fills each row's fields, ReadCommentMarks replaces the evaluation and adds
 * marks taken from the move's comment, and RowText renders any row in one layout. Building the
 * rows also writes comment evaluations back into the document.
 */
#include "app/movelist.h"

#include <cstdlib>
#include <string_view>

#include "app/marovandoc.h"
#include "board/notation.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// The integer right after `key` in the comment; false when the key is absent.
bool NumberAfter(std::string_view comment, std::string_view key, int& value, size_t* end = nullptr) {
    const size_t at = comment.find(key);
    if (at == std::string_view::npos) return false;
    size_t start = at + key.size();
    if (start < comment.size() && comment[start] == '[') ++start;  // "#形勢[120]"
    const std::string tail(comment.substr(start, 16));
    char* stop = nullptr;
    // strtol reads at most the 16 characters copied into tail; when no digits follow, value is 0,
    // stop equals the copy's start and the key still counts as found.
    value = static_cast<int>(std::strtol(tail.c_str(), &stop, 10));
    if (end) *end = start + static_cast<size_t>(stop - tail.c_str());
    return true;
}

bool Has(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// The evaluation and marks a comment carries, in the order the list looks for them.
void ReadCommentMarks(std::string_view comment, CMoveListRow& row, int& eval) {
    int value = 0;
    size_t end = 0;
    // The four evaluation forms are tried in this order and only the first one present is used, so
    // a comment carrying both "### 指し手:" and "#形勢" takes the former's number.
    if (NumberAfter(comment, "### 指し手:", value)) {
        row.m_Eval = Format(" %6d", value);
        eval = value;
    } else if (const size_t at = comment.find("評価値:"); at != std::string_view::npos) {
        const size_t start = at + std::string_view("評価値:").size();
        size_t stop = comment.find_first_of(" \r\n", start);
        if (stop == std::string_view::npos) stop = comment.size();
        const std::string word(comment.substr(start, stop - start));
        row.m_Eval = Format(" %6s", word.c_str());
        eval = std::atoi(word.c_str());
    } else if (NumberAfter(comment, "#指し手", value, &end)) {
        row.m_Eval = Format(" %6d", value);
        eval = value;
        // 悪手 counts only after the #指し手 number, while 疑問 and 好手 are looked for anywhere in the
        // comment.
        if (Has(comment.substr(end), "悪手"))
            row.m_Marks += " 悪";
        else if (Has(comment, "疑問"))
            row.m_Marks += " 疑";
        else if (Has(comment, "好手"))
            row.m_Marks += " 好";
    } else if (NumberAfter(comment, "#形勢", value)) {
        row.m_Eval = Format(" %6d", value);
        eval = value;
    }
    // These marks are checked whichever evaluation form matched, so they can follow a mark the
    // #指し手 branch already added.
    if (Has(comment, "### 悪手"))
        row.m_Marks += " 悪";
    else if (Has(comment, "### 疑問手"))
        row.m_Marks += " 疑";
    if (Has(comment, "[定跡") || Has(comment, "#定跡手")) row.m_Marks += "        定";
}

}  // namespace

std::string RowText(const CMoveListRow& row) {
    if (row.m_nPly == 0) return "  0 開始局面";
    // E.g. ply 5 by side 0 with 12 seconds and a total of 95 renders as "  5 ▲", the move, then "
    // 12 01:35"; a corrected time puts '*' in place of the space before the minutes.
    std::string text = Format("%3d ", row.m_nPly) + (row.m_nSide == 0 ? "▲" : "△") + row.m_Move;
    text += Format(row.m_bCorrected ? " %3d*%02d:%02d" : " %3d %02d:%02d", row.m_nSeconds, row.m_nTotal / 60,
                   row.m_nTotal % 60);
    return text + row.m_Eval + row.m_Marks;
}

CMoveListRow MoveRow(int ply, const CSST& move, int seconds, int total, int eval) {
    CMoveListRow row;
    row.m_nPly = ply;
    row.m_nSide = move.m_nSrcOwner & 1;
    row.m_Move = GetKIFString(move);
    row.m_nSeconds = seconds;
    row.m_nTotal = total;
    if (eval != 0) row.m_Eval = Format(" %6d", eval);
    return row;
}

std::vector<CMoveListRow> BuildMoveListRows(CMarovanDoc& doc) {
    std::vector<CMoveListRow> rows(1);
    const CGameRecord& rec = doc.Record();
    // Each side's cumulative time after its last move, so a side whose totals are 10 then 25 gets
    // rows of 10 and 15 seconds.
    int previous[2] = {0, 0};
    for (int i = 1; i <= doc.LastPly() && i <= rec.MoveCount(); ++i) {
        const CSST& m = rec.m_Moves[i - 1];
        const int side = m.m_nSrcOwner & 1;
        const int total = doc.CumulativeTime(i);
        // A stored evaluation shows as the row showed it when the move was made.
        int eval = doc.Eval(i);
        CMoveListRow row = MoveRow(i, m, total - previous[side], total, eval);
        previous[side] = total;
        ReadCommentMarks(doc.Comment(i), row, eval);
        // Stores the evaluation back, so one taken from a comment becomes the move's evaluation
        // from then on.
        doc.SetEval(i, eval);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace marovan
