/*
 * Scores and sorts a position's moves the way the search's move generator does. Each side's
 * strategy form comes from ChooseForm, driven by a small fixed-seed generator, so the random draws
 * start from the same state on every call.
 */
#include "app/orderedmoves.h"

#include <cstdint>
#include <memory>

#include "board/nodeanalysis.h"
#include "board/orderingscore.h"
#include "eval/formchoice.h"

namespace marovan {

const CForm* AnyForm(const CBoard& board, int side, const CFormList& forms) {
    // A linear congruential generator restarted at 1 on every call; each draw yields 15 bits
    // (0..32767) taken from the upper half of the state.
    uint32_t state = 1;
    auto random = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7fff);
    };
    return ChooseForm(board, side, forms, kAnyForm, false, random);
}

void ScoreAndSortMoves(CBoard& board, const CSST* last, const CFormList& forms,
                       const INodeKnowledge& knowledge, CSSTBase& moves) {
    const int me = board.m_nSide;
    // On the first ply no forms are chosen, so both form pointers stay null.
    const bool chooseForms = board.m_nTesuu > 1;
    const CForm* own = chooseForms ? AnyForm(board, me, forms) : nullptr;
    const CForm* opp = chooseForms ? AnyForm(board, me ^ 1, forms) : nullptr;
    auto analysis = std::make_unique<CNodeAnalysis>();
    analysis->Reset();
    MakeNodeAnalysis(*analysis, board, opp, &knowledge);
    COrderingInput in;
    in.m_pLastSST = last;
    in.m_pForm = own;
    in.m_pAnalysis = analysis.get();
    for (CSST& m : moves) SetOrderingScore(m, board, in);
    moves.SortByScore();
}

}  // namespace marovan
