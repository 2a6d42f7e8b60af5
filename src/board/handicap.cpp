/*
 * Sets a board to the even-game start or to a handicap start, and names and stores the diagrams of
 * the handicaps. Handicap 0 is filled straight from the KomaID-ordered piece list and finished by
 * Setup. Handicaps 1 to 10 go through BoardInit with a diagram text from a macro whose only
 * changing parts are the first two ranks. Handicap 11 has a name and a diagram that
 * GetHandicapDiagram returns, but SetHandicap refuses it.
 */
#include "board/handicap.h"

#include "board/positiontext.h"
#include "platform/output.h"

namespace marovan {

// Indexed by handicap number 0 to 11.
const char* const kHandicapName[kHandicapNum] = {"平手",     "香落ち",   "右香落ち", "角落ち",
                                                 "飛車落ち", "飛香落ち", "二枚落ち", "四枚落ち",
                                                 "六枚落ち", "八枚落ち", "十枚落ち", "九枚落ち"};

namespace {

// x and y are the file and rank that SquareIndex turns into a square; owner 0 is 先手.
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

// Start positions of the handicaps 1..11: the even game without 上手's pieces, 上手 to move. Only the
// ranks 一 and 二 differ from the even game.
// clang-format off
#define MAROVAN_HANDICAP_DIAGRAM(rank1, rank2) \
    "後手の持駒：なし\r\n" \
    "  ９ ８ ７ ６ ５ ４ ３ ２ １\r\n" \
    "+---------------------------+\r\n" \
    "|" rank1 "|一\r\n" \
    "|" rank2 "|二\r\n" \
    "|v歩v歩v歩v歩v歩v歩v歩v歩v歩|三\r\n" \
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|四\r\n" \
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|五\r\n" \
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|六\r\n" \
    "| 歩 歩 歩 歩 歩 歩 歩 歩 歩|七\r\n" \
    "| ・ 角 ・ ・ ・ ・ ・ 飛 ・|八\r\n" \
    "| 香 桂 銀 金 玉 金 銀 桂 香|九\r\n" \
    "+---------------------------+\r\n" \
    "先手の持駒：なし\r\n" \
    "後手番\r\n"
// clang-format on

const char* const kHandicapDiagram[kHandicapNum] = {
    nullptr,
    // 1 香落ち
    MAROVAN_HANDICAP_DIAGRAM("v香v桂v銀v金v玉v金v銀v桂 ・", " ・v飛 ・ ・ ・ ・ ・v角 ・"),
    // 2 右香落ち
    MAROVAN_HANDICAP_DIAGRAM(" ・v桂v銀v金v玉v金v銀v桂v香", " ・v飛 ・ ・ ・ ・ ・v角 ・"),
    // 3 角落ち
    MAROVAN_HANDICAP_DIAGRAM("v香v桂v銀v金v玉v金v銀v桂v香", " ・v飛 ・ ・ ・ ・ ・ ・ ・"),
    // 4 飛車落ち
    MAROVAN_HANDICAP_DIAGRAM("v香v桂v銀v金v玉v金v銀v桂v香", " ・ ・ ・ ・ ・ ・ ・v角 ・"),
    // 5 飛香落ち
    MAROVAN_HANDICAP_DIAGRAM("v香v桂v銀v金v玉v金v銀v桂 ・", " ・ ・ ・ ・ ・ ・ ・v角 ・"),
    // 6 二枚落ち
    MAROVAN_HANDICAP_DIAGRAM("v香v桂v銀v金v玉v金v銀v桂v香", " ・ ・ ・ ・ ・ ・ ・ ・ ・"),
    // 7 四枚落ち
    MAROVAN_HANDICAP_DIAGRAM(" ・v桂v銀v金v玉v金v銀v桂 ・", " ・ ・ ・ ・ ・ ・ ・ ・ ・"),
    // 8 六枚落ち
    MAROVAN_HANDICAP_DIAGRAM(" ・ ・v銀v金v玉v金v銀 ・ ・", " ・ ・ ・ ・ ・ ・ ・ ・ ・"),
    // 9 八枚落ち
    MAROVAN_HANDICAP_DIAGRAM(" ・ ・ ・v金v玉v金 ・ ・ ・", " ・ ・ ・ ・ ・ ・ ・ ・ ・"),
    // 10 十枚落ち
    MAROVAN_HANDICAP_DIAGRAM(" ・ ・ ・ ・v玉 ・ ・ ・ ・", " ・ ・ ・ ・ ・ ・ ・ ・ ・"),
    // 11 九枚落ち
    MAROVAN_HANDICAP_DIAGRAM(" ・ ・ ・ ・v玉v金 ・ ・ ・", " ・ ・ ・ ・ ・ ・ ・ ・ ・"),
};

#undef MAROVAN_HANDICAP_DIAGRAM

}  // namespace

const char* GetHandicapDiagram(int handicap) {
    // Slot 0 holds nullptr, so the even game also yields nullptr.
    return handicap >= 1 && handicap < kHandicapNum ? kHandicapDiagram[handicap] : nullptr;
}

int SetHandicap(CBoard& board, int handicap) {
    // 11 is refused here although it has a stored diagram. Refusal prints an error and returns 0.
    if (handicap < 0 || handicap > 10) {
        OutputError("指定の手合が想定外\r\n");
        return 0;
    }
    // The BoardInit result is returned as is, and m_bHirateStart is not set on this path.
    if (handicap != 0) return BoardInit(board, kHandicapDiagram[handicap]);
    // The piece count is reset so the 40 pieces of the list fill KomaIDs 0 to 39 in order.
    board.m_nKomaNum = 0;
    for (const StartPiece& p : kHirate) {
        board.m_Koma[board.m_nKomaNum++] =
            CKoma{p.kind, p.owner, static_cast<uint8_t>(SquareIndex(p.x, p.y)), 0};
    }
    // The move count and side are reset before Setup, and m_bHirateStart is set after it whatever
    // Setup returns.
    board.m_nTesuu = 0;
    board.m_nSide = 0;
    const int ok = board.Setup();
    board.m_bHirateStart = 1;
    return ok;
}

}  // namespace marovan
