#pragma once
// What the board window shows, as plain values: the game logic fills it, the window only draws it.
#include <cstdint>
#include <string>

#include "board/types.h"

namespace marovan {

class CBoard;

struct CBoardViewState {
    // Piece code on [row][column] as seen from Black (row 0 = rank 1, column 0 = file 9), or kEmpty.
    uint8_t m_nCell[9][9];
    int m_nHand[2][kKindNum] = {};
    bool m_bFlipped = false;
    // Above the bottom-right hand and below the top-left one.
    std::string m_strBottomLabel = "▲先手";
    std::string m_strTopLabel = "▽後手";
    // Padded square index of the last move's destination, or -1.
    int m_nLastMoveSquare = -1;
    int m_nGameState = 7;
    // The pick of state 5: a board piece at (column, row), or a hand piece of kind 1..7 of a side.
    int m_nPickedColumn = -1;
    int m_nPickedRow = -1;
    int m_nPickedHandKind = -1;
    int m_nPickedHandSide = -1;
    // Where inside its square or hand row the picked piece was grabbed (the dragged image keeps it).
    int m_nGrabX = 0;
    int m_nGrabY = 0;
    // The information panel's six lines.
    std::string m_strPanel[6];

    CBoardViewState();
    // Copies the pieces and hands of a position.
    void SetPosition(const CBoard& board);
    bool HasPick() const { return m_nGameState == 5 && (m_nPickedColumn >= 0 || m_nPickedHandKind > 0); }
    uint8_t PickedPiece() const;  // the piece code picked, or kEmpty
};

}  // namespace marovan
