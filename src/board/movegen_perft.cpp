#include "board/movegen_perft.h"

#include "board/legalmoves.h"

namespace marovan {

namespace {

void Generate(CBoard& b, CSSTBase& list, PerftGen gen) {
    if (gen == PerftGen::kLegal) {
        GenerateLegalMoves(b, list);
    } else {
        GeneratePolicyLegalMoves(b, list);
    }
}

int Count(CBoard& b, PerftGen gen) { return gen == PerftGen::kLegal ? CountLegalMoves(b) : CountPolicyLegalMoves(b); }

uint64_t PerftRec(CBoard& b, int depth, PerftGen gen) {
    if (depth <= 1) return depth == 1 ? static_cast<uint64_t>(Count(b, gen)) : 1;
    CSSTList600 list;
    Generate(b, list, gen);
    uint64_t n = 0;
    for (const CSST& m : list) {
        const CUndoInfo u = b.SaveUndo();
        b.Move(m);
        n += PerftRec(b, depth - 1, gen);
        b.Undo(u, m);
    }
    return n;
}

}  // namespace

uint64_t Perft(CBoard& board, int depth, PerftGen gen) { return PerftRec(board, depth, gen); }

uint64_t PerftDivide(CBoard& board, int depth, PerftGen gen, const std::function<void(const CSST&, uint64_t)>& each) {
    if (depth < 1) return 1;
    CSSTList600 list;
    Generate(board, list, gen);
    uint64_t total = 0;
    for (const CSST& m : list) {
        const CUndoInfo u = board.SaveUndo();
        board.Move(m);
        const uint64_t n = PerftRec(board, depth - 1, gen);
        board.Undo(u, m);
        each(m, n);
        total += n;
    }
    return total;
}

}  // namespace marovan
