/*
 * Builds the list of start positions for engine series by walking the opening book, then shuffles
 * it and renders it as a diagram file or as USI move lines. Collect clears and refills m_Positions
 * and restarts the log in m_Text. Shuffle and Keep reorder or trim that same vector, and FileText
 * and OpeningsText only read it, so Collect has to run first.
 */
#include "app/evenboard.h"

#include <memory>
#include <utility>

#include "board/board.h"
#include "board/handicap.h"
#include "board/positiontext.h"
#include "board/sfen.h"
#include "platform/strformat.h"
#include "search/book.h"

namespace marovan {

int CEvenBoard::Collect(const CBook& book, const std::function<void(const std::string&)>& progress) {
    m_Positions.clear();
    m_Text = "■局面作成 開始\r\n";
    auto board = std::make_unique<CBoard>();
    // A failed setup or a book that is not ready gives zero positions and leaves just the opening
    // log line.
    if (!SetHandicap(*board, 0) || !book.IsReady()) return 0;
    std::vector<CSST> path;
    bool full = false;
    // Walk callback: true descends below this node, false cuts the branch off. path is cut back to
    // depth-1 moves before the new one is appended, so a node at depth 12 sees exactly 12 moves
    // from the start.
    const auto visit = [&](const CBookNode&, CBoard& b, int depth, const CBookMove* via, const CSST& move) {
        // Once the cap is reached, every later node is cut off at once.
        if (full) return false;
        if (via != nullptr) {
            if (via->m_nClass == kBookBad) return false;  // the book's flag: not to be played
            path.resize(depth - 1);
            path.push_back(move);
        }
        // Only positions with side 0 (先手) to move and at least kMinMoves moves are stored; other
        // nodes are walked through.
        if (b.m_nSide == 1 || depth < kMinMoves) return true;
        // Linear scan over the stored positions. The same side, hash and hand pack counts as a
        // duplicate, and the duplicate's subtree is skipped too.
        for (const CEvenBoardPosition& p : m_Positions) {
            if (p.m_nSide == b.m_nSide && p.m_nHash == b.m_nHash &&
                p.m_nMochigomaPack == b.m_nMochigomaPack) {
                m_Text += "既に同じものが登録されていた...\r\n";
                return false;
            }
        }
        m_Positions.push_back(
            {GetBoardDiagram(b, false), path, depth, b.m_nHash, b.m_nMochigomaPack, b.m_nSide});
        const std::string count = Format("%d/%d", static_cast<int>(m_Positions.size()), kMaxPositions);
        m_Text += count + "\r\n";
        if (progress) progress(count);
        if (static_cast<int>(m_Positions.size()) >= kMaxPositions) {
            m_Text += "最大件数まで出力終了...\r\n";
            full = true;
        }
        // A stored position ends its branch, so no stored position lies below another stored one.
        return false;
    };
    const auto bad = [this](const CBookMove&, const CBoard&) {
        m_Text += "    MakeOpenningBoard(): 指し手変換エラー\r\n";
    };
    book.Walk(*board, visit, bad);
    m_Text += "■局面作成 完了\r\n";
    return static_cast<int>(m_Positions.size());
}

void CEvenBoard::Shuffle(const std::function<int()>& random) {
    m_Text += "■局面をランダムに並び替え 開始\r\n";
    const size_t n = m_Positions.size();
    // With n zero the body never runs, so the modulo by zero is never reached. For example, with
    // n=3 and random() returning 5, position 0 is swapped with position 2.
    for (size_t i = 0; i < n; ++i) std::swap(m_Positions[i], m_Positions[static_cast<size_t>(random()) % n]);
    m_Text += "■局面をランダムに並び替え 完了\r\n";
}

std::string CEvenBoard::FileText() const {
    std::string text = "# 対局用初期盤面リスト\r\n\r\n";
    for (size_t i = 0; i < m_Positions.size(); ++i) {
        const CEvenBoardPosition& p = m_Positions[i];
        text += "<BOARD>\r\n" + p.m_Diagram + "</BOARD>\r\n";
        // Numbering starts at 1, and the hash is written in hexadecimal.
        text += Format("# NO.%d 手数:%d HASH:(%llX)\r\n", static_cast<int>(i + 1), p.m_nTesuu,
                       static_cast<unsigned long long>(p.m_nHash));
        text += "# --------------------------------------\r\n\r\n";
    }
    return text;
}

std::string CEvenBoard::OpeningsText() const {
    std::string text =
        "# Start positions from the even-game book: 先手 to move after at least 11 book moves.\n";
    for (const CEvenBoardPosition& p : m_Positions) {
        for (size_t i = 0; i < p.m_Moves.size(); ++i) {
            if (i > 0) text += ' ';
            text += GetUsiMove(p.m_Moves[i]);
        }
        text += "\n";
    }
    return text;
}

}  // namespace marovan
