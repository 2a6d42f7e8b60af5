/*
 * Holds what the board window draws as plain values, so the window needs no access to the game
 * logic. SetPosition copies a position's squares and hands in from a CBoard, and PickedPiece tells
 * which piece the user currently holds.
 */
#include "app/boardviewstate.h"

#include <cstring>

#include "board/board.h"

namespace marovan {

CBoardViewState::CBoardViewState() { std::memset(m_nCell, kEmpty, sizeof m_nCell); }

void CBoardViewState::SetPosition(const CBoard& board) {
    for (int row = 0; row < 9; ++row) {
        for (int column = 0; column < 9; ++column)
            m_nCell[row][column] = board.m_BoardInfo[38 + column + 17 * row];
    }
    for (int side = 0; side < 2; ++side) {
        for (int kind = 0; kind < kKindNum; ++kind) m_nHand[side][kind] = board.m_nMochigomaNum[side][kind];
    }
}

uint8_t CBoardViewState::PickedPiece() const {
    // A picked board square wins over a hand pick; both are checked without looking at
    // m_nGameState, unlike HasPick.
    if (m_nPickedColumn >= 0) return m_nCell[m_nPickedRow][m_nPickedColumn];
    if (m_nPickedHandKind > 0) return PieceCode(m_nPickedHandSide, 0, m_nPickedHandKind);
    return kEmpty;
}

}  // namespace marovan
