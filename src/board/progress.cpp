/*
 * Measures how far a game has gone. ProgressRaw makes one walk over the board and gathers
 * unweighted quantities: the move number, the material after the side to move's best capture, hand
 * values, advance sums by kind, enemy-camp values, enemy attacks on pieces and squares both sides
 * attack. CalcProgress weights and sums these quantities and scales the sum down by 1000. It then
 * lowers the result for missing pieces and maps it to a progress number and a stage, which it
 * stores on the board. ProgressRaw calls BestCapture first, so the captured target can be left out
 * of the walk.
 */
#include "board/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "board/board.h"
#include "board/exchange.h"
#include "board/material.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// Value of a piece standing in the enemy camp (敵陣), by [promoted][kind].
constexpr int kCampBase[2][kKindNum] = {
    {0, 4000, 3000, 4000, 3500, 2500, 2200, 2000},
    {0, 6000, 5000, 4000, 4000, 4000, 4000, 4000},
};
// Bonus per file of closeness to the enemy king's file, by promoted.
constexpr int kCampNearKing[2] = {400, 500};
// Weights of the advance sums (侵攻) by kind.
constexpr int kAdvanceWeight[kKindNum] = {0, 1059, 1259, 1507, 1502, 1146, -131, 847};
// Added once to the advance sum when the best capture has a target.
constexpr int kAdvanceTargetWeight = 6340;
// Handicap adjustment per missing piece (駒落), by kind.
constexpr int kMissingWeight[kKindNum] = {0, 10, 9, 8, 7, 6, 5, 2};

}  // namespace

CProgressRaw ProgressRaw(CBoard& board) {
    CProgressRaw raw;
    int target = -1;
    // A negative target after the call means there is nothing to capture; otherwise that id is
    // skipped in the walk below.
    raw.m_nBestCapture = BestCapture(board, board.m_nSide, &target);
    raw.m_nTesuu = board.m_nTesuu;
    // Material balance is from side 0's view. A balance of -300 with a best capture of 500 gives
    // 200.
    raw.m_nMaterial = std::llabs(int64_t{board.m_nKomaDoku} + raw.m_nBestCapture);
    raw.m_bTargetOnBoard = target >= 0;
    for (int s = 0; s < 2; ++s) {
        for (int kind = kRook; kind <= kPawn; ++kind)
            raw.m_nHand += kHandValue[kind][std::min(board.m_nMochigomaNum[s][kind], 18)];
    }
    for (int id = 0; id < board.m_nKomaNum; ++id) {
        const CKoma& k = board.m_Koma[id];
        if (!k.OnBoard() || id == target) continue;
        const int owner = k.m_nOwner;
        raw.m_nAttacked += board.m_pKiki[owner ^ 1][k.m_nPos];
        if (k.m_nKind == kKing) continue;
        const int row = RankRow(k.m_nPos);
        // Rows advanced from the owner's own back rank. A side 0 piece on RankRow 6 has adv 2.
        // Rook and bishop count |adv - 1| and pawn |adv - 2|, so they add 0 on their home ranks.
        const int adv = owner == 0 ? 8 - row : row;
        switch (k.m_nKind) {
            case kRook:
            case kBishop:
                raw.m_nAdvance[k.m_nKind] += std::abs(adv - 1);
                break;
            case kPawn:
                raw.m_nAdvance[k.m_nKind] += std::abs(adv - 2);
                break;
            default:
                raw.m_nAdvance[k.m_nKind] += adv;
                break;
        }
        // The three ranks farthest from the owner.
        const bool inCamp = owner == 0 ? row <= 2 : row >= 6;
        if (!inCamp) continue;
        raw.m_nCamp += kCampBase[k.m_bNari][k.m_nKind];
        const CKoma* king = board.King(owner ^ 1);
        // With no enemy king on the board, the centre column 4 stands in as its file.
        const int kingColumn = king != nullptr && king->OnBoard() ? FileColumn(king->m_nPos) : 4;
        const int d = std::abs(FileColumn(k.m_nPos) - kingColumn);
        // At distance 0 an unpromoted piece adds 5 * 400 = 2000, and at distance 4 it adds 400.
        if (d <= 4) raw.m_nCamp += (5 - d) * kCampNearKing[k.m_bNari];
    }
    // Squares marked off the board are skipped, whatever their attack counts.
    for (int sq = 0; sq < 256; ++sq) {
        if (board.m_Board[sq] != kOffBoard && board.m_pKiki[0][sq] != 0 && board.m_pKiki[1][sq] != 0)
            ++raw.m_nContested;
    }
    return raw;
}

Stage CalcProgress(CBoard& board, bool log) {
    const CProgressRaw q = ProgressRaw(board);
    const int bestCapture = q.m_nBestCapture;
    // 40 moves give 2276.
    const int64_t a = int64_t{q.m_nTesuu} * 569 / 10;
    const int64_t b = q.m_nMaterial * 287;
    // The fractional factors are cut toward zero by the casts.
    const int64_t c = static_cast<int64_t>(q.m_nHand * 286 * 1.2);
    const int64_t d = static_cast<int64_t>(q.m_nCamp * 2.5);
    int64_t advanceSum = q.m_bTargetOnBoard ? kAdvanceTargetWeight : 0;
    for (int kind = kRook; kind <= kPawn; ++kind) advanceSum += kAdvanceWeight[kind] * q.m_nAdvance[kind];
    const int64_t e = static_cast<int64_t>(advanceSum * 1.5);
    const int64_t f = static_cast<int64_t>(q.m_nAttacked * 703 * 1.5);
    const int64_t g = static_cast<int64_t>(q.m_nContested * 1567 * 1.5);

    int64_t sum = a + b + c + d + e + f + g;
    // A set-up middle-game position has no move number to show how far it is.
    if (sum > 10000 && board.m_nTesuu == 0) sum = static_cast<int64_t>(sum * 1.2);
    const int64_t raw = sum;
    // The working scale: a sum of 75,400 gives 75.
    int64_t s = sum / 1000;

    int handicap = 0;
    // The handicap adjustment applies only when the piece count differs from the full set.
    if (board.m_nKomaNum != kMaxPieces) {
        for (int kind = kRook; kind <= kPawn; ++kind) {
            const int n = board.m_nKindCount[kind];
            // Each piece short of the full count subtracts its kind's weight, so two pieces short
            // at weight 10 give -20. The clamp below keeps the result at 0 or above.
            if (n < kFullSetCount[kind]) handicap += (n - kFullSetCount[kind]) * kMissingWeight[kind];
        }
        s = std::max<int64_t>(s + handicap, 0);
    }

    int progress;
    Stage stage;
    if (board.m_nKindCount[kKing] < 2) {
        // A set-up with one king is a mating problem: full endgame weights. Passing 180 through the
        // compression below would give 165 and leave middle-game weights in.
        s = 180;
        progress = 180;
        stage = Stage::kShuuban;
    } else {
        // Below 60 is the opening stage and below 120 the middle game. Progress grows one-to-one
        // up to 140 and more slowly above it: s = 150 gives 140 + round(10^0.88) = 148.
        stage = s < 60 ? Stage::kJoban : s < 120 ? Stage::kChuuban : Stage::kShuuban;
        progress =
            s <= 140 ? static_cast<int>(s) : 140 + static_cast<int>(std::pow(double(s - 140), 0.88) + 0.5);
    }

    // Each term is shown divided by 1000, the same scale as s.
    if (log) {
        Output(
            Format("進行度：%d(%lld) / 手数:%lld 駒得:%lld(%d,%d) 持駒:%lld 侵攻:%lld 敵陣:%lld 駒利:%lld "
                   "双方の利:%lld "
                   "駒落:%d\r\n",
                   progress, static_cast<long long>(raw), static_cast<long long>(a / 1000),
                   static_cast<long long>(b / 1000), board.m_nKomaDoku, bestCapture,
                   static_cast<long long>(c / 1000), static_cast<long long>(e / 1000),
                   static_cast<long long>(d / 1000), static_cast<long long>(f / 1000),
                   static_cast<long long>(g / 1000), handicap));
    }
    board.m_nProgress = progress;
    board.m_eStage = stage;
    return stage;
}

}  // namespace marovan
