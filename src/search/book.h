#pragma once
// CBook: one opening book, a tree of moves learned from game records, with per-move statistics.
// Nodes and move arrays live in the book's own arena (bump allocations, freed only by Init), linked
// by arena offsets so that a node costs little in the small handicap books.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/board.h"
#include "board/sst.h"

namespace marovan {

inline constexpr int kBookCount = 12;
inline constexpr int kBookMaxMoves = 255;   // moves of one node
inline constexpr int kBookMaxDepth = 3000;  // moves from the root, the longest game record
inline constexpr int kBookNoValue = -126;
inline constexpr uint16_t kBookMaxGames = 65534;  // wins and losses saturate here

// Classes of a book move.
enum BookClass : uint8_t { kBookBad = 0, kBookPreferred = 1, kBookNormal = 2 };

// Results of AddMove, seen from the side that played the move.
enum BookResult : int { kBookNoResult = 0, kBookMoverWon = 1, kBookMoverLost = 2 };

// A node: its moves are an array in the arena. The capacity is wide enough never to wrap; the
// count stops at kBookMaxMoves.
struct CBookNode {
    uint32_t m_nMoves = 0;  // arena offset of the move array; 0 = none yet
    uint16_t m_nCapacity = 0;
    uint8_t m_nCount = 0;
};

struct CBookMove {
    uint8_t m_nSrcKind = 0;
    uint8_t m_nSrcPos = kInHand;  // 255 = drop
    uint8_t m_nAfterPos = 0;
    uint8_t m_bAfterNari = 0;
    uint8_t m_nClass = kBookNormal;
    int8_t m_nValue = kBookNoValue;
    uint16_t m_nWin = 0;
    uint16_t m_nLose = 0;
    CBookNode m_Child;  // the position after the move

    int Games() const { return m_nWin + m_nLose; }
    bool Same(const CSST& m) const {
        return m_nSrcKind == m.m_nSrcKind && m_nSrcPos == m.m_nSrcPos && m_nAfterPos == m.m_nAfterPos &&
               m_bAfterNari == m.m_bAfterNari;
    }
};

// A move's share of the node's games; 0 when the node has none (moves of MODE_1 carry no games).
double BookShare(const CBookMove& move, int sum);
// Total of wins and losses over a node's moves.
int BookGameSum(const CBookMove* moves, int count);

// Why a book move does not fit a board.
enum class BookConvert { kOk, kNoHandPiece, kNoPiece, kWrongPiece, kBadMove };
// The book move as a move record of the board (its class in m_nScore). kOk only when the move can
// be made on the board without breaking it (a piece of the kind there, no own piece or king taken,
// a promotion the piece allows); the complete rules are IsLegalMove's.
BookConvert ConvertBookMove(const CBoard& board, const CBookMove& move, CSST& out);
// The same with the report lines of a move that does not fit; false then.
bool ConvertBookMoveReported(const CBoard& board, const CBookMove& move, CSST& out);
// The book move of a move record.
CBookMove BookMoveOf(const CSST& move);

// A candidate of the listing.
struct CBookCandidate {
    CSST m_Move;  // m_nScore holds the class
    CBookMove m_Book;
};

class CBook {
public:
    CBook() = default;
    CBook(const CBook&) = delete;
    CBook& operator=(const CBook&) = delete;

    // Allocates the arena (bytes) with an empty root; false with a line when there is no memory.
    bool Init(size_t bytes, int number);
    bool IsReady() const { return m_pArena != nullptr; }
    // Empties the book, keeping its arena size.
    bool Clear() { return Init(m_nSize, m_nNumber); }
    int Number() const { return m_nNumber; }
    const char* Name() const;
    int Positions() const { return static_cast<int>(m_nPositions); }
    int FillPercent() const;
    size_t FreeBytes() const { return m_nSize - m_nCursor; }

    // The start position of the book (book 11 from its stored diagram).
    bool StartBoard(CBoard& board) const;

    bool Load(const std::filesystem::path& path);
    bool Save(const std::filesystem::path& path) const;
    // The file bytes: loading them and writing them are what Load and Save do with a file.
    bool LoadBytes(const std::string& bytes);
    std::string SaveBytes() const;

    CBookNode* Root();
    const CBookNode* Root() const;
    CBookMove* Moves(const CBookNode& node);
    const CBookMove* Moves(const CBookNode& node) const;

    // The node of the position: following `moves` from the book's start when given, else searched
    // through the whole tree. Null when the book does not have it.
    CBookNode* Search(const CBoard& position, const CSST* moves = nullptr, int count = -1);
    // Adds or counts a move at a node (result: BookResult). Null on arena exhaustion.
    CBookMove* AddMove(CBookNode& node, const CSST& move, int result);
    // Registers a move at the position (gameResult: 1 Black won, 2 White won, 0 none).
    bool Register(const CBoard& position, const CSST& move, int gameResult);
    // Registers every move of the tree `source` at the matching positions of this book, depth
    // first from `board` (the source's root position). Mode 2 stops where a position has left the
    // opening. `result` is the game result (1 Black won, 2 White won, 0 none).
    bool MergeNode(CBoard& board, const CBook& source, int mode, int result);
    // Moves of similar positions (similarity above `threshold`) that are legal here.
    std::vector<CBookCandidate> FuzzySearchNode(const CBoard& position, int threshold);
    // Candidates of the node and the listing's lines.
    std::vector<CBookCandidate> ListBook(const CBoard& position, const CBookNode* node,
                                         std::string* text) const;

    // Walks every node depth first on one board: visit(node, board, depth, via, move) at each node
    // (via = the book move that led there, null at the root; move its record), and descends only
    // when visit returns true. A move that does not fit is handed to bad(bookMove, board) and
    // skipped. The walk makes and undoes moves on `board`, so it needs no stack per level.
    template <class Visit, class Bad>
    void Walk(CBoard& board, Visit&& visit, Bad&& bad) const;

private:
    void* Allocate(size_t bytes);
    CBookNode* FindByIndex(const CBoard& position);

    std::unique_ptr<uint8_t[]> m_pArena;
    size_t m_nSize = 0;
    size_t m_nCursor = 0;
    int m_nNumber = 0;
    uint32_t m_nPositions = 0;
    // Position -> first node in depth-first order; rebuilt after the tree changed.
    struct CKey {
        uint64_t m_nHash;
        uint32_t m_nPack;
        uint32_t m_nSide;
        bool operator==(const CKey&) const = default;
    };
    struct CKeyHash {
        size_t operator()(const CKey& k) const { return k.m_nHash ^ (uint64_t{k.m_nPack} << 1) ^ k.m_nSide; }
    };
    std::unordered_map<CKey, uint32_t, CKeyHash> m_Index;
    bool m_bIndexValid = false;
};

template <class Visit, class Bad>
void CBook::Walk(CBoard& board, Visit&& visit, Bad&& bad) const {
    struct Frame {
        const CBookNode* m_pNode;
        int m_nNext;
        CUndoInfo m_Undo;
        CSST m_Move;
    };
    std::vector<Frame> stack;
    stack.push_back({Root(), 0, {}, {}});
    if (!visit(*Root(), board, 0, static_cast<const CBookMove*>(nullptr), CSST{}))
        stack.back().m_nNext = kBookMaxMoves + 1;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.m_nNext >= f.m_pNode->m_nCount) {
            if (stack.size() > 1) board.Undo(f.m_Undo, f.m_Move);
            stack.pop_back();
            continue;
        }
        const CBookMove& bm = Moves(*f.m_pNode)[f.m_nNext++];
        CSST move;
        if (ConvertBookMove(board, bm, move) != BookConvert::kOk) {
            bad(bm, board);
            continue;
        }
        const CUndoInfo undo = board.SaveUndo();
        board.Move(move);
        const int depth = static_cast<int>(stack.size());
        stack.push_back({&bm.m_Child, 0, undo, move});
        if (!visit(bm.m_Child, board, depth, &bm, move)) stack.back().m_nNext = kBookMaxMoves + 1;
    }
}

}  // namespace marovan
