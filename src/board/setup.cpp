// Set-up: from a piece list (and side to move) to a fully indexed board.
#include <algorithm>
#include <cstring>

#include "board/board.h"
#include "board/hashkeys.h"
#include "board/material.h"
#include "eval/progress.h"
#include "platform/output.h"

namespace marovan {

// Rebuilds the hand from every piece not on the board. The id list keeps at most 36 ids per kind,
// but the count goes on past that. The pack holds only side 0's counts for rook..pawn.
void CBoard::RecalcMochigoma() {
    std::memset(m_nMochigomaNum, 0, sizeof m_nMochigomaNum);
    for (int id = 0; id < m_nKomaNum; ++id) {
        const CKoma& k = m_Koma[id];
        if (k.OnBoard()) continue;
        int& n = m_nMochigomaNum[k.m_nOwner][k.m_nKind];
        if (n < 36) m_nMochigomaList[k.m_nOwner][k.m_nKind][n] = static_cast<uint8_t>(id);
        ++n;
    }
    m_nMochigomaPack = 0;
    for (int kind = kRook; kind <= kPawn; ++kind) {
        m_nMochigomaPack = PackWithCount(m_nMochigomaPack, kind, m_nMochigomaNum[0][kind]);
    }
}

// Material from side 0's view: hand values with counts capped at 18, plus board values, with side
// 1's subtracted. A king on the board uses kKingSetupValue.
void CBoard::RecalcKomaDoku() {
    int total = 0;
    for (int s = 0; s < 2; ++s) {
        const int sign = s == 0 ? 1 : -1;
        for (int kind = 0; kind < kKindNum; ++kind)
            total += sign * kHandValue[kind][std::min(m_nMochigomaNum[s][kind], 18)];
    }
    for (int id = 0; id < m_nKomaNum; ++id) {
        const CKoma& k = m_Koma[id];
        if (!k.OnBoard()) continue;
        const int v = k.m_nKind == kKing ? kKingSetupValue : kBoardValue[k.m_bNari][k.m_nKind];
        total += k.m_nOwner == 0 ? v : -v;
    }
    m_nKomaDoku = total;
}

// Hands are not in the hash. Complementing it for side 1 to move gives the same placement with the
// other side to move a different hash.
void CBoard::RecalcHash() {
    uint64_t h = 0;
    for (int id = 0; id < m_nKomaNum; ++id) {
        const CKoma& k = m_Koma[id];
        if (k.OnBoard()) h ^= HashKey(k.Code(), k.m_nPos);
    }
    m_nHash = m_nSide == 0 ? h : ~h;
}

// Counts unpromoted pawns per owner and file. It returns 0 if any file holds two, yet still fills
// every count.
int CBoard::RecalcFuFile() {
    std::memset(m_nFuFile, 0, sizeof m_nFuFile);
    int ok = 1;
    for (int id = 0; id < m_nKomaNum; ++id) {
        const CKoma& k = m_Koma[id];
        if (!k.OnBoard() || k.m_nKind != kPawn || k.m_bNari) continue;
        uint8_t& count = m_nFuFile[k.m_nOwner][FileColumn(k.m_nPos)];
        if (count) ok = 0;
        ++count;
    }
    return ok;
}

int CBoard::SetupCore(bool allowTwoPawns) {
    m_bKikiError = 0;
    m_nStage = 0;
    m_nProgress = 0;
    m_nBestCaptureTarget[0] = m_nBestCaptureTarget[1] = -1;
    m_nJournalLen = 0;
    m_bJournalBroken = false;
    if (m_nKomaNum > kMaxPieces || m_nKomaNum < 0) {
        OutputError("[ERROR] 駒の数が40を超えています\r\n");
        return 0;
    }
    // Sorts by kind so that each kind's pieces lie together, which m_nKindFirst and m_nKindCount
    // rely on. Ids change here.
    for (int i = 0; i < m_nKomaNum; ++i) {
        int smallest = i;
        for (int j = i + 1; j < m_nKomaNum; ++j) {
            if (m_Koma[j].m_nKind < m_Koma[smallest].m_nKind) smallest = j;
        }
        if (smallest != i) std::swap(m_Koma[i], m_Koma[smallest]);
    }
    // The check relies on kings sorting first, so a non-king at id 0 means there is no king.
    if (m_nKomaNum == 0 || m_Koma[0].m_nKind != kKing) {
        OutputError("玉が１つも無い\r\n");
        return 0;
    }
    // With two kings, side 0's king takes id 0.
    if (m_nKomaNum >= 2 && m_Koma[1].m_nKind == kKing && m_Koma[0].m_nOwner == 1)
        std::swap(m_Koma[0], m_Koma[1]);
    m_nKingID[0] = m_nKingID[1] = -1;
    // A side without a king keeps -1.
    for (int id = 0; id < m_nKomaNum && m_Koma[id].m_nKind == kKing; ++id) {
        if (m_nKingID[m_Koma[id].m_nOwner] < 0) m_nKingID[m_Koma[id].m_nOwner] = id;
    }

    for (int sq = 0; sq < 256; ++sq) m_Board[sq] = IsBoardSquare(sq) ? kEmpty : kOffBoard;
    // Both maps start out with empty and off-board markers alike. m_Board then gets piece ids and
    // m_BoardInfo piece codes.
    std::memcpy(m_BoardInfo, m_Board, sizeof m_Board);
    for (int id = 0; id < m_nKomaNum; ++id) {
        const CKoma& k = m_Koma[id];
        if (!k.OnBoard()) continue;
        // A square taken twice or a position off the board would corrupt every map built from it.
        if (!IsBoardSquare(k.m_nPos) || k.m_nOwner > 1 || k.m_bNari > 1) {
            OutputError("駒の位置が不正です\r\n");
            return 0;
        }
        if (m_Board[k.m_nPos] != kEmpty) {
            OutputError("同じ升に駒が２つあります\r\n");
            return 0;
        }
        m_Board[k.m_nPos] = static_cast<uint8_t>(id);
        m_BoardInfo[k.m_nPos] = k.Code();
    }

    RecalcMochigoma();
    std::fill(std::begin(m_nKindCount), std::end(m_nKindCount), 0);
    // Absent kinds keep m_nKomaNum as first id. Walking down the list leaves the lowest id of each
    // kind.
    std::fill(std::begin(m_nKindFirst), std::end(m_nKindFirst), m_nKomaNum);
    m_nSliderNum = 0;
    for (int id = m_nKomaNum - 1; id >= 0; --id) {
        const int kind = m_Koma[id].m_nKind;
        m_nKindFirst[kind] = id;
        ++m_nKindCount[kind];
    }
    for (int id = 0; id < m_nKomaNum; ++id) {
        const int kind = m_Koma[id].m_nKind;
        // At most 8 sliders are listed.
        if ((kind == kRook || kind == kBishop || kind == kLance) && m_nSliderNum < 8)
            m_nSlider[m_nSliderNum++] = id;
    }
    for (int kind = 0; kind < kKindNum; ++kind) {
        if (m_nKindCount[kind] > kFullSetCount[kind]) {
            OutputError("駒数に誤りがあります\r\n");
            return 0;
        }
    }

    // The maps are built only after every piece is placed. The material calculation needs the hand
    // counts from RecalcMochigoma above.
    RebuildKiki();
    RecalcKomaDoku();
    RecalcHash();
    // When two pawns are allowed, the per-file counts are still filled for SetupChecked.
    if (!RecalcFuFile() && !allowTwoPawns) {
        OutputError("二歩です\r\n");
        return 0;
    }
    // Runs last because it reads the attack maps and the material balance.
    CalcProgress(*this);
    return 1;
}

int CBoard::Setup() { return SetupCore(); }

// Checks that SetupCore does not make. With allowDeadPieces, a piece with no move only sets
// deadPiece and the scan goes on.
bool CBoard::ExtraChecks(std::string& error, bool allowDeadPieces, bool& deadPiece) const {
    deadPiece = false;
    for (int id = 0; id < m_nKomaNum; ++id) {
        const CKoma& k = m_Koma[id];
        if (k.m_nKind == kKing && !k.OnBoard()) {
            error = "持駒に玉があります\r\n";
            return false;
        }
        if (k.m_bNari && !CanPromote(k.m_nKind)) {
            error = "成れない駒が成っています\r\n";
            return false;
        }
        if (!k.OnBoard() || k.m_bNari) continue;
        // Rows counted from the owner's far edge: 0 is the last rank.
        const int row = k.m_nOwner == 0 ? RankRow(k.m_nPos) : 8 - RankRow(k.m_nPos);
        // Pawn and lance on the last rank, or a knight on either of the last two.
        if (((k.m_nKind == kPawn || k.m_nKind == kLance) && row == 0) || (k.m_nKind == kKnight && row <= 1)) {
            if (allowDeadPieces) {
                deadPiece = true;
                continue;
            }
            error = "行き所のない駒があります\r\n";
            return false;
        }
    }
    if (m_nKindCount[kKing] == 2 && m_Koma[0].m_nOwner == m_Koma[1].m_nOwner) {
        error = "同じ側の玉が２つあります\r\n";
        return false;
    }
    // The error names the king of the side not to move.
    if (Oute(m_nSide) != 0) {
        error = "手番でない側の玉に王手がかかっています\r\n";
        return false;
    }
    return true;
}

// A composed position passes with two pawns or pieces that cannot move. It gets a warning instead
// of an error.
int CBoard::SetupChecked(SetupRule rule) {
    const bool composed = rule == SetupRule::AllowComposed;
    if (!SetupCore(composed)) return 0;
    std::string error;
    bool deadPiece = false;
    if (!ExtraChecks(error, composed, deadPiece)) {
        OutputError(error);
        return 0;
    }
    bool twoPawns = false;
    // SetupCore passed two pawns silently when allowed, so the file counts are scanned here.
    for (const auto& side : m_nFuFile) {
        for (uint8_t count : side) twoPawns |= count > 1;
    }
    if (twoPawns || deadPiece) {
        const char* what = twoPawns && deadPiece ? "二歩と行き所のない駒"
                           : twoPawns            ? "二歩"
                                                 : "行き所のない駒";
        Output(
            std::string("警告：実戦では現れない局面です（") + what + "）。指し手は通常のルールで扱います\r\n",
            colour::kDarkRed);
    }
    return 1;
}

// Adds each kind's missing pieces up to the full set to side's hand, stopping at kMaxPieces. Only
// m_Koma and m_nKomaNum change; hand counts and maps follow on the next set-up.
void CBoard::FillHand(int side) {
    int have[kKindNum] = {};
    for (int id = 0; id < m_nKomaNum; ++id) ++have[m_Koma[id].m_nKind];
    for (int kind = kRook; kind <= kPawn; ++kind) {
        for (int n = have[kind]; n < kFullSetCount[kind] && m_nKomaNum < kMaxPieces; ++n) {
            m_Koma[m_nKomaNum++] = CKoma{static_cast<uint8_t>(kind), static_cast<uint8_t>(side), kInHand, 0};
        }
    }
}

// Reflects each file as x to 10 - x, keeping the rank, so file 3 becomes 7. Setup then re-indexes
// the board, and its result is returned.
int CBoard::Mirror() {
    for (int id = 0; id < m_nKomaNum; ++id) {
        CKoma& k = m_Koma[id];
        if (k.OnBoard())
            k.m_nPos = static_cast<uint8_t>(SquareIndex(10 - SquareX(k.m_nPos), SquareY(k.m_nPos)));
    }
    return Setup();
}

}  // namespace marovan
