/*
 * Decides repetition and entering-king wins. CheckSennnichite compares the board's position record
 * with earlier records by side to move, hash and packed hand. It counts the matches and tracks
 * whether the chain of checks has held since the first match. CheckSennnichiteAfter plays a move,
 * classifies the resulting position and undoes the move. CheckNyuugyoku counts declaration points
 * for the side to move.
 */
#include "board/rules.h"

#include <string>

#include "board/movetemplate.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

constexpr const char* kMarkRow = "■■■■■■■■■■■■■■■■■■■■■■■\r\n";
// The square rows around a repetition report stand out from the ordinary lines.
constexpr Rgb kMarkColour = colour::kDarkGreen;

bool SamePosition(const CPositionRecord& a, const CPositionRecord& b) {
    // The hash covers only placement and side to move, so the packed hand counts must match as
    // well.
    return a.m_nSide == b.m_nSide && a.m_nHash == b.m_nHash && a.m_nMochigomaPack == b.m_nMochigomaPack;
}

}  // namespace

int CheckSennnichite(const CBoard& board, const CPositionRecord* records, int count, bool log) {
    const CPositionRecord now = board.PositionRecord();
    const bool check = now.m_bCheck != 0;
    int matches = 0;
    bool perpetual = false;
    std::string where;
    for (int n = 0; n < count; ++n) {
        const CPositionRecord& r = records[n];
        if (SamePosition(r, now)) {
            // The chain starts from the current position's check flag at the first match; later
            // matches leave it alone.
            if (matches++ == 0) perpetual = check;
            if (log) where += Format(" %d", n);
        } else if (r.m_nSide == now.m_nSide && !r.m_bCheck) {
            // Any position of this side to move without check since the first occurrence breaks
            // the chain of checks.
            perpetual = false;
        }
    }
    // The current position counts as one occurrence. Two earlier matches give 3, which is a loss
    // under continuous check and otherwise -2.
    const int occurrences = matches + 1;
    const int result = perpetual && occurrences >= 3 ? kSennnichiteOuteLoss
                       : occurrences >= 4            ? kSennnichiteDraw
                                                     : -matches;
    if (log && matches > 0) {
        Output(kMarkRow, kMarkColour);
        Output(Format("過去に同じ局面があった:%d回目\r\n", occurrences));
        Output("同じ局面：" + where + "\r\n");
        if (result == kSennnichiteOuteLoss) {
            OutputError("★★★ 連続王手の千日手（負け） ★★★\r\n");
        } else if (result == kSennnichiteDraw) {
            OutputError("★★★ 千日手(引き分け) ★★★\r\n");
        }
        Output(kMarkRow, kMarkColour);
    }
    return result;
}

int CheckSennnichiteAfter(CBoard& board, const CSST& move, const CPositionRecord* records, int count) {
    const CUndoInfo saved = board.SaveUndo();
    // Move must be undone on both paths so the board is returned unchanged.
    if (board.Move(move) != 0) {
        // A king capture leaves only the undo possible; it repeats nothing.
        board.Undo(saved, move);
        return kSennnichiteNew;
    }
    const int result = CheckSennnichite(board, records, count, false);
    board.Undo(saved, move);
    return result;
}

int CheckNyuugyoku(const CBoard& board) {
    const int side = board.m_nSide;
    const CKoma* king = board.King(side);
    // The king must stand in its zone and must not be in check.
    if (king == nullptr || !king->OnBoard() || !InZone(side, king->m_nPos) || board.InCheck()) return 0;
    int points = 0, inCamp = 0;
    for (int id = 0; id < board.m_nKomaNum; ++id) {
        const CKoma& k = board.m_Koma[id];
        if (k.m_nOwner != side || k.m_nKind == kKing) continue;
        if (k.OnBoard()) {
            if (!InZone(side, k.m_nPos)) continue;
            ++inCamp;
        }
        // Pieces in hand count as well as those in the zone. Rook and bishop are worth 5 and every
        // other piece 1; the king is excluded.
        points += k.m_nKind == kRook || k.m_nKind == kBishop ? 5 : 1;
    }
    // Side 0 needs 28 points and side 1 needs 27. Both need at least 10 pieces besides the king
    // inside the zone.
    const int needed = side == 0 ? 28 : 27;
    return points >= needed && inCamp > 9 ? 1 : 0;
}

}  // namespace marovan
