#include "board/notation.h"

#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {
constexpr const char* kPieceLetter[16] = {"玉", "飛", "角", "金", "銀", "桂", "香", "歩",
                                          "王", "龍", "馬", "金", "全", "圭", "杏", "と"};
// Nine CP932 bytes wide each, so that lists line up.
constexpr const char* kSpecialText[12] = {"",          "パス     ", "投了     ", "中断     ",
                                          "持将棋   ", "千日手   ", "詰み     ", "切れ負け ",
                                          "反則勝ち ", "入玉勝ち ", "引き分け ", "反則負け "};
}  // namespace

std::string GetString(const CSST& move, bool withScore, bool withDeduct, bool withPhase) {
    std::string text;
    if (!move.IsValid()) {
        text = "無効     ";
    } else if (move.m_nStatus == kStatusMove) {
        const char* letter = kPieceLetter[MoveClass(move.m_bSrcNari, move.m_nSrcKind) & 15];
        const int x = SquareX(move.m_nAfterPos), y = SquareY(move.m_nAfterPos);
        if (move.IsDrop()) {
            text = Format("%s%d%d-打", letter, x, y);
        } else {
            text = Format("%s%d%d-%d%d", letter, x, y, SquareX(move.m_nSrcPos), SquareY(move.m_nSrcPos));
        }
        text += move.m_bAfterNari ? "成" : "  ";
    } else if (move.m_nStatus <= kStatusFoulLose) {
        text = kSpecialText[move.m_nStatus];
        if (move.m_nStatus != kStatusPass) return text;
    } else {
        OutputError(Format("GetString:想定していないm_nStatus:%d\r\n", move.m_nStatus));
        return {};
    }
    if (withScore) text += move.m_nScore == kNoScore ? " ,--" : Format(" ,%2d", move.m_nScore);
    if (withDeduct) text += Format(" ,%d", move.m_nDeductPoint);
    if (withPhase) text += Format(" ,%d", move.m_nGenPhase);
    return text;
}

}  // namespace marovan
