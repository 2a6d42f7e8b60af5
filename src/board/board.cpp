/*
 * Makes and takes back moves on the board, marks legal moves and builds king-area keys. Move
 * updates material, hands, the packed hand, pawn-file counts, attack maps and hash together. The
 * caller saves SaveUndo() first, then later gives Undo that info with the same move, newest move
 * first. Undo restores the saved values and piece bytes, then replays the byte journal back to the
 * move's marker, or rebuilds the attack maps when the journal overflowed. MarkLegal plays and
 * undoes each move in place.
 */
#include "board/board.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "board/hashkeys.h"
#include "board/material.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

CBoard::CBoard() {
    // All 256 squares start as kOffBoard, so a square nothing later writes reads as off the board.
    std::memset(m_Board, kOffBoard, sizeof m_Board);
    std::memset(m_BoardInfo, kOffBoard, sizeof m_BoardInfo);
    std::memset(m_nMochigomaNum, 0, sizeof m_nMochigomaNum);
    std::memset(m_nMochigomaList, 0, sizeof m_nMochigomaList);
    std::memset(m_pKiki, 0, sizeof m_pKiki);
    std::memset(m_pKomaKiki, 0, sizeof m_pKomaKiki);
    std::memset(m_pKikiKomaList, 0, sizeof m_pKikiKomaList);
    std::memset(m_pTobiKiki, 0, sizeof m_pTobiKiki);
    std::memset(m_nFuFile, 0, sizeof m_nFuFile);
    std::fill(std::begin(m_nKindFirst), std::end(m_nKindFirst), 0);
    std::fill(std::begin(m_nKindCount), std::end(m_nKindCount), 0);
    std::fill(std::begin(m_nSlider), std::end(m_nSlider), 0);
    // No kings and no computed best capture: -1 is what Oute and King treat as absent.
    m_nKingID[0] = m_nKingID[1] = -1;
    m_nBestCaptureValue[0] = m_nBestCaptureValue[1] = 0;
    m_nBestCaptureTarget[0] = m_nBestCaptureTarget[1] = -1;
    std::memset(m_JournalOffset, 0, sizeof m_JournalOffset);
    std::memset(m_JournalValue, 0, sizeof m_JournalValue);
}

int CBoard::KomaScore(const CKoma& koma) {
    if (!koma.OnBoard()) OutputError("持ち駒なのにCKoma::GetScore()が呼ばれた\r\n");
    return kBoardValue[koma.m_bNari][koma.m_nKind];
}

int CBoard::Oute(int s) const {
    const int king = m_nKingID[s ^ 1];
    if (king < 0) return 0;
    const uint8_t pos = m_Koma[king].m_nPos;
    // A king in hand, as Move leaves one it captured, counts as not attacked.
    return pos == kInHand ? 0 : m_pKiki[s][pos];
}

int CBoard::LastHandPiece(int kind, int side) const {
    // The last entry is the most recently taken piece; -1 means an empty hand.
    const int n = m_nMochigomaNum[side][kind];
    return n > 0 ? m_nMochigomaList[side][kind][n - 1] : -1;
}

// ---------------------------------------------------------------------------------------------
// Move and undo

int CBoard::Move(const CSST& move) {
    // Every call clears the cached best captures, even one that refuses the move.
    m_nBestCaptureTarget[0] = m_nBestCaptureTarget[1] = -1;
    if (move.m_nSrcOwner == kNoSide) {
        OutputError("CBoard::Move()  指し手が無効\r\n");
        return 0;
    }
    // Pass and game-ending records only advance the ply and the side. A pass also complements the
    // hash, the same step an ordinary move uses to flip the side.
    if (move.m_nStatus != kStatusMove) {
        ++m_nTesuu;
        m_nSide ^= 1;
        if (move.m_nStatus == kStatusPass) m_nHash = ~m_nHash;
        return 0;
    }
    // A drop from an empty hand would read before the hand list and leave a count of -1.
    assert(!move.IsDrop() || m_nMochigomaNum[move.m_nSrcOwner & 1][move.m_nSrcKind & 7] > 0);
    if (move.IsDrop() && m_nMochigomaNum[move.m_nSrcOwner & 1][move.m_nSrcKind & 7] <= 0) {
        OutputError("CBoard::Move()  持ち駒にない駒を打つ手\r\n");
        return 0;
    }
    // Marks where this move's journal entries begin; Undo stops there.
    JournalMarker();

    const int side = move.m_nSrcOwner;
    const int id = move.m_nSrcIndex;
    const int kind = move.m_nSrcKind;
    const int to = move.m_nAfterPos;
    const int sign = side == 0 ? 1 : -1;
    const bool capture = move.IsCapture();

    // Material.
    int gain = 0;
    // Material is counted from side 0's view. A capture adds the taken piece's board value plus
    // the hand-value step from n to n+1 pieces held: with none held yet, that is kBoardValue plus
    // kHandValue[k][1] minus kHandValue[k][0].
    if (capture) {
        const int n = m_nMochigomaNum[side][move.m_nGetKind];
        gain += kBoardValue[move.m_bGetNari][move.m_nGetKind] + kHandValue[move.m_nGetKind][n + 1] -
                kHandValue[move.m_nGetKind][n];
    }
    if (move.IsDrop()) {
        const int n = m_nMochigomaNum[side][kind];
        // A drop trades the value of holding n pieces for holding n-1, plus the unpromoted board
        // value.
        gain += kBoardValue[0][kind] + kHandValue[kind][n - 1] - kHandValue[kind][n];
    }
    if (move.m_bAfterNari) gain += kBoardValue[1][kind] - kBoardValue[0][kind];
    m_nKomaDoku += sign * gain;

    CKoma& piece = m_Koma[id];
    if (move.IsDrop()) {
        // Drops take the most recently captured piece; keep the list right even if told another.
        int n = m_nMochigomaNum[side][kind];
        uint8_t* list = m_nMochigomaList[side][kind];
        // If the given piece is not last in the hand list, it is swapped there, so lowering the
        // count removes exactly that piece.
        if (list[n - 1] != id) {
            for (int i = 0; i < n - 1; ++i) {
                if (list[i] == id) std::swap(list[i], list[n - 1]);
            }
        }
        m_nMochigomaNum[side][kind] = --n;
        // The packed hand follows side 0's hand only.
        if (side == 0) m_nMochigomaPack = PackWithCount(m_nMochigomaPack, kind, n);
    } else {
        const int from = move.m_nSrcPos;
        AddKiki(id, from, false);
        if (capture) {
            const int got = move.m_nGetIndex;
            const int gotKind = move.m_nGetKind;
            AddKiki(got, to, false);
            CKoma& captured = m_Koma[got];
            captured.m_nOwner = static_cast<uint8_t>(side);
            captured.m_nPos = kInHand;
            captured.m_bNari = 0;
            int& count = m_nMochigomaNum[side][gotKind];
            m_nMochigomaList[side][gotKind][count] = static_cast<uint8_t>(got);
            ++count;
            // A king capture stops short. Only the board bytes, the piece position, the ply and
            // the side change. The attack maps, hash and pawn counts stay as they were, and 1
            // tells the caller.
            if (gotKind == kKing) {
                // Nothing else may happen to this board but the undo of this move.
                m_Board[from] = kEmpty;
                m_BoardInfo[from] = kEmpty;
                m_Board[to] = static_cast<uint8_t>(id);
                piece.m_nPos = static_cast<uint8_t>(to);
                m_BoardInfo[to] = PieceCode(side, move.m_bSrcNari, kind);
                ++m_nTesuu;
                m_nSide ^= 1;
                return 1;
            }
            if (side == 0) m_nMochigomaPack = PackWithCount(m_nMochigomaPack, gotKind, count);
        }
        m_Board[from] = kEmpty;
        m_BoardInfo[from] = kEmpty;
        OnVacated(from);
    }

    m_Board[to] = static_cast<uint8_t>(id);
    piece.m_nPos = static_cast<uint8_t>(to);
    if (move.m_bAfterNari) piece.m_bNari = 1;
    m_BoardInfo[to] = piece.Code();
    AddKiki(id, to, true);
    OnPlaced(to);

    // A dropped pawn adds one to its file, a promoting pawn takes one away, and a captured
    // unpromoted pawn leaves its owner's file.
    if (kind == kPawn) {
        if (move.IsDrop())
            ++m_nFuFile[side][FileColumn(to)];
        else if (move.m_bAfterNari)
            --m_nFuFile[side][FileColumn(to)];
    }
    if (capture && move.m_nGetKind == kPawn && !move.m_bGetNari) --m_nFuFile[side ^ 1][FileColumn(to)];

    ++m_nTesuu;
    m_nSide ^= 1;

    // Removes the piece at its source (a drop has none), adds it at the destination with its final
    // promotion, and removes any captured piece. The complement then flips the side to move.
    uint64_t h = m_nHash;
    if (!move.IsDrop()) h ^= HashKey(PieceCode(side, move.m_bSrcNari, kind), move.m_nSrcPos);
    h ^= HashKey(PieceCode(side, move.NariAfter(), kind), to);
    if (capture) h ^= HashKey(PieceCode(side ^ 1, move.m_bGetNari, move.m_nGetKind), to);
    m_nHash = ~h;
    return 0;
}

void CBoard::Undo(const CUndoInfo& saved, const CSST& move) {
    --m_nTesuu;
    m_nSide ^= 1;
    m_nBestCaptureTarget[0] = m_nBestCaptureTarget[1] = -1;
    // A pass changed only the ply, the side and the hash.
    if (move.m_nStatus == kStatusPass) {
        m_nHash = saved.m_nHash;
        return;
    }
    m_nKomaDoku = saved.m_nKomaDoku;
    m_nHash = saved.m_nHash;
    m_nMochigomaPack = saved.m_nMochigomaPack;
    m_eStage = saved.m_eStage;
    m_nProgress = saved.m_nProgress;

    const int side = move.m_nSrcOwner;
    const int id = move.m_nSrcIndex;
    const int kind = move.m_nSrcKind;
    const int to = move.m_nAfterPos;
    const bool capture = move.IsCapture();

    CKoma& piece = m_Koma[id];
    piece.m_nKind = static_cast<uint8_t>(kind);
    piece.m_nOwner = static_cast<uint8_t>(side);
    piece.m_nPos = move.m_nSrcPos;
    piece.m_bNari = move.m_bSrcNari;
    // The captured piece returns to its square with its old owner and promotion. Its hand entry is
    // dropped below by lowering the count.
    if (capture) {
        CKoma& captured = m_Koma[move.m_nGetIndex];
        captured.m_nKind = move.m_nGetKind;
        captured.m_nOwner = static_cast<uint8_t>(side ^ 1);
        captured.m_nPos = static_cast<uint8_t>(to);
        captured.m_bNari = move.m_bGetNari;
        m_Board[to] = move.m_nGetIndex;
        m_BoardInfo[to] = captured.Code();
    } else {
        m_Board[to] = kEmpty;
        m_BoardInfo[to] = kEmpty;
    }
    if (move.IsDrop()) {
        int& count = m_nMochigomaNum[side][kind];
        m_nMochigomaList[side][kind][count] = static_cast<uint8_t>(id);
        ++count;
    } else {
        m_Board[move.m_nSrcPos] = static_cast<uint8_t>(id);
        m_BoardInfo[move.m_nSrcPos] = PieceCode(side, move.m_bSrcNari, kind);
        if (capture) --m_nMochigomaNum[side][move.m_nGetKind];
    }

    // Journal intact: bytes are restored newest first up to this move's offset-0 marker, and the
    // length is cut so the marker goes too. Example: length 10 with the marker at index 6 restores
    // entries 9..7 and leaves length 6.
    if (m_nJournalLen <= kJournalSize && !m_bJournalBroken) {
        int n = m_nJournalLen - 1;
        uint8_t* base = reinterpret_cast<uint8_t*>(this);
        while (n >= 0 && m_JournalOffset[n] != 0) {
            base[m_JournalOffset[n]] = m_JournalValue[n];
            --n;
        }
        m_nJournalLen = n < 0 ? 0 : n;
    } else {
        // The journal overflowed while this move was on it: rebuild the maps instead. The rebuilt
        // attacker lists are in another order than the older entries expect, so every undo below
        // this one rebuilds too.
        RebuildKiki();
        m_nJournalLen = saved.m_nJournalStart;
        // The flag stays set while older moves remain on the journal; reaching length 0 or calling
        // CommitMoves clears it.
        m_bJournalBroken = m_nJournalLen > 0;
    }

    if (kind == kPawn) {
        if (move.IsDrop())
            --m_nFuFile[side][FileColumn(to)];
        else if (move.m_bAfterNari)
            ++m_nFuFile[side][FileColumn(to)];
    }
    if (capture && move.m_nGetKind == kPawn && !move.m_bGetNari) ++m_nFuFile[side ^ 1][FileColumn(to)];
}

// ---------------------------------------------------------------------------------------------
// Legality marking and small queries

void CBoard::MarkLegal(CSSTBase& list, bool selective) {
    const int opp = m_nSide ^ 1;
    for (CSST& m : list) {
        // When selective, a board move from a square that no opposing slider attacks directly is
        // marked legal without being played.
        if (selective && !m.IsDrop() && m_pTobiKiki[opp][m.m_nSrcPos] == 0) {
            m.m_nScore = 1;
            continue;
        }
        const CUndoInfo undo = SaveUndo();
        const int mover = m.m_nSrcOwner;
        // A king capture counts as legal. Any other move is legal when, after it, the opponent has
        // no attack on the mover's king.
        if (Move(m) != 0) {
            m.m_nScore = 1;
        } else {
            m.m_nScore = Oute(mover ^ 1) == 0 ? 1 : 0;
        }
        Undo(undo, m);
    }
}

int CBoard::KingNeighbourPressure() const {
    const int me = m_nSide, opp = me ^ 1;
    const CKoma* king = King(opp);
    if (king == nullptr || !king->OnBoard()) return 0;
    const bool goldOrSilverInHand = m_nMochigomaNum[me][kGold] > 0 || m_nMochigomaNum[me][kSilver] > 0;
    for (int d = 0; d < 8; ++d) {
        const int sq = king->m_nPos + kDirOffset[d];
        if (m_Board[sq] == kOffBoard) continue;
        // A neighbour is weak when the side to move attacks it more often than the king's side
        // defends it. It is also weak when it is empty and attacked while the side to move holds a
        // gold or silver that could be dropped there.
        if (m_pKiki[me][sq] > m_pKiki[opp][sq]) return 1;
        if (m_Board[sq] == kEmpty && m_pKiki[me][sq] > 0 && goldOrSilverInHand) return 1;
    }
    return 0;
}

namespace {
uint64_t AreaKey(const CBoard& b, int x0, int x1, int y0, int y1) {
    uint64_t key = 0;
    // The box is clipped to files and ranks 1..9. Each occupied square XORs in its piece code's
    // hash key, so the key depends only on what stands where.
    for (int y = std::max(1, y0); y <= std::min(9, y1); ++y) {
        for (int x = std::max(1, x0); x <= std::min(9, x1); ++x) {
            const int sq = SquareIndex(x, y);
            if (b.m_Board[sq] != kEmpty) key ^= HashKey(b.m_BoardInfo[sq], sq);
        }
    }
    return key;
}
}  // namespace

uint64_t CBoard::KingAreaKeyOwn(int side) const {
    const CKoma* king = King(side);
    if (king == nullptr || !king->OnBoard()) return 0;
    const int x = SquareX(king->m_nPos), y = SquareY(king->m_nPos);
    // Front is toward rank 1 for side 0.
    return side == 0 ? AreaKey(*this, x - 2, x + 2, y - 2, y + 1)
                     : AreaKey(*this, x - 2, x + 2, y - 1, y + 2);
}

bool CBoard::KingAreaKeyEnemy(int side, uint64_t& key) const {
    const CKoma* king = King(side ^ 1);
    key = 0;
    if (king == nullptr || !king->OnBoard()) return false;
    const int x = SquareX(king->m_nPos), y = SquareY(king->m_nPos);
    // The opposing king's box is seven files wide and reaches three ranks in front of that king
    // and two behind it.
    key = side == 0 ? AreaKey(*this, x - 3, x + 3, y - 2, y + 3) : AreaKey(*this, x - 3, x + 3, y - 3, y + 2);
    return true;
}

// Returns 0 as soon as a listed hand piece stands on the board; otherwise returns 1.
int CBoard::CheckHandList() {
    for (int s = 0; s < 2; ++s) {
        for (int k = 0; k < kKindNum; ++k) {
            for (int i = 0; i < m_nMochigomaNum[s][k]; ++i) {
                if (m_Koma[m_nMochigomaList[s][k][i]].OnBoard()) {
                    return 0;
                }
            }
        }
    }
    return 1;
}

}  // namespace marovan
