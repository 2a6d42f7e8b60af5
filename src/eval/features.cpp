#include "eval/features.h"

#include "board/board.h"
#include "eval/param.h"

namespace marovan {

// Placeholders: each feature reports nothing until its analysis is written, so the evaluation's
// terms that read them are 0 and show as 0 in the breakdown.

int KingDefence(const CBoard&, const CShogiParamManager&, int, std::string*) { return 0; }

void KingBox(const CBoard&, const CShogiParamManager&, int, CKingBox& box, std::string*) { box = CKingBox{}; }

int PromotionThreats(const CBoard&) { return 0; }

void RookFeatures(const CBoard&, CRookFeatures& out) { out = CRookFeatures{}; }

void BishopFeatures(const CBoard&, CBishopFeatures& out) { out = CBishopFeatures{}; }

int LanceFreedom(const CBoard&) { return 0; }

int PawnRanks(const CBoard&, const CShogiParamManager&) { return 0; }

int Silvers(const CBoard&, const CShogiParamManager&) { return 0; }

int LancePin(const CBoard&) { return 0; }

void KingLines(const CBoard&, CKingLines& out) { out = CKingLines{}; }

int GoldSilverOutside(const CBoard&) { return 0; }

void EnteringKing(const CBoard&, const CShogiParamManager&, const CBlend&, int, int, CEnteringKing& out) {
    out = CEnteringKing{};
}

void PawnDropOnKingFile(const CBoard&, int u[2]) { u[0] = u[1] = 0; }

int64_t Knights(const CBoard&, const CShogiParamManager&, const CBlend&) { return 0; }

}  // namespace marovan
