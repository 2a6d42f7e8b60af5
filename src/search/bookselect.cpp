/*
 * Chooses a move from a book node for play, and builds text listings of a node's moves. Every book
 * move is converted on the board and must pass the full legality test before it can be chosen.
 * SelectBookMove uses the first mode that applies: castle look-ahead through BookAlphaBeta when a
 * castle is given, uniform choice for series games, random choice with preferred moves weighted
 * double, or else the highest BookRating. Rare moves are filtered by their share of the node's
 * games, computed from BookGameSum and BookShare.
 */
#include "search/bookselect.h"

#include "board/form.h"
#include "board/legalmoves.h"
#include "board/notation.h"
#include "eval/castle.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// The number of plies BookAlphaBeta looks ahead from SelectBookMove.
constexpr int kLookAheadDepth = 9;
// The score of a move that leaves its own king attacked; it also bounds the initial window.
constexpr int kMateScore = 30000;

const char* ClassMark(int cls) {
    return cls == kBookBad ? "[悪手]" : cls == kBookPreferred ? "[優先定跡]" : "[定跡]";
}

// The book move as a legal move of the board, or false.
bool LegalBookMove(CBoard& board, const CBookMove& bm, CSST& out) {
    // The class arrives in m_nScore. It is kept aside and restored after IsLegalMove, so the
    // chosen move still carries its class.
    if (!ConvertBookMoveReported(board, bm, out)) return false;
    const int cls = out.m_nScore;
    if (!IsLegalMove(board, out)) return false;
    out.m_nScore = static_cast<int16_t>(cls);
    return true;
}

}  // namespace

// Example: 6 wins in 10 games with a 0.2 share gives 0.6 + 0.3 = 0.9. Four wins in 5 games is
// capped at 0.5. A preferred move with no games and a 0.1 share gives 0.4 + 0.51 + 0.15 = 1.06.
double BookRating(const CBookMove& move, int sum) {
    const int games = move.Games();
    double rate = games > 0 ? static_cast<double>(move.m_nWin) / games : 0.4;
    if (rate > 0.5 && games < 10) rate = 0.5;
    if (move.m_nClass == kBookPreferred) rate += 0.51;
    return rate + 1.5 * BookShare(move, sum);
}

// Records that do not convert are skipped, but each listed number stays the record's index in the
// node.
std::string BookListText(const CBook& book, const CBookNode* node, const CBoard& board) {
    if (node == nullptr || node->m_nCount == 0) return "■■■定跡なし\r\n";
    std::string text = "■■■定跡あり\r\n";
    const CBookMove* moves = book.Moves(*node);
    for (int i = 0; i < node->m_nCount; ++i) {
        const CBookMove& m = moves[i];
        CSST move;
        if (ConvertBookMove(board, m, move) != BookConvert::kOk) continue;
        text += Format("%d:", i) + GetString(move) + ClassMark(m.m_nClass);
        text += m.m_nValue == kBookNoValue ? std::string("(-, ") : Format("(%d, ", m.m_nValue);
        text += Format("%d/%d)", m.m_nWin, m.Games());
        text += "\r\n";
    }
    return text;
}

// Unlike the selection paths, bad moves are listed here; the win rate has three decimals, or "-"
// when there are no games.
std::string BookCandidateNote(const CBook& book, const CBookNode* node, const CBoard& board) {
    if (node == nullptr) return "";
    std::string text;
    const CBookMove* moves = book.Moves(*node);
    for (int i = 0; i < node->m_nCount; ++i) {
        const CBookMove& m = moves[i];
        CSST move;
        if (ConvertBookMove(board, m, move) != BookConvert::kOk) continue;
        const char* cls = m.m_nClass == kBookBad         ? " [悪手]"
                          : m.m_nClass == kBookPreferred ? " [優先]"
                                                         : " [定跡]";
        text += "###[定跡候補] " + GetString(move) + cls + Format("(%d/%d)", m.m_nWin, m.Games());
        text += m.Games() > 0 ? Format(" 勝率:%.3f\r\n", static_cast<double>(m.m_nWin) / m.Games())
                              : std::string(" 勝率:-\r\n");
    }
    return text;
}

// LegalBookMove needs a mutable board, so the caller's position is copied into a scratch board.
std::vector<CBookCandidate> CBook::ListBook(const CBoard& position, const CBookNode* node,
                                            std::string* text) const {
    std::vector<CBookCandidate> out;
    if (text != nullptr) *text += BookListText(*this, node, position);
    if (node == nullptr) return out;
    auto scratch = std::make_unique<CBoard>(position);
    const CBookMove* moves = Moves(*node);
    const int sum = BookGameSum(moves, node->m_nCount);
    for (int i = 0; i < node->m_nCount; ++i) {
        const CBookMove& m = moves[i];
        // Preferred moves always pass; a normal move needs a share above 0.05 (exactly 5 % is
        // dropped), and bad moves never pass.
        if (m.m_nClass == kBookBad || (m.m_nClass != kBookPreferred && BookShare(m, sum) <= 0.05)) continue;
        CSST move;
        if (LegalBookMove(*scratch, m, move)) out.push_back({move, m});
    }
    return out;
}

// Minimax over book moves from Black's view: side 0 maximises and the other side minimises. When
// depth runs out or the node has no candidate, the leaf is the castle score of `side`, signed.
int BookAlphaBeta(int side, const CForm& form, const CBook& book, const CBookNode& node, CBoard& board,
                  int alpha, int beta, int depth, std::vector<CSST>& line) {
    line.clear();
    const CBookMove* moves = book.Moves(node);
    const int sum = BookGameSum(moves, node.m_nCount);
    auto candidate = [&](const CBookMove& m) {
        return m.m_nClass == kBookPreferred ||
               (m.m_nClass == kBookNormal && (m.Games() == 0 || BookShare(m, sum) >= 0.05));
    };
    bool any = false;
    // Stops at the first candidate; it only decides whether the node is a leaf.
    for (int i = 0; i < node.m_nCount && !any; ++i) any = candidate(moves[i]);
    if (depth < 1 || !any) return Sign(side) * CastleScore(form, board, side);

    const int mover = board.m_nSide;
    // best starts at the mover's own bound. Each child is searched with the window narrowed to
    // (best, beta) when maximising, or (alpha, best) when minimising.
    int best = mover == 0 ? alpha : beta;
    bool first = true;
    std::vector<CSST> sub;
    for (int i = 0; i < node.m_nCount; ++i) {
        if (!candidate(moves[i])) continue;
        CSST move;
        if (ConvertBookMove(board, moves[i], move) != BookConvert::kOk) {
            Output("    BookAlphaBeta(): 指し手変換エラー\r\n");
            continue;
        }
        int score;
        sub.clear();
        CSST legal = move;
        if (!IsLegalMove(board, legal)) {
            // A move that leaves the own king attacked loses.
            score = mover == 0 ? -kMateScore : kMateScore;
        } else {
            const CUndoInfo undo = board.SaveUndo();
            board.Move(legal);
            score =
                mover == 0
                    ? BookAlphaBeta(side, form, book, moves[i].m_Child, board, best, beta, depth - 1, sub)
                    : BookAlphaBeta(side, form, book, moves[i].m_Child, board, alpha, best, depth - 1, sub);
            board.Undo(undo, legal);
        }
        const bool better = mover == 0 ? score > best : score < best;
        // The first scored candidate always sets the line, even when it does not beat the bound,
        // so the line is non-empty once any candidate converts.
        if (better || first) {
            if (better) best = score;
            first = false;
            line.assign(1, legal);
            line.insert(line.end(), sub.begin(), sub.end());
        }
        // Cut-off: the opponent would avoid this node, so the remaining siblings cannot change the
        // result.
        if (mover == 0 ? best >= beta : best <= alpha) break;
    }
    return best;
}

int SelectBookMove(const CBook& book, const CBookNode& node, CBoard& board, const CBookSelectOptions& options,
                   CSST& chosen, std::string* summary) {
    // 1. The moves that are not bad and are legal here.
    const CBookMove* moves = book.Moves(node);
    const int sum = BookGameSum(moves, node.m_nCount);
    std::vector<int> usable;
    // The legal array is indexed like the node's records, so `pick` selects from both.
    std::vector<CSST> legal(node.m_nCount);
    for (int i = 0; i < node.m_nCount; ++i) {
        if (moves[i].m_nClass != kBookBad && LegalBookMove(board, moves[i], legal[i])) usable.push_back(i);
    }
    if (usable.empty()) return -1;
    auto pickUniform = [&](const std::vector<int>& list) {
        if (list.empty()) return -1;
        // Without a generator, r is 0 and the first entry of the list is chosen.
        const int r = options.m_Random ? options.m_Random() : 0;
        return list[static_cast<size_t>(r) % list.size()];
    };
    // A preferred move always qualifies; a book move needs its share of the node's games.
    auto qualifies = [&](const CBookMove& m, double minShare) {
        // A normal move also needs at least one win.
        return m.m_nClass == kBookPreferred || (m.m_nWin > 0 && BookShare(m, sum) >= minShare);
    };

    int pick = -1;
    if (options.m_pForm != nullptr) {
        // 2. Look ahead for the castle being built.
        Output("【定跡選択方式】先読み (指定の囲い：" + options.m_pForm->m_strName + ")\r\n");
        std::vector<CSST> line;
        // Searches with the full window, scoring the castle for the side to move.
        const int score = BookAlphaBeta(board.m_nSide, *options.m_pForm, book, node, board, -kMateScore,
                                        kMateScore, kLookAheadDepth, line);
        std::string text = Format("[%d] ", score);
        for (const CSST& m : line) text += GetString(m);
        Output(text + "\r\n");
        // The first move of the best line is matched to a usable record. If the line is empty or
        // nothing matches, pick stays -1 and the function returns -1.
        for (int i : usable) {
            if (!line.empty() && legal[i].SameMove(line.front())) pick = i;
        }
    } else if (options.m_bContinuous) {
        // 3. Series games: uniform among the moves with some weight.
        Output("【定跡選択方式】 ランダム(連続対局用)\r\n");
        std::vector<int> list;
        for (int i : usable) {
            const CBookMove& m = moves[i];
            // Preferred moves qualify, and so do moves with a win and either a share of at least 1
            // % or more than 4 games.
            if (m.m_nClass == kBookPreferred ||
                (m.m_nWin > 0 && (BookShare(m, sum) >= 0.01 || m.Games() > 4)))
                list.push_back(i);
        }
        pick = pickUniform(list);
    } else if (options.m_bRandom) {
        // 4. Random with preferred moves twice.
        Output("【定跡選択方式】 定跡(1)を優先してランダム\r\n");
        std::vector<int> list;
        for (int i : usable) {
            if (!qualifies(moves[i], 0.05)) continue;
            list.push_back(i);
            // Preferred moves go in twice: one preferred and one normal move give [p, p, n], so p
            // is chosen 2 times in 3.
            if (moves[i].m_nClass == kBookPreferred) list.push_back(i);
        }
        pick = pickUniform(list);
    } else {
        // 5. The best rating.
        Output("【定跡選択方式】 勝率優先 ※定跡(1)有利\r\n");
        double best = -1;
        for (int i : usable) {
            const CBookMove& m = moves[i];
            // A normal move at exactly a 5 % share stays here.
            if (m.m_nClass != kBookPreferred && BookShare(m, sum) < 0.05) continue;
            const double rating = BookRating(m, sum);
            // Ratings are never negative, so the first eligible move beats -1; with a strict
            // comparison, ties keep the earlier record.
            if (rating > best) {
                best = rating;
                pick = i;
            }
        }
    }
    if (pick < 0) return -1;
    chosen = legal[pick];
    // The class is printed as its number.
    const std::string text = Format("#定跡手 [定跡%d]:", moves[pick].m_nClass) + GetString(chosen) + "\r\n";
    Output(text);
    if (summary != nullptr) *summary += text;
    return 0;
}

}  // namespace marovan
