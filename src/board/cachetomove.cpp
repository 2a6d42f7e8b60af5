// Turning a cell's stored move back into a move record, and the report when it does not fit.
#include <cinttypes>
#include <string>

#include "board/cachecell.h"
#include "board/movegen.h"
#include "board/movetemplate.h"
#include "board/notation.h"
#include "board/positiontext.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// Square index to the column/row pair the report prints.
int ReportX(int sq) { return (sq - 38) % 17; }
int ReportY(int sq) { return (sq - 38) / 17; }

// Picks the source line that Report prints. kDrop prints only the kind. kBoard adds column, row
// and promoted state. kBoardWithPos also prints the raw source index. Both board forms widen the
// gap before each MochigomaPack to two spaces.
enum class Source { kDrop, kBoard, kBoardWithPos };

// Builds one error text from the cell and the board and passes it to OutputError once. The text
// holds the reason, the board diagram, the cell's destination, its mode and both sides, the source
// in the form `source` selects, and the hash and hand pack of board and cell. `owner` is printed
// only when it is not negative, so callers pass -1 when no piece was found.
void Report(const CCacheCell& cell, const CBoard& b, const std::string& reason, Source source, int owner) {
    const bool nari = (cell.m_nFlags & kCacheFlagAfterNari) != 0;
    const bool srcNari = (cell.m_nFlags & kCacheFlagSrcNari) != 0;
    std::string text = "\r\n----------------------------------------------------------\r\n";
    text +=
        "  "
        "＊＊＊　CCacheCell::ハッシュに無効な指し手が登録されていた　<<<ハッシュが偶然合ってしまった？>>>"
        "＊＊＊\r\n";
    text += reason;
    text += GetBoardDiagram(b, false);
    text += Format("  AfterX:%d AfterY:%d Nari:%d\r\n", ReportX(cell.m_nAfterPos), ReportY(cell.m_nAfterPos),
                   nari);
    text += Format("  ハッシュモード:%d  手番:%d  ハッシュの手番:%d ", cell.m_nMode, b.m_nSide, cell.m_nSide);
    if (owner >= 0) text += Format("  駒のオーナー:%d", owner);
    text += "\r\n";
    const char* gap = " ";
    switch (source) {
        case Source::kDrop:
            text += Format("  SrcKoma Kind:%d 持ち駒\r\n", cell.m_nSrcKind);
            break;
        case Source::kBoard:
            text += Format("  SrcKoma Kind:%d SrcX:%d SrcY:%d Nari:%d\r\n", cell.m_nSrcKind,
                           ReportX(cell.m_nSrcPos), ReportY(cell.m_nSrcPos), srcNari);
            gap = "  ";
            break;
        case Source::kBoardWithPos:
            text += Format("  SrcKoma Kind:%d SrcPos:%d SrcX:%d SrcY:%d Nari:%d\r\n", cell.m_nSrcKind,
                           cell.m_nSrcPos, ReportX(cell.m_nSrcPos), ReportY(cell.m_nSrcPos), srcNari);
            gap = "  ";
            break;
    }
    // PRIx64 prints the 64-bit hash in hex on every platform; the cell's hash follows on the next
    // line so the two can be compared column by column.
    text += Format("  BOARD HASH:%" PRIx64 "%sMochigomaPack:%u\r\n", b.m_nHash, gap, b.m_nMochigomaPack);
    text +=
        Format("  CACHE HASH:%" PRIx64 "%sMochigomaPack:%u\r\n", cell.m_nHash, gap, cell.m_nMochigomaPack);
    text += "----------------------------------------------------------\r\n";
    OutputError(text);
}

}  // namespace

// Rebuilds the cell's stored move against board `b`. `out` is set to the invalid move first, so
// every false return leaves it invalid. True with the invalid move means the cell holds no move,
// and true with a pass means the destination is kNoSquare. Otherwise the move is built from the
// hand or the board and written to `out` only after IsValidInPosition accepts it. Every failure
// except the expected defence-table hand mismatch sends a Report.
bool CCacheCell::ToMove(const CBoard& b, CSST& out) const {
    out = CSST::Invalid();
    if (m_nSrcKind == kCacheNoMoveKind) return true;
    if (m_nAfterPos == kNoSquare) {
        out = CSST::Pass(m_nSide);
        return true;
    }
    // Only the low bit of the stored side picks the owner, while the pass above receives m_nSide
    // unmasked.
    const int side = m_nSide & 1;
    CSST m;
    Source source = Source::kBoard;
    int owner = -1;
    if (m_nSrcPos == kInHand) {
        source = Source::kDrop;
        // Only kinds from kRook to kPawn are looked up in hand. Any other kind gets -1 and fails
        // as a missing hand piece.
        const int id = m_nSrcKind >= kRook && m_nSrcKind <= kPawn ? b.LastHandPiece(m_nSrcKind, side) : -1;
        if (id < 0) {
            // The defence table's dominance look-up matches boards with other hands: expected, no report.
            if (m_nMode == kCacheTsumeUke && b.m_nMochigomaPack != m_nMochigomaPack) return false;
            Report(*this, b, "  持ち駒が見つからなかった\r\n", source, -1);
            return false;
        }
        m.m_nSrcIndex = static_cast<uint8_t>(id);
        m.m_nSrcKind = m_nSrcKind;
        m.m_nSrcOwner = static_cast<uint8_t>(side);
        m.m_nAfterPos = m_nAfterPos;
    } else {
        // A source index that is not a board square is read as kOffBoard without touching m_Board.
        // The test below reports any value at or above the piece count, which covers this case, as
        // no piece there.
        const int id = IsBoardSquare(m_nSrcPos) ? b.m_Board[m_nSrcPos] : kOffBoard;
        if (id >= b.m_nKomaNum) {
            Report(*this, b, "  指定場所に駒が無い\r\n", Source::kBoardWithPos, -1);
            return false;
        }
        const CKoma& k = b.m_Koma[id];
        // Both the kind and the promoted state must match the cell. The report then shows the
        // owner of the piece actually found.
        if (k.m_nKind != m_nSrcKind || k.m_bNari != ((m_nFlags & kCacheFlagSrcNari) != 0)) {
            Report(*this, b, "  指定場所に目的の駒が無い\r\n", source, k.m_nOwner);
            return false;
        }
        owner = k.m_nOwner;
        const bool promote = (m_nFlags & kCacheFlagAfterNari) != 0;
        if (IsBoardSquare(m_nAfterPos)) {
            // Only a real destination square goes through MakeBoardMove, which fills in the rest
            // of the move from the board.
            m = MakeBoardMove(b, m_nSrcPos, m_nAfterPos, promote);
        } else {
            // Not a square at all: keep what the cell says so that the report can show it.
            m.m_nSrcIndex = static_cast<uint8_t>(id);
            m.m_nSrcKind = k.m_nKind;
            m.m_nSrcOwner = k.m_nOwner;
            m.m_nSrcPos = m_nSrcPos;
            m.m_bSrcNari = k.m_bNari;
            m.m_nAfterPos = m_nAfterPos;
            m.m_bAfterNari = promote;
        }
    }
    // Last check against the position. The report prints the move as GetString renders it, and
    // this includes the hand-built record with a non-square destination.
    if (!IsValidInPosition(b, m)) {
        Report(*this, b, "  指し手：" + GetString(m) + "\r\n", source, owner);
        return false;
    }
    out = m;
    return true;
}

}  // namespace marovan
