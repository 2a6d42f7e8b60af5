#pragma once
// What the think driver asks of an opening book: the twelve books of the search context
// (CSearchBookProbe), or none (CNoBook) where every request finds no book move.
#include <functional>
#include <string>

#include "board/board.h"
#include "board/sst.h"

namespace marovan {

struct CForm;

struct CBookRequest {
    bool m_bRandom = false;      // random choice among the candidates
    bool m_bContinuous = false;  // a game of a series: uniform choice
    int m_nMoveNumber = 0;       // moves played so far
    // The game: its start position and the moves played from it (null: the position alone).
    const CBoard* m_pStart = nullptr;
    const CSST* m_pMoves = nullptr;
    int m_nMoves = 0;
    const CForm* m_pForm = nullptr;  // the castle the side to move builds (null: 全戦型)
    std::function<int()> m_Random;   // the shared generator
};

class IBookProbe {
public:
    virtual ~IBookProbe() = default;
    // The game's start position is one of the book's start positions.
    virtual bool CoversStart(const CBoard& start) = 0;
    // Chooses a book move for the position; false when the book has none (or only bad moves).
    virtual bool Choose(const CBoard& board, const CBookRequest& request, CSST& move) = 0;
    // Book moves marked bad in this position (removed from the root list); how many were written.
    virtual int BadMoves(const CBoard& board, CSSTBase& out) = 0;
    // Moves the book knows in this position (0 = the position is not in the book).
    virtual int MoveCount(const CBoard& board) = 0;
    // The move is a book move (not a bad one) of this position.
    virtual bool Contains(const CBoard& board, const CSST& move) = 0;
    // The candidates of this position for an analysed record's comment; "" for none.
    virtual std::string CandidateNote(const CBoard&) { return ""; }
};

class CNoBook : public IBookProbe {
public:
    bool CoversStart(const CBoard&) override { return false; }
    bool Choose(const CBoard&, const CBookRequest&, CSST&) override { return false; }
    int BadMoves(const CBoard&, CSSTBase&) override { return 0; }
    int MoveCount(const CBoard&) override { return 0; }
    bool Contains(const CBoard&, const CSST&) override { return false; }
};

}  // namespace marovan
