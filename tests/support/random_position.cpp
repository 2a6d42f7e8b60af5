/*
 * Builds random positions by placing pieces of the full set on random squares or in hands, then
 * retrying whole layouts until the board's set-up accepts them. SetupRandomPosition tracks taken
 * squares by scanning the piece list. RandomPosition marks m_Board through PlacePiece and so
 * rebuilds it on every try. Both keep a per-owner table of the files that hold an unpromoted pawn.
 */
#include "support/random_position.h"

#include "board/movetemplate.h"

namespace marovan::test {

namespace {

int RandomSquare(std::mt19937& rng) {
    return SquareIndex(static_cast<int>(rng() % 9) + 1, static_cast<int>(rng() % 9) + 1);
}

// Places one piece on a free square, promoting it as needed to keep it legal. False when it cannot.
bool PlacePiece(CBoard& b, CKoma k, int sq, bool pawnOnFile[2][9]) {
    if (b.m_Board[sq] != kEmpty) return false;
    // A piece that could not move from its square is promoted. A second unpromoted pawn on a file
    // is promoted rather than refused.
    if (!k.m_bNari && CanPromote(k.m_nKind) && IsDeadEnd(k.m_nOwner, k.m_nKind, sq)) k.m_bNari = 1;
    if (k.m_nKind == kPawn && !k.m_bNari) {
        if (pawnOnFile[k.m_nOwner][FileColumn(sq)])
            k.m_bNari = 1;
        else
            pawnOnFile[k.m_nOwner][FileColumn(sq)] = true;
    }
    k.m_nPos = static_cast<uint8_t>(sq);
    b.m_Board[sq] = 0;  // only marks the square taken while placing
    b.m_Koma[b.m_nKomaNum++] = k;
    return true;
}

}  // namespace

void SetupRandomPosition(CBoard& b, std::mt19937& rng) {
    // chance(n) is true about one time in n.
    auto chance = [&](int n) { return rng() % n == 0; };
    for (;;) {
        b.m_nKomaNum = 0;
        const bool fullSet = chance(2);
        bool pawnOnFile[2][9] = {};
        for (int kind = kKing; kind <= kPawn; ++kind) {
            for (int n = 0; n < kFullSetCount[kind]; ++n) {
                // Half the time no piece is left out; otherwise each non-king is left out one time
                // in six.
                if (kind != kKing && !fullSet && chance(6)) continue;  // left out, as in a handicap
                CKoma k;
                k.m_nKind = static_cast<uint8_t>(kind);
                // King number n belongs to side n.
                k.m_nOwner = static_cast<uint8_t>(kind == kKing ? n : rng() % 2);
                k.m_nPos = kInHand;
                // Kings always go on the board. Other pieces go to a hand one time in four, and
                // promotable ones start promoted one time in three.
                if (kind == kKing || !chance(4)) {
                    k.m_bNari = CanPromote(kind) && chance(3) ? 1 : 0;
                    for (int attempt = 0; attempt < 100; ++attempt) {
                        const int sq = SquareIndex(1 + rng() % 9, 1 + rng() % 9);
                        bool taken = false;
                        for (int id = 0; id < b.m_nKomaNum; ++id) taken = taken || b.m_Koma[id].m_nPos == sq;
                        if (taken) continue;
                        if (!k.m_bNari && IsDeadEnd(k.m_nOwner, kind, sq)) continue;
                        if (kind == kPawn && !k.m_bNari && pawnOnFile[k.m_nOwner][FileColumn(sq)]) continue;
                        if (kind == kPawn && !k.m_bNari) pawnOnFile[k.m_nOwner][FileColumn(sq)] = true;
                        k.m_nPos = static_cast<uint8_t>(sq);
                        break;
                    }
                    // After 100 failed tries the piece stays in hand, unpromoted.
                    if (k.m_nPos == kInHand) k.m_bNari = 0;
                }
                b.m_Koma[b.m_nKomaNum++] = k;
            }
        }
        b.m_nSide = static_cast<int>(rng() % 2);
        b.m_nTesuu = static_cast<int>(rng() % 300);
        // Mostly the side not to move stands in check; try again.
        if (b.SetupChecked()) return;
    }
}

void RandomPosition(CBoard& b, std::mt19937& rng, const RandomPositionShape& shape) {
    for (;;) {
        b.m_nKomaNum = 0;
        // Board squares are emptied and the rest marked off-board, which undoes the marks left by
        // the previous try.
        for (int sq = 0; sq < 256; ++sq) b.m_Board[sq] = IsBoardSquare(sq) ? kEmpty : kOffBoard;
        bool pawnOnFile[2][9] = {};
        const int side = shape.side >= 0 ? shape.side : static_cast<int>(rng() % 2);
        const int defender = side ^ 1;
        int defenderKing = -1;
        for (int owner = 0; owner < 2; ++owner) {
            for (;;) {
                int sq = RandomSquare(rng);
                // Ranks count from the defender's edge. With nearKingRows 2 and side 0 defending,
                // row 0 to 2 gives ranks 9 to 7, and the other king's 10 - (1 + row) lands on the
                // same ranks.
                if (shape.nearKingRows >= 0) {
                    const int row = static_cast<int>(rng() % (shape.nearKingRows + 1));
                    const int rank = owner == 0 ? 9 - row : 1 + row;
                    sq = SquareIndex(static_cast<int>(rng() % 9) + 1, owner == defender ? rank : 10 - rank);
                }
                if (PlacePiece(b, CKoma{kKing, static_cast<uint8_t>(owner), 0, 0}, sq, pawnOnFile)) {
                    if (owner == defender) defenderKing = sq;
                    break;
                }
            }
        }
        for (int kind = kRook; kind <= kPawn; ++kind) {
            for (int n = 0; n < kFullSetCount[kind]; ++n) {
                // One roll splits the cases: with the defaults, 0 to 24 sends the piece to a hand
                // and 25 to 99 to the board.
                const int roll = static_cast<int>(rng() % 100);
                if (roll < shape.outPercent) continue;
                CKoma k{static_cast<uint8_t>(kind), static_cast<uint8_t>(rng() % 2), kInHand, 0};
                if (roll < shape.outPercent + shape.handPercent) {
                    b.m_Koma[b.m_nKomaNum++] = k;
                    continue;
                }
                k.m_bNari = CanPromote(kind) && static_cast<int>(rng() % 100) < shape.promotePercent;
                // After 20 failed tries the piece is left out, and a near square off the board
                // just uses up a try.
                for (int tries = 0; tries < 20; ++tries) {
                    int sq = RandomSquare(rng);
                    if (shape.nearKingRows >= 0 && static_cast<int>(rng() % 100) < shape.nearPercent) {
                        const int x = SquareX(defenderKing) + static_cast<int>(rng() % 5) - 2;
                        const int y = SquareY(defenderKing) + static_cast<int>(rng() % 5) - 2;
                        if (x < 1 || x > 9 || y < 1 || y > 9) continue;
                        sq = SquareIndex(x, y);
                    }
                    if (PlacePiece(b, k, sq, pawnOnFile)) break;
                }
            }
        }
        b.m_nSide = side;
        b.m_nTesuu = 0;
        if (b.Setup() == 1 && b.Oute(side) == 0) return;
    }
}

}  // namespace marovan::test
