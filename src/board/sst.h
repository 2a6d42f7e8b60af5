#pragma once
// The move record CSST and the move list CSSTBase.
#include <cstdint>

#include "board/types.h"

namespace marovan {

// Record types of m_nStatus.
enum SSTStatus : uint8_t {
    kStatusMove = 0,
    kStatusPass = 1,
    kStatusResign = 2,      // 投了
    kStatusSuspend = 3,     // 中断
    kStatusJishogi = 4,     // 持将棋
    kStatusSennichite = 5,  // 千日手
    kStatusTsumi = 6,       // 詰み
    kStatusTimeUp = 7,      // 切れ負け
    kStatusFoulWin = 8,     // 反則勝ち
    kStatusNyuugyoku = 9,   // 入玉勝ち
    kStatusDraw = 10,       // 引き分け
    kStatusFoulLose = 11,   // 反則負け
};

inline constexpr int16_t kNoScore = 32767;

// One move, or a special record (pass, game end). Plain data, copied by value.
struct CSST {
    uint8_t m_nSrcIndex = 0;        // KomaID of the moving piece
    uint8_t m_nSrcKind = 0;         // kind before the move
    uint8_t m_nSrcOwner = kNoSide;  // side that moves; 255 = invalid record
    uint8_t m_nSrcPos = kInHand;    // source square; 255 = drop
    uint8_t m_bSrcNari = 0;         // the piece was promoted already
    uint8_t m_nAfterPos = kNoSquare;
    uint8_t m_bAfterNari = 0;   // this move promotes
    uint8_t m_nGetIndex = 255;  // KomaID captured; 255 = none
    uint8_t m_nGetKind = 0;
    uint8_t m_bGetNari = 0;
    uint8_t m_nStatus = kStatusMove;
    uint8_t m_nGenPhase = 0;
    uint8_t m_nDeductPoint = 0;  // depth points searching this move costs
    uint8_t m_bTsumeChecked = 0;
    int8_t m_nSennnichite = 0;
    int16_t m_nScore = 0;
    int16_t m_nResultScore = 0;

    bool IsValid() const { return m_nSrcOwner != kNoSide; }
    bool IsDrop() const { return m_nSrcPos == kInHand; }
    bool IsCapture() const { return m_nGetIndex != 255; }
    bool IsOrdinary() const { return IsValid() && m_nStatus == kStatusMove; }
    bool IsPass() const { return IsValid() && m_nStatus == kStatusPass; }
    // Promoted after the move.
    bool NariAfter() const { return m_bSrcNari || m_bAfterNari; }
    // Same move: the fields that say what is played, not the search's annotations.
    bool SameMove(const CSST& o) const {
        return m_nSrcOwner == o.m_nSrcOwner && m_nStatus == o.m_nStatus && m_nSrcPos == o.m_nSrcPos &&
               m_nAfterPos == o.m_nAfterPos && m_bAfterNari == o.m_bAfterNari && m_nSrcKind == o.m_nSrcKind &&
               m_bSrcNari == o.m_bSrcNari;
    }
    bool operator==(const CSST&) const = default;

    static CSST Invalid() { return CSST{}; }
    static CSST Pass(int side) {
        CSST m;
        m.m_nSrcOwner = static_cast<uint8_t>(side);
        m.m_nStatus = kStatusPass;
        return m;
    }
    // A game-ending record (status 2..11) of the given side.
    static CSST Special(int side, SSTStatus status) {
        CSST m;
        m.m_nSrcOwner = static_cast<uint8_t>(side);
        m.m_nStatus = status;
        return m;
    }
};
static_assert(sizeof(CSST) == 20);

// A move list: a view over storage owned by a holder (CSSTList<N>) or by someone else.
class CSSTBase {
public:
    CSSTBase(CSST* storage, int capacity) : m_pList(storage), m_nCapacity(capacity) {}
    CSSTBase(const CSSTBase&) = delete;
    CSSTBase& operator=(const CSSTBase&) = delete;

    int m_nSize = 0;

    int Size() const { return m_nSize; }
    int Capacity() const { return m_nCapacity; }
    void Clear() { m_nSize = 0; }
    CSST* Data() { return m_pList; }
    const CSST* Data() const { return m_pList; }
    CSST& operator[](int i) { return m_pList[i]; }
    const CSST& operator[](int i) const { return m_pList[i]; }
    CSST* begin() { return m_pList; }
    CSST* end() { return m_pList + m_nSize; }
    const CSST* begin() const { return m_pList; }
    const CSST* end() const { return m_pList + m_nSize; }

    // Copies another list (nullptr empties this one), clamped to both capacities.
    void Set(const CSSTBase* source);
    // Appends all of another list, or nothing when it would not fit.
    bool AddList(const CSSTBase& other);
    // Appends one move; a full list drops it.
    void Add(const CSST& move) {
        if (m_nSize < m_nCapacity) m_pList[m_nSize++] = move;
    }
    // The move at an index, or nullptr outside the list.
    const CSST* Get(int index) const { return index >= 0 && index < m_nSize ? &m_pList[index] : nullptr; }
    CSST* Get(int index) { return index >= 0 && index < m_nSize ? &m_pList[index] : nullptr; }
    void ToFirst(int index);
    void ToLast(int index);
    // Orders by m_nScore descending (selection sort: the first of equal maxima goes first).
    void SortByScore();
    // Sorts, then cuts before the first move past minCount that scores below the threshold and
    // differently from the move before it. Returns the number kept.
    int SortAndCut(int threshold, int minCount);
    // Deletes every move scoring exactly `score`, keeping the order of the others.
    void RemoveByScore(int score);
    // Depth cost of every move from its ordering score; base 0 means 55.
    void SetDeductPoints(int base);
    // Writes every move, one a line, to the output channel.
    void Dump() const;

private:
    CSST* m_pList;
    int m_nCapacity;
};

// A move list holding its own storage.
template <int N>
class CSSTList : public CSSTBase {
public:
    CSSTList() : CSSTBase(m_Storage, N) {}
    CSSTList(const CSSTList& o) : CSSTBase(m_Storage, N) { Set(&o); }
    CSSTList& operator=(const CSSTList& o) {
        if (this != &o) Set(&o);
        return *this;
    }

private:
    CSST m_Storage[N];
};

using CSSTList8 = CSSTList<8>;
using CSSTList64 = CSSTList<64>;
using CSSTList600 = CSSTList<600>;
using CSSTList3000 = CSSTList<3000>;

// Depth cost of one move from its ordering score (the rule of SetDeductPoints).
int DeductPointFor(const CSST& move, int base);

}  // namespace marovan
