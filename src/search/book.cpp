// CBook: the arena, the tree, registering moves and finding positions.
#include "search/book.h"

#include <cstring>
#include <new>

#include "board/handicap.h"
#include "board/legalmoves.h"
#include "board/positiontext.h"
#include "board/progress.h"
#include "platform/output.h"
#include "platform/strformat.h"

namespace marovan {

// A move with 3 of the node's 12 games gives 0.25; a node without games gives 0 instead of
// dividing by zero.
double BookShare(const CBookMove& move, int sum) {
    return sum > 0 ? static_cast<double>(move.Games()) / sum : 0.0;
}

int BookGameSum(const CBookMove* moves, int count) {
    int sum = 0;
    for (int i = 0; i < count; ++i) sum += moves[i].Games();
    return sum;
}

// The old arena is released before the new one is allocated, and all counts and the index are
// reset, so every node and move pointer into the book becomes invalid.
bool CBook::Init(size_t bytes, int number) {
    m_pArena.reset();
    m_nSize = m_nCursor = 0;
    m_nNumber = number;
    m_nPositions = 0;
    m_Index.clear();
    m_bIndexValid = false;
    m_pArena.reset(new (std::nothrow) uint8_t[bytes]);
    // A failed allocation or an arena smaller than one node leaves the book not ready, with size
    // 0.
    if (m_pArena == nullptr || bytes < sizeof(CBookNode)) {
        m_pArena.reset();
        OutputError(Format("CBook::Init() 領域確保エラー (%d)\r\n", number));
        return false;
    }
    m_nSize = bytes;
    // The root sits at offset 0, so no move array ever has offset 0, which marks "none".
    new (Allocate(sizeof(CBookNode))) CBookNode();
    return true;
}

const char* CBook::Name() const { return kHandicapName[m_nNumber]; }

int CBook::FillPercent() const { return m_nSize == 0 ? 0 : static_cast<int>(m_nCursor * 100 / m_nSize); }

bool CBook::StartBoard(CBoard& board) const {
    // SetHandicap refuses 九枚落ち: its start is read from the diagram the record writer uses.
    const int ok = m_nNumber == 11 ? BoardInit(board, GetHandicapDiagram(11)) : SetHandicap(board, m_nNumber);
    if (ok) CalcProgress(board);
    return ok != 0;
}

void* CBook::Allocate(size_t bytes) {
    // Sizes round up to a multiple of 4, so 13 becomes 16. Comparing with the free bytes cannot
    // overflow. Nothing is ever freed: space returns only through Init.
    bytes = (bytes + 3) & ~size_t{3};
    if (m_pArena == nullptr || bytes > m_nSize - m_nCursor) return nullptr;
    void* p = m_pArena.get() + m_nCursor;
    m_nCursor += bytes;
    return p;
}

CBookNode* CBook::Root() { return reinterpret_cast<CBookNode*>(m_pArena.get()); }
const CBookNode* CBook::Root() const { return reinterpret_cast<const CBookNode*>(m_pArena.get()); }

CBookMove* CBook::Moves(const CBookNode& node) {
    return node.m_nMoves == 0 ? nullptr : reinterpret_cast<CBookMove*>(m_pArena.get() + node.m_nMoves);
}
const CBookMove* CBook::Moves(const CBookNode& node) const {
    return node.m_nMoves == 0 ? nullptr : reinterpret_cast<const CBookMove*>(m_pArena.get() + node.m_nMoves);
}

CBookMove* CBook::AddMove(CBookNode& node, const CSST& move, int result) {
    CBookMove* moves = Moves(node);
    // A move already at the node only has its win or loss count raised, saturating at
    // kBookMaxGames; its class stays.
    for (int i = 0; i < node.m_nCount; ++i) {
        CBookMove& m = moves[i];
        if (!m.Same(move)) continue;
        if (result == kBookMoverWon && m.m_nWin < kBookMaxGames) ++m.m_nWin;
        if (result == kBookMoverLost && m.m_nLose < kBookMaxGames) ++m.m_nLose;
        return &m;
    }
    // A node holds at most 255 moves: the count is one byte in the file.
    if (node.m_nCount >= kBookMaxMoves) {
        OutputError("      ... 指し手保存領域の再確保時にエラー\r\n");
        return nullptr;
    }
    // A full array is replaced by one with 8 more entries, and the old one stays unused in the
    // arena: capacity 8 with 8 moves allocates 16 entries and copies 8. Children are copied with
    // their offsets, so subtrees stay reachable. CBookMove pointers into the old array, including
    // earlier AddMove results, no longer name the live entries.
    if (node.m_nCount >= node.m_nCapacity) {
        const bool first = node.m_nCapacity == 0;
        void* grown = Allocate(sizeof(CBookMove) * (node.m_nCapacity + 8));
        if (grown == nullptr) {
            OutputError(first ? "      ... 指し手保存領域の確保時にエラー\r\n"
                              : "      ... 指し手保存領域の再確保時にエラー\r\n");
            return nullptr;
        }
        if (node.m_nCount > 0) std::memcpy(grown, moves, sizeof(CBookMove) * node.m_nCount);
        node.m_nMoves = static_cast<uint32_t>(static_cast<uint8_t*>(grown) - m_pArena.get());
        node.m_nCapacity = static_cast<uint16_t>(node.m_nCapacity + 8);
        moves = Moves(node);
    }
    CBookMove& added = moves[node.m_nCount++];
    added = BookMoveOf(move);
    added.m_nWin = result == kBookMoverWon ? 1 : 0;
    added.m_nLose = result == kBookMoverLost ? 1 : 0;
    // Each new move adds a position. The index must be rebuilt because the tree changed.
    ++m_nPositions;
    m_bIndexValid = false;
    return &added;
}

CBookNode* CBook::FindByIndex(const CBoard& position) {
    if (!IsReady()) return nullptr;
    // The index is rebuilt lazily by walking the whole tree from the start board. When several
    // lines reach one position, try_emplace keeps the first node in depth-first order.
    if (!m_bIndexValid) {
        m_Index.clear();
        auto board = std::make_unique<CBoard>();
        if (!StartBoard(*board)) return nullptr;
        const uint8_t* base = m_pArena.get();
        Walk(
            *board,
            [&](const CBookNode& node, CBoard& b, int, const CBookMove*, const CSST&) {
                const CKey key{b.m_nHash, b.m_nMochigomaPack, static_cast<uint32_t>(b.m_nSide)};
                m_Index.try_emplace(key,
                                    static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(&node) - base));
                return true;
            },
            [](const CBookMove&, const CBoard&) { Output("    SearchNode(): 指し手変換エラー\r\n"); });
        m_bIndexValid = true;
    }
    const auto it =
        m_Index.find({position.m_nHash, position.m_nMochigomaPack, static_cast<uint32_t>(position.m_nSide)});
    return it == m_Index.end() ? nullptr : reinterpret_cast<CBookNode*>(m_pArena.get() + it->second);
}

CBookNode* CBook::Search(const CBoard& position, const CSST* moves, int count) {
    if (!IsReady()) return nullptr;
    // Without a move list, or with a negative count, the position is looked up in the index.
    if (moves == nullptr || count < 0) return FindByIndex(position);
    auto board = std::make_unique<CBoard>();
    if (!StartBoard(*board)) return nullptr;
    CBookNode* node = Root();
    for (int i = 0; i < count; ++i) {
        CBookMove* list = Moves(*node);
        CBookNode* next = nullptr;
        CSST made;
        // Each book move of the node is converted on the replay board. Moves that do not fit are
        // skipped, and reported unless they are kBadMove. The first move that SameMove matches is
        // followed.
        for (int j = 0; j < node->m_nCount && next == nullptr; ++j) {
            CSST m;
            const BookConvert c = ConvertBookMove(*board, list[j], m);
            if (c != BookConvert::kOk) {
                if (c != BookConvert::kBadMove) Output("    CBook::Search(): 指し手変換エラー\r\n");
                continue;
            }
            if (m.SameMove(moves[i])) {
                next = &list[j].m_Child;
                made = m;
            }
        }
        if (next == nullptr) return nullptr;
        board->Move(made);
        board->CommitMoves();
        node = next;
    }
    // The replayed line must end on the given position, compared by side, hash and hand pack;
    // otherwise the result is null.
    const bool same = board->m_nSide == position.m_nSide && board->m_nHash == position.m_nHash &&
                      board->m_nMochigomaPack == position.m_nMochigomaPack;
    return same ? node : nullptr;
}

bool CBook::Register(const CBoard& position, const CSST& move, int gameResult) {
    CBookNode* node = FindByIndex(position);
    if (node == nullptr) {
        Output("      ... 盤面が見つからなかったため、登録不可\r\n");
        return false;
    }
    int result = kBookNoResult;
    // The mover won when the winner (gameResult - 1) is the move's source owner: gameResult 2
    // counts a win for owner 1 and a loss for owner 0.
    if (gameResult == 1 || gameResult == 2) {
        result = gameResult - 1 == move.m_nSrcOwner ? kBookMoverWon : kBookMoverLost;
    }
    if (AddMove(*node, move, result) == nullptr) {
        OutputError("      ... 指し手追加時にエラー\r\n");
        return false;
    }
    return true;
}

bool CBook::MergeNode(CBoard& board, const CBook& source, int mode, int result) {
    // The target follows the source path by path, so a source line lands on the same line here.
    std::vector<CBookNode*> path{Root()};
    bool ok = true;
    source.Walk(
        board,
        [&](const CBookNode&, CBoard& b, int depth, const CBookMove* via, const CSST& move) {
            // After a failure every later visit returns false, so the walk finishes without
            // descending further.
            if (!ok) return false;
            // The move is added at the parent path[depth - 1]. The path is then cut to depth and
            // the new child pushed, so on a return from depth 3 to a sibling at depth 2 the stale
            // deeper entries are dropped.
            if (via != nullptr) {
                int mover = kBookNoResult;
                if (result == 1 || result == 2)
                    mover = result - 1 == move.m_nSrcOwner ? kBookMoverWon : kBookMoverLost;
                CSST classed = move;
                // The source move's class travels in m_nScore, which BookMoveOf reads into the new
                // entry.
                classed.m_nScore = via->m_nClass;
                CBookMove* added = AddMove(*path[depth - 1], classed, mover);
                if (added == nullptr) {
                    OutputError("    MergeNode(): 定跡の登録に失敗しました。\r\n");
                    ok = false;
                    return false;
                }
                path.resize(depth);
                path.push_back(&added->m_Child);
            }
            // Moves never change the progress kept on the board: each position gets its own.
            if (mode == 2 && CalcProgress(b) != Stage::kJoban) return false;
            return true;
        },
        [](const CBookMove&, const CBoard&) { Output("    MergeNode(): 指し手変換エラー\r\n"); });
    return ok;
}

std::vector<CBookCandidate> CBook::FuzzySearchNode(const CBoard& position, int threshold) {
    std::vector<CBookCandidate> found;
    if (!IsReady()) return found;
    auto board = std::make_unique<CBoard>();
    if (!StartBoard(*board)) return found;
    Walk(
        *board,
        [&](const CBookNode& node, CBoard& b, int, const CBookMove*, const CSST&) {
            // Only nodes with the same side to move and a similarity above the threshold
            // contribute.
            if (b.m_nSide != position.m_nSide || BoardSimilarity(position, b, position.m_nSide) <= threshold)
                return true;
            const CBookMove* moves = Moves(node);
            for (int i = 0; i < node.m_nCount; ++i) {
                // Bad-class moves are left out, and moves are converted on the given position, not
                // on the book's board.
                if (moves[i].m_nClass == kBookBad) continue;
                CSST m;
                if (ConvertBookMove(position, moves[i], m) != BookConvert::kOk) continue;
                bool known = false;
                // A move met again in a later node is not added twice; the first node's book entry
                // is kept.
                for (const CBookCandidate& c : found) known = known || c.m_Move.SameMove(m);
                if (!known) found.push_back({m, moves[i]});
            }
            return true;
        },
        [](const CBookMove&, const CBoard&) { Output("    FuzzySearchNode(): 指し手変換エラー\r\n"); });
    auto scratch = std::make_unique<CBoard>(position);
    std::vector<CBookCandidate> legal;
    // Candidates that only fit the board are filtered by IsLegalMove on a copy of the position.
    for (CBookCandidate& c : found) {
        CSST m = c.m_Move;
        if (IsLegalMove(*scratch, m)) legal.push_back(c);
    }
    return legal;
}

}  // namespace marovan
