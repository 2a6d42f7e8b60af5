/*
 * Keeps move lists as four-byte packed cells in one array that is handed out front to back. Append
 * packs a list behind m_nLast, Rewrite repacks a list in place, and GetList copies cells out under
 * the spin lock and rebuilds each move against a board through Unpack. Reset rewinds m_nLast so
 * the array is handed out again from the start. Init allocates through an ITableAllocator, and
 * Release returns the memory to that same allocator.
 */
#include "board/cachesst.h"

#include <algorithm>
#include <memory>
#include <string>

#include "board/movetemplate.h"
#include "platform/output.h"
#include "platform/spinlock.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

constexpr const char* kDashes = "\r\n----------------------------------------------------------\r\n";
constexpr const char* kPlainHead = "  ＊＊＊　CCacheSSTCell::無効な指し手が登録されていた　＊＊＊\r\n";
constexpr const char* kCollisionHead =
    "  ＊＊＊　CCacheSSTCell::無効な指し手が登録されていた　<<<ハッシュが偶然合ってしまった？>>>＊＊＊\r\n";
constexpr int kGetListMax = 600;  // above the 593 legal moves of the richest position

// Used only in log text. For example, square 38 reports as (0,0) and square 56 as (1,1).
int ReportX(int sq) { return (sq - 38) % 17; }
int ReportY(int sq) { return (sq - 38) / 17; }

}  // namespace

CCacheSSTCell CCacheSSTCell::Pack(const CSST& move, int depth) {
    CCacheSSTCell c;
    // The depth is clamped and shifted into bits 2-7, so depth 70 becomes 63, giving 0xFC; the
    // promotion bits are then ORed into bits 0 and 1.
    c.m_nFlags = static_cast<uint8_t>(std::clamp(depth, 0, kMaxDepth) << 2);
    if (move.IsOrdinary()) {
        c.m_nSrcKind = move.m_nSrcKind;
        c.m_nSrcPos = move.m_nSrcPos;
        c.m_nAfterPos = move.m_nAfterPos;
        if (move.m_bAfterNari) c.m_nFlags |= 1;
        if (move.m_bSrcNari) c.m_nFlags |= 2;
    } else if (move.IsPass()) {
        c.m_nSrcKind = 0;
        c.m_nSrcPos = 0;
        c.m_nAfterPos = kNoSquare;
    }
    return c;
}

void CCacheSSTCell::Init(const CSST* move, int depth) {
    if (move == nullptr) {
        OutputError("CCacheSSTCell::Init() pSST : NULL\r\n");
        *this = CCacheSSTCell{};
        return;
    }
    // The depth is logged but still stored, as 63 by Pack's clamp; a negative depth becomes 0
    // without a log line.
    if (depth > kMaxDepth) OutputError(Format("CCacheSSTCell::Init() nDepth >= 64 nDepth:%d\r\n", depth));
    *this = Pack(*move, depth);
}

bool CCacheSSTCell::Unpack(const CBoard& b, CSST& out, bool report) const {
    // Starting from the invalid record means every false return leaves out invalid.
    out = CSST::Invalid();
    if (IsEmptyRecord()) return false;
    const int side = b.m_nSide;
    if (IsPass()) {
        out = CSST::Pass(side);
        return true;
    }
    const int to = m_nAfterPos;
    if (!IsBoardSquare(to)) return false;
    if (m_nSrcPos == kInHand) {
        const int kind = m_nSrcKind;
        // A kind outside kRook..kPawn, or a drop that would leave the piece with no further move,
        // fails silently.
        if (kind < kRook || kind > kPawn || IsDeadEnd(side, kind, to)) return false;
        if (b.m_Board[to] != kEmpty) {
            if (report) OutputError(std::string(kPlainHead) + "  打つ場所に駒がある\r\n");
            return false;
        }
        if (kind == kPawn && b.m_nFuFile[side][FileColumn(to)]) {
            if (report) OutputError(std::string(kPlainHead) + "  ２歩\r\n");
            return false;
        }
        if (b.LastHandPiece(kind, side) < 0) {
            if (report) {
                OutputError(std::string(kDashes) + kCollisionHead +
                            "  "
                            "持ち駒が見つからなかった("
                            "詰め将棋モードで局面のみ一致（持駒は考慮しない）の場合は有り得る)\r\n");
            }
            return false;
        }
        out = MakeDropMove(b, kind, to);
        return true;
    }
    const int from = m_nSrcPos;
    if (!IsBoardSquare(from)) return false;
    const int id = b.m_Board[from];
    const bool haveNari = SrcNari();
    // Any m_Board value not below m_nKomaNum counts as no piece on the source square.
    const bool pieceThere = id < b.m_nKomaNum;
    if (!pieceThere || b.m_Koma[id].m_nKind != m_nSrcKind || b.m_Koma[id].m_nOwner != side ||
        b.m_Koma[id].m_bNari != haveNari) {
        if (report) {
            std::string text = std::string(kDashes) + kCollisionHead;
            text += pieceThere ? "  指定場所に目的の駒が無い\r\n" : "  指定場所に駒が無い\r\n";
            text +=
                Format("  AfterX:%d AfterY:%d m_bAfterNari:%d\r\n", ReportX(to), ReportY(to), AfterNari());
            text += Format("  SrcKoma m_nSrcKind:%d SrcX:%d SrcY:%d m_bSrcNari:%d\r\n", m_nSrcKind,
                           ReportX(from), ReportY(from), haveNari);
            if (pieceThere) {
                const CKoma& k = b.m_Koma[id];
                text += Format("  ki:%d ki:%d pk->m_nKind:%d pk->m_bNari:%d pk->m_nOwner:%d\r\n", id,
                               b.m_BoardInfo[from], k.m_nKind, k.m_bNari, k.m_nOwner);
            }
            OutputError(text);
        }
        return false;
    }
    const CKoma& k = b.m_Koma[id];
    // The rest is what any stored move of another position might get wrong: no report.
    const uint8_t reach = b.m_pKomaKiki[id][to];
    // The destination must be reached directly: the reach must be nonzero and below 128.
    if (reach == 0 || reach >= 128) return false;
    if (b.m_Board[to] != kEmpty && CodeOwner(b.m_BoardInfo[to]) == side) return false;
    if (k.m_nKind == kKing && b.m_pKiki[side ^ 1][to] != 0) return false;
    bool promote = AfterNari();
    // A stored promotion needs an unpromoted kind that can promote, with the source or the
    // destination in the zone.
    if (promote && (haveNari || !CanPromote(k.m_nKind) || (!InZone(side, to) && !InZone(side, from))))
        return false;
    // A move into a square where the piece could not move again is turned into a promotion.
    if (!promote && !haveNari && IsDeadEnd(side, k.m_nKind, to)) promote = true;
    out = MakeBoardMove(b, from, to, promote);
    return true;
}

bool CCacheSST::Init(size_t bytes, ITableAllocator* allocator) {
    Release();
    // The cell count is capped so that it fits in uint32 and stays below kNoListStart. For
    // example, 64MB gives 16,777,216 cells.
    const size_t cells = std::min<size_t>(bytes / sizeof(CCacheSSTCell), 0xFFFFFFFEu);
    Output(Format("  局面表用指し手リスト サイズ:%dMB セル数:%d セルサイズ：%dBytes\r\n",
                  static_cast<int>(bytes >> 20), static_cast<int>(cells),
                  static_cast<int>(sizeof(CCacheSSTCell))));
    ITableAllocator* alloc = allocator ? allocator : &DefaultTableAllocator();
    // At least one cell is allocated even when bytes is below 4, but m_nCapacity stays 0, so
    // Append always fails.
    const size_t total = std::max<size_t>(cells, 1) * sizeof(CCacheSSTCell);
    void* p = alloc->Allocate(total);
    if (p == nullptr) {
        OutputError(" CCacheSST::Init() 領域確保エラー\r\n");
        return false;
    }
    // Value-constructs each cell as an empty record. The call returns the end pointer, so the
    // count is subtracted to get back the start.
    m_pCells =
        std::uninitialized_value_construct_n(static_cast<CCacheSSTCell*>(p), total / sizeof(CCacheSSTCell)) -
        total / sizeof(CCacheSSTCell);
    m_pAllocator = alloc;
    m_nAllocated = total;
    m_nCapacity = static_cast<uint32_t>(cells);
    Reset();
    return true;
}

void CCacheSST::Release() {
    // Freed with the allocator and byte size recorded at allocation.
    if (m_pCells != nullptr) m_pAllocator->Free(m_pCells, m_nAllocated);
    m_pCells = nullptr;
    m_nCapacity = 0;
    m_nAllocated = 0;
    Reset();
}

void CCacheSST::Reset() {
    CSpinGuard guard(m_nLock);
    m_nLast = 0;
    m_nErrors.store(0, std::memory_order_relaxed);
}

uint32_t CCacheSST::Last() const {
    CSpinGuard guard(m_nLock);
    return m_nLast;
}

bool CCacheSST::Append(const CSSTBase& list, uint32_t& start, int& count) {
    start = kNoListStart;
    count = 0;
    const int n = list.Size();
    // Packing happens before taking the lock, which keeps the critical section to the bounds check
    // and the copy.
    if (m_pCells == nullptr || n > kMaxList) return false;
    CCacheSSTCell packed[kMaxList];
    for (int i = 0; i < n; ++i) packed[i] = CCacheSSTCell::Pack(list[i], 0);
    CSpinGuard guard(m_nLock);
    // The sum is done in 64 bits so it cannot wrap. With capacity 1000, m_nLast 950 and n 60, the
    // call is refused and nothing is written.
    if (static_cast<uint64_t>(m_nLast) + n > m_nCapacity) return false;
    std::copy_n(packed, n, m_pCells + m_nLast);
    start = m_nLast;
    count = n;
    m_nLast += n;
    return true;
}

void CCacheSST::Rewrite(const CSSTBase& list, uint32_t start, int count) {
    // A list whose size differs from count is ignored, so a list that grew or shrank never
    // overwrites its neighbours.
    if (m_pCells == nullptr || list.Size() != count || count <= 0 || count > kMaxList) return;
    CCacheSSTCell packed[kMaxList];
    for (int i = 0; i < count; ++i) packed[i] = CCacheSSTCell::Pack(list[i], 0);
    CSpinGuard guard(m_nLock);
    // Only cells handed out: a stale start from before a reset must not write past the end.
    if (start > m_nLast || static_cast<uint32_t>(count) > m_nLast - start) return;
    std::copy_n(packed, count, m_pCells + start);
}

bool CCacheSST::GetList(CSSTBase& list, const CBoard& board, uint32_t start, int count) {
    CCacheSSTCell cells[kGetListMax];
    bool inRange;
    uint32_t last;
    {
        CSpinGuard guard(m_nLock);
        last = m_nLast;
        // The request must lie inside the cells handed out: with last 100, start 90 and count 20,
        // it is rejected.
        inRange = m_pCells != nullptr && count >= 0 && count <= kGetListMax && start <= last &&
                  static_cast<uint32_t>(count) <= last - start;
        // Copy out under the lock, unpack outside it: Rewrite may reorder the same cells meanwhile.
        if (inRange) std::copy_n(m_pCells + start, count, cells);
    }
    if (!inRange) {
        OutputError(Format("CCacheSST::GetList() パラメータエラー m_nLast:%d nStart:%d nSize:%d \r\n",
                           static_cast<int>(last), static_cast<int>(start), count));
        return false;
    }
    // A single cell that does not fit the board clears the whole list, including anything it held
    // before the call.
    for (int i = 0; i < count; ++i) {
        CSST m;
        if (!cells[i].Unpack(board, m, true)) {
            list.Clear();
            // Failures accumulate in m_nErrors until the next Reset.
            m_nErrors.fetch_add(1, std::memory_order_relaxed);
            OutputStarredError("CCacheSST::GetList() で指し手生成エラー ********************** \r\n");
            return false;
        }
        list.Add(m);
    }
    return true;
}

}  // namespace marovan
