#pragma once
// The node analysis (局面解析): what the move ordering of one node shares about the position — the
// opponent's best capture (the threat), the pieces round the mover's king and a weight of importance
// for every square. Made at most once per node, on demand, by the move generator.
#include <cstdint>

#include "board/board.h"

namespace marovan {

struct CForm;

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
// of the side not to move (none allowed).
void MakeNodeAnalysis(CNodeAnalysis& analysis, CBoard& board, const CForm* oppForm);

}  // namespace marovan
