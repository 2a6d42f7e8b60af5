/*
 * Keeps one ply's killer moves in a fixed list of eight, most recent first, behind a one-byte
 * spinlock. Every method holds the lock for its whole body. Assignment snapshots the source under
 * the source's lock before it takes its own, so the two locks are never held at once.
 */
#include "board/killermoves.h"

#include "platform/output.h"
#include "platform/spinlock.h"

namespace marovan {

namespace {

bool SameKiller(const CSST& a, const CSST& b) {
    return a.m_nSrcIndex == b.m_nSrcIndex && a.m_nSrcKind == b.m_nSrcKind && a.m_nSrcOwner == b.m_nSrcOwner &&
           a.m_nSrcPos == b.m_nSrcPos && a.m_bSrcNari == b.m_bSrcNari && a.m_nAfterPos == b.m_nAfterPos &&
           a.m_bAfterNari == b.m_bAfterNari;
}

}  // namespace

CSSTKillerMoves::CSSTKillerMoves(const CSSTKillerMoves& o) {
    CSpinGuard guard(o.m_nLock);
    m_List.Set(&o.m_List);
}

// Copying into a local first releases o's lock before this one is taken, so two lists assigned to
// each other from different threads cannot deadlock.
CSSTKillerMoves& CSSTKillerMoves::operator=(const CSSTKillerMoves& o) {
    if (this == &o) return *this;
    CSSTList8 copy;
    o.CopyTo(copy);
    CSpinGuard guard(m_nLock);
    m_List.Set(&copy);
    return *this;
}

void CSSTKillerMoves::AddUniq(const CSST& move) {
    if (!move.IsOrdinary()) return;
    CSpinGuard guard(m_nLock);
    // The list is a fixed inline array; these only fire if something overwrote it.
    const auto check = [this](const char* capacity, const char* size, const char* storage) {
        const auto* data = reinterpret_cast<const char*>(m_List.Data());
        const auto* self = reinterpret_cast<const char*>(&m_List);
        if (m_List.Capacity() != kCapacity) OutputError(capacity);
        if (m_List.m_nSize > kCapacity || m_List.m_nSize < 0) OutputError(size);
        if (data < self || data >= self + sizeof(m_List)) OutputError(storage);
    };
    check("CSSTKillerMoves::AddUniq() ERR01 \r\n", "CSSTKillerMoves::AddUniq() ERR03 \r\n",
          "CSSTKillerMoves::AddUniq() ERR04 \r\n");
    // After the error is reported, a corrupt size is clamped so the shifting below stays inside
    // the eight slots.
    if (m_List.m_nSize > kCapacity || m_List.m_nSize < 0) m_List.m_nSize = kCapacity;
    // at is the slot the move vacates. A new move appends when the list is not full, and the last
    // entry drops when it is; a duplicate found at i replaces that. Example: A B C plus B gives
    // at=1 and B A C, with the size kept at 3; size grows only when at equals it.
    int at = m_List.m_nSize < kCapacity ? m_List.m_nSize : kCapacity - 1;  // slot that is given up
    for (int i = 0; i < m_List.m_nSize; ++i) {
        if (SameKiller(m_List[i], move)) {
            at = i;
            break;
        }
    }
    for (int i = at; i > 0; --i) m_List[i] = m_List[i - 1];
    m_List[0] = move;
    if (at == m_List.m_nSize) ++m_List.m_nSize;
    check("CSSTKillerMoves::AddUniq() ERR10 \r\n", "CSSTKillerMoves::AddUniq() ERR12 \r\n",
          "CSSTKillerMoves::AddUniq() ERR13 \r\n");
}

void CSSTKillerMoves::CopyTo(CSSTBase& out) const {
    CSpinGuard guard(m_nLock);
    out.Set(&m_List);
}

void CSSTKillerMoves::Clear() {
    CSpinGuard guard(m_nLock);
    m_List.Clear();
}

int CSSTKillerMoves::Size() const {
    CSpinGuard guard(m_nLock);
    return m_List.Size();
}

}  // namespace marovan
