// Book moves as move records of a board, with the report of a move that does not fit.
#include "board/movetemplate.h"
#include "board/notation.h"
#include "board/positiontext.h"
#include "platform/output.h"
#include "platform/strformat.h"
#include "search/book.h"

namespace marovan {

// Only class values 0 to 2 are taken from m_nScore; any other score, such as an ordering score of
// 57, becomes kBookNormal. Counts start at 0 and the child node starts empty.
CBookMove BookMoveOf(const CSST& move) {
    CBookMove b;
    b.m_nSrcKind = move.m_nSrcKind;
    b.m_nSrcPos = move.m_nSrcPos;
    b.m_nAfterPos = move.m_nAfterPos;
    b.m_bAfterNari = move.m_bAfterNari;
    const bool known = move.m_nScore >= kBookBad && move.m_nScore <= kBookNormal;
    b.m_nClass = static_cast<uint8_t>(known ? move.m_nScore : static_cast<int>(kBookNormal));
    return b;
}

BookConvert ConvertBookMove(const CBoard& board, const CBookMove& bm, CSST& out) {
    const int side = board.m_nSide;
    const int to = bm.m_nAfterPos;
    // Checks run from the cheapest. A kind out of range, a target off the board or a promotion
    // flag above 1 gives kBadMove before the board is read.
    if (bm.m_nSrcKind >= kKindNum || !IsBoardSquare(to) || bm.m_bAfterNari > 1) return BookConvert::kBadMove;
    const int target = board.m_Board[to];
    // Taking an own piece or a king would break the board, whatever the tree says.
    if (target != kEmpty && (board.m_Koma[target].m_nOwner == side || board.m_Koma[target].m_nKind == kKing))
        return BookConvert::kBadMove;
    if (bm.m_nSrcPos == kInHand) {
        // A drop must be an unpromoted, non-king piece going to an empty square, with one of that
        // kind in hand.
        if (bm.m_nSrcKind == kKing || bm.m_bAfterNari || target != kEmpty) return BookConvert::kBadMove;
        if (board.m_nMochigomaNum[side][bm.m_nSrcKind] == 0) return BookConvert::kNoHandPiece;
        out = MakeDropMove(board, bm.m_nSrcKind, to);
    } else {
        // A board move needs a valid source square, different from the target, holding the mover's
        // piece of the recorded kind. Promotion needs an unpromoted piece of a kind that can
        // promote.
        if (!IsBoardSquare(bm.m_nSrcPos) || bm.m_nSrcPos == to) return BookConvert::kBadMove;
        const int id = board.m_Board[bm.m_nSrcPos];
        if (id == kEmpty) return BookConvert::kNoPiece;
        const CKoma& piece = board.m_Koma[id];
        if (piece.m_nOwner != side || piece.m_nKind != bm.m_nSrcKind) return BookConvert::kWrongPiece;
        if (bm.m_bAfterNari && (piece.m_bNari || !CanPromote(piece.m_nKind))) return BookConvert::kBadMove;
        out = MakeBoardMove(board, bm.m_nSrcPos, to, bm.m_bAfterNari != 0);
    }
    // The class rides in m_nScore, which BookMoveOf reads back.
    out.m_nScore = bm.m_nClass;
    return BookConvert::kOk;
}

bool ConvertBookMoveReported(const CBoard& board, const CBookMove& bm, CSST& out) {
    const BookConvert c = ConvertBookMove(board, bm, out);
    if (c == BookConvert::kOk) return true;
    std::string text;
    // Codes other than kNoHandPiece and kNoPiece get the line for a wrong piece. The board
    // diagram, the target coordinates (0 when off the board) and the raw source fields follow.
    if (c == BookConvert::kNoHandPiece) {
        text = "  ＊＊＊　定跡に無効な指し手が登録されていた  ＊＊＊\r\n  持ち駒が見つからなかった\r\n";
    } else {
        text = "  ＊＊＊　定跡に無効な指し手が登録されていた　＊＊＊\r\n";
        text += c == BookConvert::kNoPiece ? "  指定場所に駒が無い\r\n" : "  指定場所に目的の駒が無い\r\n";
    }
    text += GetBoardDiagram(board, true);
    text += Format("  AfterX:%d AfterY:%d Nari:%d\r\n",
                   IsBoardSquare(bm.m_nAfterPos) ? SquareX(bm.m_nAfterPos) : 0,
                   IsBoardSquare(bm.m_nAfterPos) ? SquareY(bm.m_nAfterPos) : 0, bm.m_bAfterNari);
    text += Format("  SrcKind:%d SrcPos:%d\r\n", bm.m_nSrcKind, bm.m_nSrcPos);
    text += "----------------------------------------\r\n";
    OutputError(text);
    return false;
}

}  // namespace marovan
