/*
 * Turns search results into text a person reads. For a finished search, the one-line summary
 * depends on the request kind and the outcome. The full text adds the best line in KI2, replayed
 * on a copy of the root position. The live status line is rebuilt on each call from a status
 * snapshot. Move texts carry the mover's mark, and trailing spaces are trimmed from the notation.
 */
#include "app/answertext.h"

#include <memory>

#include "board/notation.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// "▲７六歩(77)": the move list's KIF text with the mover's mark.
std::string MarkedKif(const CSST& move) {
    return std::string(move.m_nSrcOwner == 0 ? "▲" : "△") + Trimmed(GetKIFString(move));
}

// The reading line in KI2 ("▲７六歩 △３四歩 ..."), played from the root.
std::string LineKi2(const std::vector<CSST>& line, const CBoard& root) {
    // The line is replayed on a copy, so the root is untouched. It stops at the first move that is
    // not ordinary or when Move returns nonzero, so only the playable start of the line is shown.
    // Each move's text is produced with the previous move passed in.
    auto work = std::make_unique<CBoard>(root);
    std::string text;
    CSST previous = CSST::Invalid();
    for (const CSST& m : line) {
        if (!m.IsOrdinary()) break;
        text += GetKI2String(m, *work, previous, false);
        if (work->Move(m) != 0) break;
        previous = m;
    }
    return Trimmed(text);
}

}  // namespace

// The engine reports a mate at the root as 29999 and a deeper one as a little less, so every mate
// score counts as 勝ち or 負け.
const char* AssessmentWord(int value) {
    // Bands are checked from the top, so a value takes the first one it reaches: 650 gives 優勢,
    // 1999 still gives 優勢, and -700 gives 劣勢.
    if (value >= kMateScoreBound) return "勝ち";
    if (value >= 2000) return "勝勢";
    if (value >= 600) return "優勢";
    if (value <= -kMateScoreBound) return "負け";
    if (value <= -2000) return "敗勢";
    if (value <= -600) return "劣勢";
    return "互角";
}

CAnswerText AnswerText(const CSearchResult& result, SearchOutcome outcome, const CBoard& root,
                       RequestKind kind) {
    CAnswerText a;
    // A move counts only when the search ended with one and that move is ordinary.
    const bool moved = outcome == SearchOutcome::kMove && result.m_BestSST.IsOrdinary();
    if (kind == RequestKind::kProblem) {
        if (outcome == SearchOutcome::kNoMove) {
            a.m_Short = "詰め将棋回答：すでに詰んでいます";
        } else if (result.m_bMateFound && moved) {
            // The mate length is the best line's length: a line of 3 entries reports 3手詰.
            a.m_Short = Format("詰め将棋回答：%d手詰  %s", static_cast<int>(result.m_BestLine.size()),
                               MarkedKif(result.m_BestSST).c_str());
        } else {
            a.m_Short = "詰め将棋回答：詰みは見つかりませんでした";
        }
    } else if (!moved) {
        a.m_Short = outcome == SearchOutcome::kAllLose || outcome == SearchOutcome::kNoMove
                        ? "次の一手回答：どの手も負けです"
                        : "次の一手回答：指し手が見つかりませんでした";
    } else {
        // The number shown is the score as reported; only the word uses it negated when the root's
        // side to move is not 0. For example, a score of 700 with side 1 to move shows 700 and 劣勢.
        const int own = root.m_nSide == 0 ? result.m_nScore : -result.m_nScore;
        a.m_Short = Format("次の一手回答：%s  評価値 %d（%s）%s", MarkedKif(result.m_BestSST).c_str(),
                           result.m_nScore, AssessmentWord(own), result.m_bBookMove ? "  定跡" : "");
    }
    a.m_Full = a.m_Short;
    // The reading line is added only when a move was made and the line is not empty, and never for
    // a problem in which no mate was found.
    const bool noMate = kind == RequestKind::kProblem && !result.m_bMateFound;
    if (moved && !noMate && !result.m_BestLine.empty())
        a.m_Full += "\r\n読み筋：" + LineKi2(result.m_BestLine, root);
    return a;
}

std::string ThinkingText(const CSearchStatus& st) {
    // A negative progress value is shown as 0%.
    std::string text = Format("%s思考中 深さ %d/%d  %d%%", st.m_bTsumeMode ? "詰:" : "", st.m_nIteration,
                              st.m_nMaxIteration, st.m_nProgress < 0 ? 0 : st.m_nProgress);
    if (st.m_BestSST.IsOrdinary())
        text += Format("  %s 評価値 %d", MarkedKif(st.m_BestSST).c_str(), st.m_BestSST.m_nResultScore);
    text += Format("  %llu局面", static_cast<unsigned long long>(st.m_nNodes));
    return text;
}

}  // namespace marovan
