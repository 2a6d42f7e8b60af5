#include "board/handicap.h"

#include "platform/output.h"

namespace marovan {

const char* const kHandicapName[kHandicapNum] = {"平手",     "香落ち",   "右香落ち", "角落ち",
                                                 "飛車落ち", "飛香落ち", "二枚落ち", "四枚落ち",
                                                 "六枚落ち", "八枚落ち", "十枚落ち", "九枚落ち"};

namespace {

struct StartPiece {
    uint8_t kind, owner, x, y;
};

// The even-game piece list in KomaID order.
constexpr StartPiece kHirate[kMaxPieces] = {
    {kKing, 0, 5, 9},   {kKing, 1, 5, 1},   {kRook, 0, 2, 8},   {kRook, 1, 8, 2},   {kBishop, 0, 8, 8},
    {kBishop, 1, 2, 2}, {kGold, 0, 6, 9},   {kGold, 0, 4, 9},   {kGold, 1, 6, 1},   {kGold, 1, 4, 1},
    {kSilver, 0, 7, 9}, {kSilver, 0, 3, 9}, {kSilver, 1, 7, 1}, {kSilver, 1, 3, 1}, {kKnight, 0, 8, 9},
    {kKnight, 0, 2, 9}, {kKnight, 1, 8, 1}, {kKnight, 1, 2, 1}, {kLance, 0, 9, 9},  {kLance, 0, 1, 9},
    {kLance, 1, 9, 1},  {kLance, 1, 1, 1},  {kPawn, 0, 9, 7},   {kPawn, 0, 8, 7},   {kPawn, 0, 7, 7},
    {kPawn, 0, 6, 7},   {kPawn, 0, 5, 7},   {kPawn, 0, 4, 7},   {kPawn, 0, 3, 7},   {kPawn, 0, 2, 7},
    {kPawn, 0, 1, 7},   {kPawn, 1, 9, 3},   {kPawn, 1, 8, 3},   {kPawn, 1, 7, 3},   {kPawn, 1, 6, 3},
    {kPawn, 1, 5, 3},   {kPawn, 1, 4, 3},   {kPawn, 1, 3, 3},   {kPawn, 1, 2, 3},   {kPawn, 1, 1, 3},
};

// Squares (file, rank) of side 1's pieces each handicap removes.
struct Removed {
    int count;
    uint8_t squares[10][2];
};
constexpr Removed kRemoved[11] = {
    {0, {}},
    {1, {{1, 1}}},
    {1, {{9, 1}}},
    {1, {{2, 2}}},
    {1, {{8, 2}}},
    {2, {{8, 2}, {1, 1}}},
    {2, {{8, 2}, {2, 2}}},
    {4, {{8, 2}, {2, 2}, {1, 1}, {9, 1}}},
    {6, {{8, 2}, {2, 2}, {1, 1}, {9, 1}, {2, 1}, {8, 1}}},
    {8, {{8, 2}, {2, 2}, {1, 1}, {9, 1}, {2, 1}, {8, 1}, {3, 1}, {7, 1}}},
    {10, {{8, 2}, {2, 2}, {1, 1}, {9, 1}, {2, 1}, {8, 1}, {3, 1}, {7, 1}, {4, 1}, {6, 1}}},
};

bool IsRemoved(const Removed& r, const StartPiece& p) {
    if (p.owner != 1) return false;
    for (int i = 0; i < r.count; ++i) {
        if (r.squares[i][0] == p.x && r.squares[i][1] == p.y) return true;
    }
    return false;
}

}  // namespace

int SetHandicap(CBoard& board, int handicap) {
    if (handicap < 0 || handicap > 10) {
        OutputError("指定の手合が想定外\r\n");
        return 0;
    }
    board.m_nKomaNum = 0;
    for (const StartPiece& p : kHirate) {
        if (IsRemoved(kRemoved[handicap], p)) continue;
        board.m_Koma[board.m_nKomaNum++] =
            CKoma{p.kind, p.owner, static_cast<uint8_t>(SquareIndex(p.x, p.y)), 0};
    }
    board.m_nTesuu = 0;
    board.m_nSide = handicap == 0 ? 0 : 1;
    const int ok = board.Setup();
    board.m_bHirateStart = handicap == 0 ? 1 : 0;
    return ok;
}

}  // namespace marovan
