#pragma once
// Choosing a move from a book node during play: look-ahead for a castle, uniform for series games,
// preferred-first random, or by win rate.
#include <functional>
#include <string>

#include "search/book.h"

namespace marovan {

struct CForm;

struct CBookSelectOptions {
    const CForm* m_pForm = nullptr;  // the side to move builds this castle (null: 全戦型)
    bool m_bContinuous = false;      // a game of a series
    bool m_bRandom = false;
    std::function<int()> m_Random;  // the shared generator: 0..32767 a step
};

// The rating of win-rate mode: the win rate (0.4 without games, at most 0.5 under ten games), 0.51
// more for a preferred move, and 1.5 x the move's share of the node's games.
double BookRating(const CBookMove& move, int sum);

// Chooses a book move of the node for the board (every candidate passes the complete legal test).
// 0 with `chosen` (its class in m_nScore), -1 when the node has no usable move. Writes the
// selection's log lines; appends the choice to `summary` when given.
int SelectBookMove(const CBook& book, const CBookNode& node, CBoard& board, const CBookSelectOptions& options,
                   CSST& chosen, std::string* summary = nullptr);

// Look-ahead through the book for a castle: minimax over the candidates, the castle score of `side`
// (from Black's view) at the leaves. The best line goes to `line`.
int BookAlphaBeta(int side, const CForm& form, const CBook& book, const CBookNode& node, CBoard& board,
                  int alpha, int beta, int depth, std::vector<CSST>& line);

// The listing of a node: "■■■定跡あり" and one line per move, or "■■■定跡なし".
std::string BookListText(const CBook& book, const CBookNode* node, const CBoard& board);
// The book candidates of an analysed position, one "###[定跡候補] " line each with its class
// (" [悪手]", " [優先]", " [定跡]"), "(wins/games)" and " 勝率:"; "" when the book has none.
std::string BookCandidateNote(const CBook& book, const CBookNode* node, const CBoard& board);

}  // namespace marovan
