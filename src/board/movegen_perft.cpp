#include "board/movegen_perft.h"

#include "board/legalmoves.h"
#include "board/movegen.h"
#include "board/movegen_util.h"

namespace marovan {

namespace {

// A generator that cuts nothing: ply 0, no extension, no pass, no hash move or killers. It hands out
// every move the search could play here, each once.
CSSTGenParam OpenParam(const CBoard& b) {
    CSSTGenParam p;
    p.m_bInCheck = b.InCheck();
    p.m_nRestPoint = 15;
    return p;
}

// Whether a move handed out by the generator is legal, without making it: in check the generator
// gives only legal evasions, king moves avoid attacked squares, so only pins remain.
bool LegalWithoutMaking(const CBoard& b, const CSST& m, bool inCheck) {
    if (inCheck || m.IsDrop() || m.m_nSrcKind == kKing) return true;
    const int pin = PinOffset(b, m.m_nSrcOwner, KingSquare(b, m.m_nSrcOwner), m.m_nSrcPos);
    if (pin == 0) return true;
    const int d = m.m_nAfterPos - m.m_nSrcPos;
    return pin == 1 || pin == -1 ? RankRow(m.m_nAfterPos) == RankRow(m.m_nSrcPos) : d % pin == 0;
}

uint64_t PerftSearch(CBoard& b, int depth) {
    if (depth == 0) return 1;
    const CSSTGenParam p = OpenParam(b);
    CSSTGen gen(b, p);
    uint64_t n = 0;
    for (CSST m = gen.Next(&b); m.IsValid(); m = gen.Next(&b)) {
        if (depth == 1) {
            n += LegalWithoutMaking(b, m, p.m_bInCheck) ? 1 : 0;
            continue;
        }
        const CUndoInfo u = b.SaveUndo();
        b.Move(m);
        if (b.Oute(b.m_nSide) == 0) n += PerftSearch(b, depth - 1);
        b.Undo(u, m);
    }
    return n;
}

uint64_t PerftLegal(CBoard& b, int depth) {
    if (depth <= 1) return depth == 1 ? static_cast<uint64_t>(CountLegalMoves(b)) : 1;
    CSSTList600 list;
    GenerateLegalMoves(b, list);
    uint64_t n = 0;
    for (const CSST& m : list) {
        const CUndoInfo u = b.SaveUndo();
        b.Move(m);
        n += PerftLegal(b, depth - 1);
        b.Undo(u, m);
    }
    return n;
}

}  // namespace

uint64_t Perft(CBoard& board, int depth, PerftGen gen) {
    return gen == PerftGen::kLegal ? PerftLegal(board, depth) : PerftSearch(board, depth);
}

uint64_t PerftDivide(CBoard& board, int depth, PerftGen gen,
                     const std::function<void(const CSST&, uint64_t)>& each) {
    if (depth < 1) return 1;
    CSSTList600 list;
    if (gen == PerftGen::kLegal) {
        GenerateLegalMoves(board, list);
    } else {
        GenerateSearchMoves(board, list);
    }
    uint64_t total = 0;
    for (const CSST& m : list) {
        const CUndoInfo u = board.SaveUndo();
        board.Move(m);
        const uint64_t n = depth == 1 ? 1 : Perft(board, depth - 1, gen);
        board.Undo(u, m);
        each(m, n);
        total += n;
    }
    return total;
}

}  // namespace marovan
