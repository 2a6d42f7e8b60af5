/*
 * Converts between a board and its packed bytes: PackPosition writes the side to move, the piece
 * count and each slot's piece byte and square, and UnpackPosition checks the two header bytes,
 * writes them and the slots back into the board, then leaves the board's set-up to rebuild the
 * rest.
 */
#include "eval/compactposition.h"

#include "board/board.h"
#include "platform/output.h"

namespace marovan {

CCompactPosition PackPosition(const CBoard& board) {
    CCompactPosition packed{};
    packed[0] = static_cast<uint8_t>(board.m_nSide);
    packed[1] = static_cast<uint8_t>(board.m_nKomaNum);
    for (int id = 0; id < board.m_nKomaNum; ++id) {
        const CKoma& k = board.m_Koma[id];
        packed[2 + 2 * id] = static_cast<uint8_t>(k.m_nKind | (k.m_bNari << 3) | (k.m_nOwner << 4));
        packed[3 + 2 * id] = k.m_nPos;
    }
    return packed;
}

bool UnpackPosition(const CCompactPosition& packed, int moveNumber, CBoard& board, bool fromOutside) {
    // Only the header is checked here; bad piece bytes are left to the set-up to catch, and slots
    // past the count are never read.
    if (packed[0] > 1 || packed[1] > kMaxPieces) {
        OutputError("局面データが不正です\r\n");
        return false;
    }
    board.m_nTesuu = moveNumber;
    board.m_nSide = packed[0];
    board.m_nKomaNum = packed[1];
    for (int id = 0; id < board.m_nKomaNum; ++id) {
        const uint8_t piece = packed[2 + 2 * id];
        CKoma& k = board.m_Koma[id];
        k.m_nKind = piece & 7;
        k.m_bNari = (piece >> 3) & 1;
        k.m_nOwner = (piece >> 4) & 1;
        k.m_nPos = packed[3 + 2 * id];
    }
    return fromOutside ? board.SetupChecked(SetupRule::Strict) != 0 : board.Setup() != 0;
}

}  // namespace marovan
