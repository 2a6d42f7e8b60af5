#pragma once
// The vocabulary shared by the whole engine: piece kinds, sides, squares, steps and piece codes.
#include <cstdint>

namespace marovan {

// Piece kinds. Promotion is a separate flag, never a separate kind.
enum PieceKind : uint8_t { kKing = 0, kRook, kBishop, kGold, kSilver, kKnight, kLance, kPawn, kKindNum };

// Stage of the game (段階), kept on the board beside progress. The numbers are those of the logs.
enum class Stage { kJoban = 0, kShuuban = 1, kChuuban = 2 };

inline constexpr uint8_t kNoSide = 255;  // owner field of an invalid move record
inline constexpr int kMaxPieces = 40;

// Square index into the 13 x 17 mailbox (ranks on rows 2..10, files 9..1 on columns 4..12).
inline constexpr uint8_t kInHand = 255;    // piece position: in a hand; move source: a drop
inline constexpr uint8_t kNoSquare = 254;  // move destination of a pass or special record
inline constexpr uint8_t kEmpty = 254;     // board cell: empty square
inline constexpr uint8_t kOffBoard = 255;  // board cell: off-board
inline constexpr int kMailboxCells = 221;

constexpr int SquareIndex(int x, int y) { return 38 + 17 * (y - 1) + (9 - x); }
constexpr int SquareX(int index) { return 9 - ((index - 38) % 17); }
constexpr int SquareY(int index) { return (index - 38) / 17 + 1; }
// File column 0 (file 9) .. 8 (file 1): the index of the per-file pawn flags.
constexpr int FileColumn(int index) { return (index - 38) % 17; }
// Rank row 0 (rank 1) .. 8 (rank 9).
constexpr int RankRow(int index) { return (index - 38) / 17; }
constexpr bool IsBoardSquare(int index) { return index >= 38 && index <= 182 && (index - 38) % 17 <= 8; }
// The same seen from `side`: its own back rank is row 8 and its left-hand file column 0.
constexpr int OwnRow(int side, int sq) { return side == 0 ? RankRow(sq) : 8 - RankRow(sq); }
constexpr int OwnColumn(int side, int sq) { return side == 0 ? FileColumn(sq) : 8 - FileColumn(sq); }
// +1 for 先手, -1 for 後手: turns a side's own value into 先手's view.
constexpr int Sign(int side) { return side == 0 ? 1 : -1; }

// Steps written for side 0; side 1 uses the negated offset.
inline constexpr int kDirectionNum = 10;
inline constexpr int kDirOffset[kDirectionNum] = {
    -18,  // 0 forward, toward file 9
    -17,  // 1 forward
    -16,  // 2 forward, toward file 1
    -1,   // 3 toward file 9
    +1,   // 4 toward file 1
    +16,  // 5 back, toward file 9
    +17,  // 6 back
    +18,  // 7 back, toward file 1
    -35,  // 8 knight jump toward file 9
    -33,  // 9 knight jump toward file 1
};
constexpr int DirOffset(int dir, int side) { return side == 0 ? kDirOffset[dir] : -kDirOffset[dir]; }

// Piece code on the board: owner * 16 + promoted * 8 + kind.
constexpr uint8_t PieceCode(int owner, int nari, int kind) {
    return static_cast<uint8_t>(owner * 16 + nari * 8 + kind);
}
constexpr int CodeOwner(uint8_t code) { return (code >> 4) & 1; }
constexpr int CodeNari(uint8_t code) { return (code >> 3) & 1; }
constexpr int CodeKind(uint8_t code) { return code & 7; }
// The movement class index: kind + 8 * promoted.
constexpr int MoveClass(int nari, int kind) { return nari * 8 + kind; }

// Movement per class and direction: 0 none, 1 a step, 2 a slide.
inline constexpr uint8_t kMovePower[16][kDirectionNum] = {
    //  0  1  2  3  4  5  6  7  8  9
    {1, 1, 1, 1, 1, 1, 1, 1, 0, 0},  // king
    {0, 2, 0, 2, 2, 0, 2, 0, 0, 0},  // rook
    {2, 0, 2, 0, 0, 2, 0, 2, 0, 0},  // bishop
    {1, 1, 1, 1, 1, 0, 1, 0, 0, 0},  // gold
    {1, 1, 1, 0, 0, 1, 0, 1, 0, 0},  // silver
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1},  // knight
    {0, 2, 0, 0, 0, 0, 0, 0, 0, 0},  // lance
    {0, 1, 0, 0, 0, 0, 0, 0, 0, 0},  // pawn
    {1, 1, 1, 1, 1, 1, 1, 1, 0, 0},  // (promoted king: never happens)
    {1, 2, 1, 2, 2, 1, 2, 1, 0, 0},  // dragon
    {2, 1, 2, 1, 1, 2, 1, 2, 0, 0},  // horse
    {1, 1, 1, 1, 1, 0, 1, 0, 0, 0},  // (promoted gold: never happens)
    {1, 1, 1, 1, 1, 0, 1, 0, 0, 0},  // promoted silver
    {1, 1, 1, 1, 1, 0, 1, 0, 0, 0},  // promoted knight
    {1, 1, 1, 1, 1, 0, 1, 0, 0, 0},  // promoted lance
    {1, 1, 1, 1, 1, 0, 1, 0, 0, 0},  // tokin
};

// Directions to scan per movement class, ascending, terminated by -1.
inline constexpr int8_t kDirList[16][9] = {
    {0, 1, 2, 3, 4, 5, 6, 7, -1},
    {1, 3, 4, 6, -1},
    {0, 2, 5, 7, -1},
    {0, 1, 2, 3, 4, 6, -1},
    {0, 1, 2, 5, 7, -1},
    {8, 9, -1},
    {1, -1},
    {1, -1},
    {0, 1, 2, 3, 4, 5, 6, 7, -1},
    {0, 1, 2, 3, 4, 5, 6, 7, -1},
    {0, 1, 2, 3, 4, 5, 6, 7, -1},
    {0, 1, 2, 3, 4, 6, -1},
    {0, 1, 2, 3, 4, 6, -1},
    {0, 1, 2, 3, 4, 6, -1},
    {0, 1, 2, 3, 4, 6, -1},
    {0, 1, 2, 3, 4, 6, -1},
};

// Pieces of each kind in a full set.
inline constexpr int kFullSetCount[kKindNum] = {2, 2, 2, 4, 4, 4, 4, 18};

constexpr bool CanPromote(int kind) { return kind != kKing && kind != kGold; }

// One piece of the board's piece list.
struct CKoma {
    uint8_t m_nKind = 0;
    uint8_t m_nOwner = 0;
    uint8_t m_nPos = kInHand;
    uint8_t m_bNari = 0;

    bool OnBoard() const { return m_nPos != kInHand; }
    uint8_t Code() const { return PieceCode(m_nOwner, m_bNari, m_nKind); }
};

// The packed hand of side 0: kind k (1..6) in bits 4(k-1)..4(k-1)+3, pawns in bits 24..31.
using MochigomaPack = uint32_t;
constexpr int PackShift(int kind) { return 4 * (kind - 1); }
constexpr uint32_t PackMask(int kind) { return kind == kPawn ? 0xFFu << 24 : 0xFu << PackShift(kind); }
constexpr int PackCount(MochigomaPack pack, int kind) {
    return static_cast<int>((pack & PackMask(kind)) >> PackShift(kind));
}
constexpr MochigomaPack PackWithCount(MochigomaPack pack, int kind, int count) {
    return (pack & ~PackMask(kind)) | ((static_cast<uint32_t>(count) << PackShift(kind)) & PackMask(kind));
}

}  // namespace marovan
