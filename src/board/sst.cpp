/*
 * Implements the CSSTBase move-list operations over the storage each list was constructed with.
 * These cover copying and appending with capacity checks, moving one entry to the front or the
 * back, and sorting and pruning by m_nScore. They also fill each move's m_nDeductPoint from its
 * score. Size and index errors go to the output channel, and the list is clamped or left as it
 * was.
 */
#include "board/sst.h"

#include <algorithm>

#include "board/notation.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

void CSSTBase::Set(const CSSTBase* source) {
    if (source == nullptr) {
        m_nSize = 0;
        return;
    }
    // Copying a list onto itself would change nothing, so it returns at once.
    if (source == this) return;
    int count = source->m_nSize;
    if (count > source->m_nCapacity) {
        OutputError("CSSTBase::Set() ERR \r\n");
        count = source->m_nCapacity;
    }
    // The target may be smaller than the source: never write past it.
    if (count > m_nCapacity) {
        OutputError("CSSTBase::Set() ERR \r\n");
        count = m_nCapacity;
    }
    std::copy(source->m_pList, source->m_pList + count, m_pList);
    m_nSize = count;
}

bool CSSTBase::AddList(const CSSTBase& other) {
    // Succeeds only when the combined size stays below capacity: 590 + 10 moves into a 600 list is
    // refused.
    if (m_nSize + other.m_nSize >= m_nCapacity) {
        Output(Format("CSSTBase::AddList() : サイズオーバー %d+%d>=%d\r\n", m_nSize, other.m_nSize,
                      m_nCapacity));
        return false;
    }
    std::copy(other.m_pList, other.m_pList + other.m_nSize, m_pList + m_nSize);
    m_nSize += other.m_nSize;
    return true;
}

void CSSTBase::ToFirst(int index) {
    if (index < 0 || index >= m_nSize) {
        OutputError(
            Format("＊＊＊　CSSTBase::ToFirst() ERROR!!　m_nSize:%d  nIndex:%d ＊＊＊\r\n", m_nSize, index));
        return;
    }
    if (index == 0) return;
    // Rotating [0, index] brings the entry forward and shifts the ones before it back by one:
    // index 2 of A B C D gives C A B D.
    std::rotate(m_pList, m_pList + index, m_pList + index + 1);
}

void CSSTBase::ToLast(int index) {
    if (index < 0 || index >= m_nSize) {
        OutputError(
            Format("＊＊＊　CSSTBase::ToLast() ERROR!!　m_nSize:%d  nIndex:%d ＊＊＊\r\n", m_nSize, index));
        return;
    }
    // Index 1 of A B C D gives A C D B; the other entries keep their order.
    std::rotate(m_pList + index, m_pList + index + 1, m_pList + m_nSize);
}

void CSSTBase::SortByScore() {
    for (int i = 0; i < m_nSize - 1; ++i) {
        int best = i;
        for (int j = i + 1; j < m_nSize; ++j) {
            if (m_pList[j].m_nScore > m_pList[best].m_nScore) best = j;
        }
        if (best != i) std::swap(m_pList[i], m_pList[best]);
    }
}

int CSSTBase::SortAndCut(int threshold, int minCount) {
    SortByScore();
    int previous = 30001;
    for (int i = 0; i < m_nSize; ++i) {
        const int score = m_pList[i].m_nScore;
        // A move that ties with the last kept move stays in. Scores 50 40 40 10 with threshold 45
        // and minCount 2 are cut at the 10, keeping 3.
        if (i >= minCount && score < threshold && score != previous) {
            m_nSize = i;
            break;
        }
        previous = score;
    }
    return m_nSize;
}

void CSSTBase::RemoveByScore(int score) {
    CSST* kept =
        std::remove_if(m_pList, m_pList + m_nSize, [score](const CSST& m) { return m.m_nScore == score; });
    m_nSize = static_cast<int>(kept - m_pList);
}

int DeductPointFor(const CSST& move, int base) {
    if (move.m_nStatus == kStatusPass) return 40;
    // Score 0 gives 100, which base 0 caps at 55 + int(45 * 0.05) = 57. Score 100 gives 42. Score
    // 150 gives 13, which is raised to 15.
    int d = static_cast<int>(100 - 0.58 * move.m_nScore);
    if (d < 15) d = 15;
    const int c = base == 0 ? 55 : base;
    if (d > c) d = c + static_cast<int>((d - c) * 0.05);
    return std::min(d, 255);
}

void CSSTBase::SetDeductPoints(int base) {
    for (int i = 0; i < m_nSize; ++i) {
        m_pList[i].m_nDeductPoint = static_cast<uint8_t>(DeductPointFor(m_pList[i], base));
    }
}

void CSSTBase::Dump() const {
    for (int i = 0; i < m_nSize; ++i) Output(GetString(m_pList[i]) + "\r\n");
}

}  // namespace marovan
