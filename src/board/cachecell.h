#pragma once
// The cells of the position tables: the key of a position, CCacheCell (normal, similar-mate and
// repetition tables) and CCacheTsumeCell (the two mate tables).
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "board/board.h"
#include "board/sst.h"

namespace marovan {

// What identifies a position in every table: board hash (pieces on the board only), Black's packed
// hand and the side to move.
struct CCacheKey {
    uint64_t m_nHash = 0;
    MochigomaPack m_nMochigomaPack = 0;
    uint8_t m_nSide = 0;

    static CCacheKey Of(const CBoard& b) {
        return {b.m_nHash, b.m_nMochigomaPack, static_cast<uint8_t>(b.m_nSide)};
    }
    bool operator==(const CCacheKey&) const = default;
};

// Table mode of the writer ("ハッシュモード").
enum CacheMode : uint8_t {
    kCacheNormal = 1,      // normal search
    kCacheTsumeOute = 2,   // mate search, attacker to move (also the similar-mate table)
    kCacheTsumeUke = 3,    // mate search, defender to move
    kCacheSennichite = 6,  // repetition table
};

// Bound type kept in bits 1-2 of the flags.
enum class CacheBound : uint8_t {
    kExact = 0,
    kLower = 1,  // the score was at least beta
    kUpper = 2,  // the score was at most alpha
};

// A stored score narrows the window (alpha, beta) by its bound. True when it settles the node: the
// score is exact, or the bound leaves nothing between alpha and beta.
inline bool NarrowByBound(CacheBound bound, int score, int& alpha, int& beta) {
    switch (bound) {
        case CacheBound::kUpper:
            if (alpha >= score) return true;
            beta = std::min(beta, score);
            return false;
        case CacheBound::kLower:
            if (score >= beta) return true;
            alpha = std::max(alpha, score);
            return false;
        case CacheBound::kExact:
            return true;
    }
    return true;  // bits 1-2 both set: no bound, taken as exact
}

inline constexpr uint8_t kCacheFlagValid = 0x01;
inline constexpr uint8_t kCacheFlagBoundMask = 0x06;
inline constexpr uint8_t kCacheFlagSrcNari = 0x08;
inline constexpr uint8_t kCacheFlagAfterNari = 0x10;
// Normal tables: a mate threat was found. Repetition table: the side to move was in check.
// Mate tables: written at the end of a full expansion.
inline constexpr uint8_t kCacheFlag5 = 0x20;

inline constexpr uint8_t kCacheNoMoveKind = 255;  // stored move kind byte: no move
inline constexpr int kMateScore = 30000;
// A score at least this large (in magnitude) is a mate; plies to it are 30000 - |score|.
inline constexpr int kMateScoreBound = 29900;

// A mate score counts plies from the root; a table keeps it counted from the position itself, so
// that the same position met at another ply reads the right distance.
constexpr int ScoreToTable(int score, int ply) {
    return score >= kMateScoreBound ? score + ply : score <= -kMateScoreBound ? score - ply : score;
}
constexpr int ScoreFromTable(int score, int ply) {
    return score >= kMateScoreBound ? score - ply : score <= -kMateScoreBound ? score + ply : score;
}

// One cell of CCache (24 bytes). A copy never copies the lock byte: readers get a copy of the
// contents taken under the lock, and assigning into a table cell keeps that cell's lock as it is.
struct CCacheCell {
    uint64_t m_nHash = 0;
    uint32_t m_nMochigomaPack = 0;
    int16_t m_nScore = 0;     // from Black's point of view
    uint8_t m_nMode = 0;      // CacheMode of the writer
    uint8_t m_nSide = 0;      // side to move of the position
    uint8_t m_nDepth = 0;     // remaining search points; 0: never cut off from this cell
    uint8_t m_nRepLevel = 0;  // iteration of the root search that wrote it
    uint8_t m_nFlags = 0;     // kCacheFlag*
    uint8_t m_nSrcKind = 0;   // stored move: kind, kCacheNoMoveKind for none
    uint8_t m_nSrcPos = 0;    // stored move: source, kInHand for a drop
    uint8_t m_nAfterPos = 0;  // stored move: destination, kNoSquare for a pass
    std::atomic<uint8_t> m_nLock{0};
    uint8_t m_nGeneration = 0;  // normal tables: the search that wrote it (the table stamps it)

    CCacheCell() = default;
    CCacheCell(const CCacheCell& o) { CopyFrom(o); }
    CCacheCell& operator=(const CCacheCell& o) {
        if (this != &o) CopyFrom(o);
        return *this;
    }

    bool IsValid() const { return (m_nFlags & kCacheFlagValid) != 0; }
    CacheBound Bound() const { return static_cast<CacheBound>((m_nFlags & kCacheFlagBoundMask) >> 1); }
    bool Flag5() const { return (m_nFlags & kCacheFlag5) != 0; }
    bool HasMove() const { return m_nSrcKind != kCacheNoMoveKind; }
    bool Matches(const CCacheKey& k) const {
        return IsValid() && m_nHash == k.m_nHash && m_nMochigomaPack == k.m_nMochigomaPack &&
               m_nSide == k.m_nSide;
    }
    CCacheKey Key() const { return {m_nHash, m_nMochigomaPack, m_nSide}; }

    // Writes a result: the bound type follows from score, alpha and beta (score <= alpha: upper,
    // score >= beta: lower, else exact). Depth is clamped to 0..255, the score to 16 bits. A move
    // that is neither an ordinary move nor a pass is stored as no move.
    void Set(uint64_t hash, MochigomaPack pack, int score, int alpha, int beta, int side, int mode, int depth,
             int iteration, bool flag5, const CSST& move);
    // Stores only the move bytes and their promotion flags.
    void SetMove(const CSST& move);

    // The stored move rebuilt against the board. True for a move that can be played there, for no
    // move (out is the invalid record) and for a pass; false, with a report in the log, when the move
    // does not fit the board (a hash collision): the caller treats the cell as a miss.
    bool ToMove(const CBoard& board, CSST& out) const;

private:
    void CopyFrom(const CCacheCell& o) {
        m_nHash = o.m_nHash;
        m_nMochigomaPack = o.m_nMochigomaPack;
        m_nScore = o.m_nScore;
        m_nMode = o.m_nMode;
        m_nSide = o.m_nSide;
        m_nDepth = o.m_nDepth;
        m_nRepLevel = o.m_nRepLevel;
        m_nFlags = o.m_nFlags;
        m_nSrcKind = o.m_nSrcKind;
        m_nSrcPos = o.m_nSrcPos;
        m_nAfterPos = o.m_nAfterPos;
        m_nGeneration = o.m_nGeneration;
    }
};
static_assert(sizeof(CCacheCell) == 24);

inline constexpr uint32_t kNoListStart = 0xFFFFFFFFu;

// One cell of CCacheTsume (32 bytes): a CCacheCell plus the position's move list in the move-list
// store. m_nDepth holds the mate-search budget; m_nRepLevel is always 0.
struct CCacheTsumeCell : CCacheCell {
    uint8_t m_nListCount = 0;              // moves stored, at most 120
    uint32_t m_nListStart = kNoListStart;  // first of them in CCacheSST; kNoListStart = no list

    bool HasList() const { return m_nListStart != kNoListStart; }
    // As CCacheCell::Set with iteration 0 and no move list.
    void Set(uint64_t hash, MochigomaPack pack, int score, int alpha, int beta, int side, int mode, int depth,
             bool flag5, const CSST& move) {
        CCacheCell::Set(hash, pack, score, alpha, beta, side, mode, depth, 0, flag5, move);
        m_nListCount = 0;
        m_nListStart = kNoListStart;
    }
};
static_assert(sizeof(CCacheTsumeCell) == 32);

// Hand comparison of two packs, a the position's and b the cell's: 0 equal, 1 a has at least as many
// of every kind, -1 at most as many, -2 neither. The pack leaves a guard bit above every count, so a
// borrow in any count shows in 0x80888888.
constexpr int CompareHands(MochigomaPack a, MochigomaPack b) {
    constexpr uint32_t kGuard = 0x80888888u;
    if (a == b) return 0;
    if (((a - b) & kGuard) == 0) return 1;
    if (((b - a) & kGuard) == 0) return -1;
    return -2;
}

}  // namespace marovan
