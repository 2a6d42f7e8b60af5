#pragma once
// CBoard: the position with incrementally kept attack maps (利き), hash key and hands.
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/sst.h"
#include "board/types.h"

namespace marovan {

// What the caller saves before CBoard::Move and hands back to Undo.
struct CUndoInfo {
    int m_nKomaDoku = 0;
    uint64_t m_nHash = 0;
    MochigomaPack m_nMochigomaPack = 0;
    int m_nStage = 0;
    int m_nProgress = 0;
    int m_nJournalStart = 0;  // journal length before the move
};

// The entry a game keeps per position for the repetition rules.
// Positions of problem collections may hold what no game reaches: two unpromoted pawns of a side on a
// file, a piece that can never move again. Record and diagram readers accept them with one warning
// line; moves made from them still follow every rule.
enum class SetupRule : uint8_t { Strict, AllowComposed };

struct CPositionRecord {
    uint8_t m_nSide = 0;
    uint64_t m_nHash = 0;
    MochigomaPack m_nMochigomaPack = 0;
    uint8_t m_bCheck = 0;
};

class CBoard {
public:
    static constexpr int kJournalSize = 16000;
    static constexpr int kKikiListSize = 32;

    CBoard();

    // --- state (the layout the rest of the engine reads directly) ---
    int m_nTesuu = 0;          // moves made since the set-up position
    int m_nSide = 0;           // side to move
    int m_nKomaNum = 0;        // entries in the piece list
    CKoma m_Koma[kMaxPieces];  // KomaID -> piece, sorted by kind after set-up
    int m_nStage = 0;          // 0 序盤, 2 中盤, 1 終盤
    int m_nProgress = 0;       // 進行度
    int m_bHirateStart = 0;    // set up as the even-game start position
    int m_nKomaDoku = 0;       // material: side 0 minus side 1
    uint64_t m_nHash = 0;
    MochigomaPack m_nMochigomaPack = 0;
    uint8_t m_Board[256];      // KomaID on each square; kEmpty, kOffBoard
    uint8_t m_BoardInfo[256];  // piece code on each square; kEmpty, kOffBoard
    int m_nMochigomaNum[2][kKindNum];
    uint8_t m_nMochigomaList[2][kKindNum][36];
    uint8_t m_pKiki[2][256];                         // attacks of a side on a square
    uint8_t m_pKomaKiki[kMaxPieces][256];            // 0, 1 step, 2+d slide, 128+d backed
    uint8_t m_pKikiKomaList[2][256][kKikiListSize];  // attackers, in the order they were added
    uint8_t m_pTobiKiki[2][256];                     // direct sliding attacks of a side
    uint8_t m_nFuFile[2][9];                         // unpromoted pawns of a side on the file column
    int m_nKindFirst[kKindNum];
    int m_nKindCount[kKindNum];
    int m_nSlider[8];
    int m_nSliderNum = 0;
    int m_nKingID[2];
    int m_nBestCaptureValue[2];
    int m_nBestCaptureTarget[2];  // -1 = not computed
    int m_bKikiError = 0;

    // --- operations ---
    // Sorts and indexes the piece list, rebuilds everything derived and checks the position.
    // Returns 1, or 0 with one error line. Outside input must go through SetupChecked instead.
    int Setup();
    // Set-up for positions from outside (files, clipboard, network): also refuses pieces that can
    // never move, a king in hand, two kings of a side and a side not to move in check. Readers fill
    // a scratch board and copy it on success, so that a refused position changes nothing. With
    // AllowComposed, two pawns on a file and pieces that can never move pass with one warning line.
    int SetupChecked(SetupRule rule = SetupRule::Strict);

    CUndoInfo SaveUndo() const {
        return {m_nKomaDoku, m_nHash, m_nMochigomaPack, m_nStage, m_nProgress, m_nJournalLen};
    }
    // Makes a move, pass or game-ending record. Returns 1 when it captured a king.
    int Move(const CSST& move);
    // Takes back the last move (ordinary or pass).
    void Undo(const CUndoInfo& saved, const CSST& move);
    // Forgets the undo journal where the board advances for good (a game's board, record replay).
    void CommitMoves() {
        m_nJournalLen = 0;
        m_bJournalBroken = false;
    }

    // Attacks of side s on the other side's king; 0 when that king is absent.
    int Oute(int s) const;
    bool InCheck() const { return Oute(m_nSide ^ 1) != 0; }
    const CKoma* King(int side) const { return m_nKingID[side] < 0 ? nullptr : &m_Koma[m_nKingID[side]]; }
    int LastHandPiece(int kind, int side) const;
    CPositionRecord PositionRecord() const {
        return {uint8_t(m_nSide), m_nHash, m_nMochigomaPack, uint8_t(InCheck())};
    }

    // Building blocks of set-up, also used after edits.
    void RecalcKomaDoku();
    void RecalcHash();
    void RecalcMochigoma();
    // Counts the unpromoted pawns on each file; 0 when some file holds two of a side.
    int RecalcFuFile();
    void RebuildKiki();

    // Reflects the position left to right and sets it up again.
    int Mirror();
    // Gives `side` every piece of kinds 1..7 the full set has and the board lacks (set-up is the caller's).
    void FillHand(int side);

    // Marks every move of the list with m_nScore 1 (legal) or 0 (own king left attacked).
    void MarkLegal(CSSTBase& list, bool selective);
    // Some square next to the opponent's king is weak for the side to move.
    int KingNeighbourPressure() const;
    // Keys of the pieces round a king (see the evaluation caches).
    uint64_t KingAreaKeyOwn(int side) const;
    bool KingAreaKeyEnemy(int side, uint64_t& key) const;

    int CheckHandList();
    // Rebuilds everything on a snapshot and compares; reports differences; returns 1 when consistent.
    int CheckConsistency();

    // Value of a piece on the board (a piece in hand is reported and valued by its kind).
    static int KomaScore(const CKoma& koma);

    int JournalLength() const { return m_nJournalLen; }

private:
    friend class CBoardTestAccess;

    void ClearDerived();
    void AddKiki(int id, int pos, bool add);
    void AddAttacker(int owner, int t, int id);  // list append and count
    void AddStep(int id, int owner, int t);
    void RemoveStep(int id, int owner, int t);
    void RemoveBackedFrom(int id, int owner, int t, int off);
    void ExtendBacked(int attacker, int p, int dir);
    void OnPlaced(int sq);
    void OnVacated(int sq);
    void DeleteKikiList(int owner, int sq, int id);
    int SetupCore(bool allowTwoPawns = false);
    bool ExtraChecks(std::string& error, bool allowDeadPieces, bool& deadPiece) const;

    void J(uint8_t* p, uint8_t v) {
        const int n = m_nJournalLen++;
        if (n < kJournalSize) {
            m_JournalOffset[n] = static_cast<uint32_t>(p - reinterpret_cast<uint8_t*>(this));
            m_JournalValue[n] = *p;
        }
        *p = v;
    }
    void JournalMarker() {
        const int n = m_nJournalLen++;
        if (n < kJournalSize) m_JournalOffset[n] = 0;
    }

    // Undo journal: offset of a byte in this object and its previous value; offset 0 marks a move's start.
    int m_nJournalLen = 0;
    bool m_bJournalBroken = false;  // older entries no longer match the attacker lists
    uint32_t m_JournalOffset[kJournalSize];
    uint8_t m_JournalValue[kJournalSize];
};

}  // namespace marovan
