#pragma once
// The evaluation's answers to the node analysis of the move generator: king safety from the
// king-defence and king-box features, castle scores from the strategy forms.
#include "board/nodeanalysis.h"

namespace marovan {

class CShogiParamManager;

class CEvalNodeKnowledge final : public INodeKnowledge {
public:
    explicit CEvalNodeKnowledge(const CShogiParamManager& param) : m_Param(param) {}
    int KingSafety(const CBoard& board, int side) const override;
    int CastleScore(const CForm& form, const CBoard& board, int side) const override;

private:
    const CShogiParamManager& m_Param;
};

}  // namespace marovan
