/*
 * Finds the legal moves of the side to move from the attack maps, without playing them. One
 * templated walker, CLegalWalk, decides legality and hands each move to a sink that collects it,
 * counts it, stops at the first one, or stops at one wanted move. The public functions differ only
 * in their sink and in whether promotions follow the search's policy. The one move ever played on
 * the board is a pawn drop in front of the enemy king: IsPawnDropMate plays it and calls back into
 * the walker through HasLegalMove.
 */
#include "board/legalmoves.h"

#include "board/movegen_util.h"
#include "board/movetemplate.h"

namespace marovan {

namespace {

// What the walk knows about the checks against the side to move.
struct CCheckInfo {
    int m_nCount = 0;      // direct attackers of the king
    int m_nSquare = -1;    // square of the (last found) checker
    int m_nLine = 0;       // offset of a single sliding checker's line toward the king, else 0
    int m_nBeyondNum = 0;  // squares behind the king on the sliding checkers' lines
    int m_nBeyond[8] = {};

    bool IsBeyond(int sq) const {
        for (int i = 0; i < m_nBeyondNum; ++i) {
            if (m_nBeyond[i] == sq) return true;
        }
        return false;
    }
};

// Only direct entries count as checks, so an attack through another piece is skipped. An entry of
// 2 or more encodes a slide direction as e - 2, and the square one step past the king on that line
// is recorded. With zero or several checkers m_nLine is cleared, because blocking can answer only
// a single slider.
CCheckInfo FindChecks(const CBoard& b, int me, int ksq) {
    CCheckInfo c;
    const int opp = me ^ 1;
    if (ksq < 0 || b.m_pKiki[opp][ksq] == 0) return c;
    // The attack count can exceed the stored list, and only the first kKikiListSize attackers are
    // read.
    const int n = b.m_pKiki[opp][ksq] < CBoard::kKikiListSize ? b.m_pKiki[opp][ksq] : CBoard::kKikiListSize;
    const uint8_t* list = b.m_pKikiKomaList[opp][ksq];
    for (int i = 0; i < n; ++i) {
        const uint8_t e = b.m_pKomaKiki[list[i]][ksq];
        if (!IsDirectEntry(e)) continue;
        c.m_nSquare = b.m_Koma[list[i]].m_nPos;
        if (e >= 2) {
            const int off = DirOffset(e - 2, opp);
            if (c.m_nBeyondNum < 8) c.m_nBeyond[c.m_nBeyondNum++] = ksq + off;
            c.m_nLine = off;
        } else {
            c.m_nLine = 0;
        }
        ++c.m_nCount;
    }
    if (c.m_nCount != 1) c.m_nLine = 0;
    return c;
}

// Walks the legal moves of the side to move, handing each to the sink (which may stop the walk by
// returning true). kPolicy narrows the promotion choices to the search's policy.
template <bool kPolicy, typename Sink>
class CLegalWalk {
public:
    CLegalWalk(CBoard& b, Sink& sink) : m_b(b), m_sink(sink), m_me(b.m_nSide), m_opp(b.m_nSide ^ 1) {}

    // Returns true only when the sink stopped the walk. A missing king (KingSquare < 0) also makes
    // FindChecks report no check, so the check branch always has a king. Example: king on 100
    // checked by a slider on 66 with m_nLine 17: t starts at 83, then reaches 66 and stops, so
    // only 83 is tried for blocks.
    bool Run() {
        m_nKing = KingSquare(m_b, m_me);
        const CCheckInfo check = FindChecks(m_b, m_me, m_nKing);
        if (check.m_nCount == 0) {
            if (PieceMoves()) return true;
            if (m_nKing >= 0 && KingMoves(check)) return true;
            return Drops();
        }
        if (KingMoves(check)) return true;
        // Against a double check only a king step can help.
        if (check.m_nCount > 1) return false;
        // A single checker: take it, or stand in its line.
        if (MovesTo(check.m_nSquare)) return true;
        if (check.m_nLine != 0) {
            for (int t = m_nKing - check.m_nLine; t != check.m_nSquare; t -= check.m_nLine) {
                if (MovesTo(t) || DropsOn(t)) return true;
            }
        }
        return false;
    }

private:
    // One board move becomes one sink call per promotion choice that the chosen helper allows. A
    // true from the sink ends the whole walk.
    bool Emit(int from, int to, int kind, int nari) {
        auto f = [&](bool promote) { return m_sink.Board(m_b, from, to, promote); };
        if constexpr (kPolicy) {
            return ForEachPolicyPromotion(m_me, kind, nari, from, to, f);
        } else {
            return ForEachLegalPromotion(m_me, kind, nari, from, to, f);
        }
    }

    // Runs only when not in check, so apart from pins no piece move can expose the king. A pinned
    // piece keeps only the directions along its pin, toward or away from the king.
    bool PieceMoves() {
        const CBoard& b = m_b;
        for (int id = 0; id < b.m_nKomaNum; ++id) {
            const CKoma& k = b.m_Koma[id];
            if (k.m_nOwner != m_me || k.m_nPos == kInHand || k.m_nKind == kKing) continue;
            const int from = k.m_nPos;
            const int pin = PinOffset(b, m_me, m_nKing, from);
            const int cls = MoveClass(k.m_bNari, k.m_nKind);
            for (const int8_t* dp = kDirList[cls]; *dp >= 0; ++dp) {
                const int off = DirOffset(*dp, m_me);
                if (pin != 0 && off != pin && off != -pin) continue;
                // Power 2 marks a sliding direction; anything else is a single step.
                const bool slide = kMovePower[cls][*dp] == 2;
                for (int to = from + off;; to += off) {
                    const uint8_t c = b.m_Board[to];
                    // A slide ends only at a kOffBoard cell or an occupied square, so the board's
                    // border cells bound every walk. An occupied square is emitted only when it
                    // holds an enemy piece.
                    if (c == kOffBoard) break;
                    if (c != kEmpty) {
                        if (CodeOwner(b.m_BoardInfo[to]) != m_me && Emit(from, to, k.m_nKind, k.m_bNari))
                            return true;
                        break;
                    }
                    if (Emit(from, to, k.m_nKind, k.m_bNari)) return true;
                    if (!slide) break;
                }
            }
        }
        return false;
    }

    // A step is refused onto an attacked square, onto an own piece, or onto a square behind the
    // king on a slider's line. The attack map still counts the king as blocking that slider, so
    // such a square looks free although the king would stay on the line.
    bool KingMoves(const CCheckInfo& check) {
        const CBoard& b = m_b;
        for (int d = 0; d < 8; ++d) {
            const int to = m_nKing + kDirOffset[d];
            const uint8_t c = b.m_Board[to];
            if (c == kOffBoard || b.m_pKiki[m_opp][to] != 0) continue;
            if (c != kEmpty && CodeOwner(b.m_BoardInfo[to]) == m_me) continue;
            if (check.m_nBeyondNum != 0 && check.IsBeyond(to)) continue;
            if (m_sink.Board(m_b, m_nKing, to, false)) return true;
        }
        return false;
    }

    // Non-king moves onto sq (empty or the checker's square) by pieces that are not pinned. A pinned
    // piece never answers a check: its line and the check's meet only at the king.
    bool MovesTo(int sq) {
        const CBoard& b = m_b;
        const int n =
            b.m_pKiki[m_me][sq] < CBoard::kKikiListSize ? b.m_pKiki[m_me][sq] : CBoard::kKikiListSize;
        for (int i = 0; i < n; ++i) {
            const int id = b.m_pKikiKomaList[m_me][sq][i];
            // Only direct attacks can move onto the square.
            if (!IsDirectEntry(b.m_pKomaKiki[id][sq])) continue;
            const CKoma& k = b.m_Koma[id];
            if (k.m_nKind == kKing) continue;
            if (PinOffset(b, m_me, m_nKing, k.m_nPos) != 0) continue;
            if (Emit(k.m_nPos, sq, k.m_nKind, k.m_bNari)) return true;
        }
        return false;
    }

    // Square where a pawn drop would check the enemy king (the only drop that can be a pawn-drop mate).
    int PawnMateSquare() const {
        // The square one step forward from the mover into the enemy king, matching the test in
        // IsPawnDropMate; -1 matches no square when there is no enemy king.
        const int oking = KingSquare(m_b, m_opp);
        return oking < 0 ? -1 : oking - DirOffset(1, m_me);
    }

    bool DropsOn(int sq) {
        for (int kind = kRook; kind <= kPawn; ++kind) {
            if (m_b.m_nMochigomaNum[m_me][kind] == 0 || !DropAllowed(m_b, m_me, kind, sq)) continue;
            // The square comparison runs first, so the board is played on only for the single
            // square where a pawn drop checks the king.
            if (kind == kPawn && sq == PawnMateSquare() && IsPawnDropMate(m_b, sq)) continue;
            if (m_sink.Drop(m_b, kind, sq)) return true;
        }
        return false;
    }

    bool Drops() {
        const CBoard& b = m_b;
        const int* hand = b.m_nMochigomaNum[m_me];
        if (!(hand[kRook] | hand[kBishop] | hand[kGold] | hand[kSilver] | hand[kKnight] | hand[kLance] |
              hand[kPawn])) {
            return false;
        }
        // Drops runs only out of check, so any empty square that meets the kind's rank rule
        // counts. FarRowOf row 0 is the mover's last rank. Rook to silver may use every empty
        // square, a knight needs row 2 or beyond, and a lance or pawn row 1 or beyond. These rules
        // stand in for DropAllowed and must stay in step with it. Example: 40 empties, 5 on row 0
        // and 4 on row 1, with a knight in hand gives 31 knight drops.
        if constexpr (Sink::kCounting) {
            // Count by rank and file instead of visiting every drop.
            int rowEmpty[9] = {};
            int fileEmpty[9] = {};  // empties off the last rank, by file column
            for (int i = 0; i < 81; ++i) {
                const int sq = kBoardSquares.sq[i];
                if (b.m_Board[sq] != kEmpty) continue;
                const int row = FarRowOf(m_me, sq);
                ++rowEmpty[row];
                if (row != 0) ++fileEmpty[FileColumn(sq)];
            }
            int all = 0;
            for (int r = 0; r < 9; ++r) all += rowEmpty[r];
            int n = 0;
            for (int kind = kRook; kind <= kSilver; ++kind) {
                if (hand[kind]) n += all;
            }
            if (hand[kKnight]) n += all - rowEmpty[0] - rowEmpty[1];
            if (hand[kLance]) n += all - rowEmpty[0];
            if (hand[kPawn]) {
                for (int f = 0; f < 9; ++f) {
                    // Files flagged in m_nFuFile get no pawn drop, keeping the rule against two
                    // pawns on a file.
                    if (!b.m_nFuFile[m_me][f]) n += fileEmpty[f];
                }
                // At most one pawn drop can mate, so it is subtracted only when it passes the same
                // tests the visiting path uses.
                const int mateSq = PawnMateSquare();
                if (mateSq >= 0 && b.m_Board[mateSq] == kEmpty && DropAllowed(b, m_me, kPawn, mateSq) &&
                    IsPawnDropMate(m_b, mateSq)) {
                    --n;
                }
            }
            m_sink.AddCount(n);
            return false;
        } else {
            for (int i = 0; i < 81; ++i) {
                const int sq = kBoardSquares.sq[i];
                if (b.m_Board[sq] == kEmpty && DropsOn(sq)) return true;
            }
            return false;
        }
    }

    CBoard& m_b;
    Sink& m_sink;
    const int m_me;
    const int m_opp;
    int m_nKing = -1;
};

// Appends every move and never stops the walk.
struct CListSink {
    static constexpr bool kCounting = false;
    CSSTBase& m_out;
    bool Board(const CBoard& b, int from, int to, bool promote) {
        m_out.Add(MakeBoardMove(b, from, to, promote));
        return false;
    }
    bool Drop(const CBoard& b, int kind, int to) {
        m_out.Add(MakeDropMove(b, kind, to));
        return false;
    }
};

// Counts each move. kCounting lets Drops add every drop at once through AddCount.
struct CCountSink {
    static constexpr bool kCounting = true;
    int m_nCount = 0;
    bool Board(const CBoard&, int, int, bool) {
        ++m_nCount;
        return false;
    }
    bool Drop(const CBoard&, int, int) {
        ++m_nCount;
        return false;
    }
    void AddCount(int n) { m_nCount += n; }
};

// Stops at the first legal move, so Run returns true exactly when one exists.
struct CAnySink {
    static constexpr bool kCounting = false;
    bool Board(const CBoard&, int, int, bool) { return true; }
    bool Drop(const CBoard&, int, int) { return true; }
};

// Looks for one move given by source, destination, promotion and drop kind.
struct CFindSink {
    static constexpr bool kCounting = false;
    CSST& m_want;
    bool m_bFound = false;
    // Matches on source, destination and promotion. On a hit the wanted move is rebuilt from the
    // board, which fills its derived fields, and the walk stops.
    bool Board(const CBoard& b, int from, int to, bool promote) {
        if (m_want.m_nSrcPos != from || m_want.m_nAfterPos != to ||
            m_want.m_bAfterNari != (promote ? 1 : 0)) {
            return false;
        }
        m_want = MakeBoardMove(b, from, to, promote);
        m_bFound = true;
        return true;
    }
    // Needs the wanted move to be a drop of the same kind onto the same square, without promotion.
    bool Drop(const CBoard& b, int kind, int to) {
        if (!m_want.IsDrop() || m_want.m_nSrcKind != kind || m_want.m_nAfterPos != to ||
            m_want.m_bAfterNari) {
            return false;
        }
        m_want = MakeDropMove(b, kind, to);
        m_bFound = true;
        return true;
    }
};

}  // namespace

bool IsPawnDropMate(CBoard& board, int sq) {
    const int me = board.m_nSide, opp = me ^ 1;
    const int oking = KingSquare(board, opp);
    // The square is checked again because callers may pass any square.
    if (oking < 0 || sq + DirOffset(1, me) != oking) return false;
    // The king takes an unsupported pawn, or steps to a square we do not attack (the pawn only takes
    // attacks away, so a square free now stays free).
    if (board.m_pKiki[me][sq] == 0) return false;
    for (int d = 0; d < 8; ++d) {
        const int t = oking + kDirOffset[d];
        if (t == sq || board.m_Board[t] == kOffBoard) continue;
        if (board.m_Board[t] != kEmpty && CodeOwner(board.m_BoardInfo[t]) == opp) continue;
        if (board.m_pKiki[me][t] == 0) return false;
    }
    // Another defender may still take the pawn, which the attack counts cannot settle, so the drop
    // is played. HasLegalMove is then asked for the side to move after it, and Undo restores the
    // board before the result is returned.
    const CSST m = MakeDropMove(board, kPawn, sq);
    const CUndoInfo u = board.SaveUndo();
    board.Move(m);
    const bool mate = !HasLegalMove(board);
    board.Undo(u, m);
    return mate;
}

void GenerateLegalMoves(CBoard& board, CSSTBase& out) {
    CListSink sink{out};
    CLegalWalk<false, CListSink>(board, sink).Run();
}

void GeneratePolicyLegalMoves(CBoard& board, CSSTBase& out) {
    CListSink sink{out};
    CLegalWalk<true, CListSink>(board, sink).Run();
}

// Drops made out of check are added by formula rather than visited.
int CountLegalMoves(CBoard& board) {
    CCountSink sink;
    CLegalWalk<false, CCountSink>(board, sink).Run();
    return sink.m_nCount;
}

int CountPolicyLegalMoves(CBoard& board) {
    CCountSink sink;
    CLegalWalk<true, CCountSink>(board, sink).Run();
    return sink.m_nCount;
}

bool HasLegalMove(CBoard& board) {
    CAnySink sink;
    return CLegalWalk<false, CAnySink>(board, sink).Run();
}

// Works on a copy so a failed search leaves the caller's move untouched. On success the sink's
// rebuilt copy replaces it.
bool IsLegalMove(CBoard& board, CSST& move) {
    CSST want = move;
    CFindSink sink{want};
    CLegalWalk<false, CFindSink>(board, sink).Run();
    if (!sink.m_bFound) return false;
    move = want;
    return true;
}

}  // namespace marovan
