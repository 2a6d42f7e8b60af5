#include "support/random_position.h"

#include "board/movetemplate.h"

namespace marovan::test {

void SetupRandomPosition(CBoard& b, std::mt19937& rng) {
    auto chance = [&](int n) { return rng() % n == 0; };
    for (;;) {
        b.m_nKomaNum = 0;
        const bool fullSet = chance(2);
        bool pawnOnFile[2][9] = {};
        for (int kind = kKing; kind <= kPawn; ++kind) {
            for (int n = 0; n < kFullSetCount[kind]; ++n) {
                if (kind != kKing && !fullSet && chance(6)) continue;  // left out, as in a handicap
                CKoma k;
                k.m_nKind = static_cast<uint8_t>(kind);
                k.m_nOwner = static_cast<uint8_t>(kind == kKing ? n : rng() % 2);
                k.m_nPos = kInHand;
                if (kind == kKing || !chance(4)) {
                    k.m_bNari = CanPromote(kind) && chance(3) ? 1 : 0;
                    for (int attempt = 0; attempt < 100; ++attempt) {
                        const int sq = SquareIndex(1 + rng() % 9, 1 + rng() % 9);
                        bool taken = false;
                        for (int id = 0; id < b.m_nKomaNum; ++id) taken = taken || b.m_Koma[id].m_nPos == sq;
                        if (taken) continue;
                        if (!k.m_bNari && IsDeadEnd(k.m_nOwner, kind, sq)) continue;
                        if (kind == kPawn && !k.m_bNari && pawnOnFile[k.m_nOwner][FileColumn(sq)]) continue;
                        if (kind == kPawn && !k.m_bNari) pawnOnFile[k.m_nOwner][FileColumn(sq)] = true;
                        k.m_nPos = static_cast<uint8_t>(sq);
                        break;
                    }
                    if (k.m_nPos == kInHand) k.m_bNari = 0;
                }
                b.m_Koma[b.m_nKomaNum++] = k;
            }
        }
        b.m_nSide = static_cast<int>(rng() % 2);
        b.m_nTesuu = static_cast<int>(rng() % 300);
        // Mostly the side not to move stands in check; try again.
        if (b.SetupChecked()) return;
    }
}

}  // namespace marovan::test
