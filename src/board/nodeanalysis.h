#pragma once
// The node analysis (局面解析): what the move ordering of one node shares about the position — the
// opponent's best capture (the threat), the pieces round the mover's king and a weight of importance
// for every square. Made at most once per node, on demand, by the move generator.
#include <cstdint>
#include <string>

#include "board/board.h"

namespace marovan {

struct CForm;

// What the analysis needs from the evaluation above the board: the king safety of a side and the
// castle score of a form. The evaluation supplies it; without one both read 0.
class INodeKnowledge {
public:
    virtual ~INodeKnowledge() = default;
    // King defence plus king box of `side`, from its own view (larger is safer); 0 without a king.
    virtual int KingSafety(const CBoard& board, int side) const = 0;
    // How far `side` has built the castle of `form` (256 = complete).
    virtual int CastleScore(const CForm& form, const CBoard& board, int side) const = 0;
};

struct CNodeAnalysis {
    int m_bComputed = 0;

    // The opponent's pieces checking the mover's king (filled only in check).
    int m_nOuteKomaNum = 0;
    uint8_t m_nOuteKoma[kMaxPieces] = {};

    // The opponent's best capture seen from the mover (negative: material about to be lost) and the
    // KomaID it takes, -1 for none.
    int m_nThreatValue = 0;
    int m_nThreatTarget = -1;
    // The opponent's attackers of the threat target's square, sliders first.
    int m_nThreatAttackerNum = 0;
    uint8_t m_nThreatAttacker[kMaxPieces] = {};

    // King safety by side (larger is safer for both sides).
    int m_nKingSafety[2] = {0, 0};

    // The opponent's sliding attackers of the squares next to the mover's king, with their entries.
    int m_nEscapeAttackerNum = 0;
    uint8_t m_nEscapeAttacker[kMaxPieces] = {};
    uint8_t m_nEscapeEntry[kMaxPieces] = {};

    // The opponent's attackers of king-neighbour squares it holds at least evenly.
    int m_nNeighbourAttackerNum = 0;
    uint8_t m_nNeighbourAttacker[kMaxPieces] = {};

    // The opponent's strategy form: form id, castle group id and its castle score (already scaled).
    int m_nFormID = -1;
    int m_nGroupID = -1;
    double m_dCastleScore = 0.0;

    // Importance of each square index.
    int m_nImportance[256] = {};

    // Copies of the generator's threat flags.
    int m_bThreat = 0;
    int m_bInheritedThreat = 0;

    void Reset();
};

// Fills the analysis for the side to move and sets its computed flag. `oppForm` is the strategy form
// of the side not to move and `knowledge` the evaluation's side of it (either may be null).
void MakeNodeAnalysis(CNodeAnalysis& analysis, CBoard& board, const CForm* oppForm,
                      const INodeKnowledge* knowledge);

// The dump of the candidate list (局面解析結果 ...), for the side to move. `oppForm` names the form and
// group ids (null: empty names).
std::string NodeAnalysisText(const CNodeAnalysis& analysis, const CBoard& board, const CForm* oppForm);

}  // namespace marovan
