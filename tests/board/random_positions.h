#pragma once
// Random legal positions for cross-checks against slow references.
#include <random>

#include "board/board.h"
#include "board/movetemplate.h"

namespace marovan::test {

struct RandomPositionShape {
    int side = -1;            // side to move; -1 random
    int handPercent = 25;     // share of the non-king pieces that go to a hand
    int outPercent = 0;       // share left out of the game
    int promotePercent = 30;  // share of promotable pieces on the board that are promoted
    // When >= 0: the other side's king stands within this many ranks of its own edge, and this share
    // of the pieces on the board is put within two squares of it.
    int nearKingRows = -1;
    int nearPercent = 60;
};

namespace detail {

inline int RandomSquare(std::mt19937& rng) {
    return SquareIndex(static_cast<int>(rng() % 9) + 1, static_cast<int>(rng() % 9) + 1);
}

// Places one piece on a free square, promoting it as needed to keep it legal. False when it cannot.
inline bool PlacePiece(CBoard& b, CKoma k, int sq, bool pawnOnFile[2][9]) {
    if (b.m_Board[sq] != kEmpty) return false;
    if (!k.m_bNari && CanPromote(k.m_nKind) && IsDeadEnd(k.m_nOwner, k.m_nKind, sq)) k.m_bNari = 1;
    if (k.m_nKind == kPawn && !k.m_bNari) {
        if (pawnOnFile[k.m_nOwner][FileColumn(sq)]) k.m_bNari = 1;
        else pawnOnFile[k.m_nOwner][FileColumn(sq)] = true;
    }
    k.m_nPos = static_cast<uint8_t>(sq);
    b.m_Board[sq] = 0;  // only marks the square taken while placing
    b.m_Koma[b.m_nKomaNum++] = k;
    return true;
}

}  // namespace detail

// Sets up a random position: both kings on the board, the other pieces of the full set on random free
// squares, in random hands or left out. Tries until the side not to move is not in check.
inline void RandomPosition(CBoard& b, std::mt19937& rng, const RandomPositionShape& shape = {}) {
    for (;;) {
        b.m_nKomaNum = 0;
        for (int sq = 0; sq < 256; ++sq) b.m_Board[sq] = IsBoardSquare(sq) ? kEmpty : kOffBoard;
        bool pawnOnFile[2][9] = {};
        const int side = shape.side >= 0 ? shape.side : static_cast<int>(rng() % 2);
        const int defender = side ^ 1;
        int defenderKing = -1;
        for (int owner = 0; owner < 2; ++owner) {
            for (;;) {
                int sq = detail::RandomSquare(rng);
                if (shape.nearKingRows >= 0) {
                    const int row = static_cast<int>(rng() % (shape.nearKingRows + 1));
                    const int rank = owner == 0 ? 9 - row : 1 + row;
                    sq = SquareIndex(static_cast<int>(rng() % 9) + 1, owner == defender ? rank : 10 - rank);
                }
                if (detail::PlacePiece(b, CKoma{kKing, static_cast<uint8_t>(owner), 0, 0}, sq, pawnOnFile)) {
                    if (owner == defender) defenderKing = sq;
                    break;
                }
            }
        }
        for (int kind = kRook; kind <= kPawn; ++kind) {
            for (int n = 0; n < kFullSetCount[kind]; ++n) {
                const int roll = static_cast<int>(rng() % 100);
                if (roll < shape.outPercent) continue;
                CKoma k{static_cast<uint8_t>(kind), static_cast<uint8_t>(rng() % 2), kInHand, 0};
                if (roll < shape.outPercent + shape.handPercent) {
                    b.m_Koma[b.m_nKomaNum++] = k;
                    continue;
                }
                k.m_bNari = CanPromote(kind) && static_cast<int>(rng() % 100) < shape.promotePercent;
                for (int tries = 0; tries < 20; ++tries) {
                    int sq = detail::RandomSquare(rng);
                    if (shape.nearKingRows >= 0 && static_cast<int>(rng() % 100) < shape.nearPercent) {
                        const int x = SquareX(defenderKing) + static_cast<int>(rng() % 5) - 2;
                        const int y = SquareY(defenderKing) + static_cast<int>(rng() % 5) - 2;
                        if (x < 1 || x > 9 || y < 1 || y > 9) continue;
                        sq = SquareIndex(x, y);
                    }
                    if (detail::PlacePiece(b, k, sq, pawnOnFile)) break;
                }
            }
        }
        b.m_nSide = side;
        b.m_nTesuu = 0;
        if (b.Setup() == 1 && b.Oute(side) == 0) return;
    }
}

}  // namespace marovan::test
