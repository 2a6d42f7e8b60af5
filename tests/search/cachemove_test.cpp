// Stored moves back to move records: the cell's invalid-move check and the move-list store.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "board/cachecell.h"
#include "board/cachesst.h"
#include "board/movetemplate.h"
#include "platform/infowindow.h"
#include "support/board_fixture.h"

namespace marovan {
namespace {

using test::Sq;

// Black: king 59, rook 28, pawn 77, gold in hand; White: king 51, pawns 23 and 33.
std::unique_ptr<CBoard> Position() {
    auto b = std::make_unique<CBoard>();
    // SetupFromTokens returns 1 when the position was set up.
    EXPECT_EQ(test::SetupFromTokens(*b, "+OU59 -OU51 +HI28 +FU77 +KI00 -FU23 -FU33"), 1);
    return b;
}

// Writes the move bytes and flags directly after Set, so tests can build moves that SetMove would
// never produce. A side of -1 means the board's side to move. The full window makes the cell
// exact.
CCacheCell CellWith(const CBoard& b, int kind, int from, int to, int flags, int mode = kCacheNormal,
                    int side = -1) {
    CCacheCell c;
    c.Set(b.m_nHash, b.m_nMochigomaPack, 0, INT_MIN, INT_MAX, side < 0 ? b.m_nSide : side, mode, 5, 1, false,
          CSST::Invalid());
    c.m_nSrcKind = static_cast<uint8_t>(kind);
    c.m_nSrcPos = static_cast<uint8_t>(from);
    c.m_nAfterPos = static_cast<uint8_t>(to);
    c.m_nFlags |= static_cast<uint8_t>(flags);
    return c;
}

// ToMove takes the piece index from the board at the source square, and the captured piece from
// the target square.
TEST(CellToMove, RebuildsPlayableMoves) {
    auto b = Position();
    CSST m;
    // Rook 28 to 24: a plain slide.
    ASSERT_TRUE(CellWith(*b, kRook, Sq(2, 8), Sq(2, 4), 0).ToMove(*b, m));
    EXPECT_TRUE(m.SameMove(MakeBoardMove(*b, Sq(2, 8), Sq(2, 4), false)));
    EXPECT_EQ(m.m_nSrcIndex, b->m_Board[Sq(2, 8)]);
    // Rook takes on 23 and promotes: the capture comes from the board.
    ASSERT_TRUE(CellWith(*b, kRook, Sq(2, 8), Sq(2, 3), kCacheFlagAfterNari).ToMove(*b, m));
    EXPECT_EQ(m.m_bAfterNari, 1);
    EXPECT_EQ(m.m_nGetIndex, b->m_Board[Sq(2, 3)]);
    EXPECT_EQ(m.m_nGetKind, kPawn);
    // Gold drop on 55.
    ASSERT_TRUE(CellWith(*b, kGold, kInHand, Sq(5, 5), 0).ToMove(*b, m));
    EXPECT_TRUE(m.IsDrop());
    // A drop takes as its source the last gold in hand for side 0.
    EXPECT_EQ(m.m_nSrcIndex, b->LastHandPiece(kGold, 0));
    // No move and a pass.
    CCacheCell none = CellWith(*b, 0, 0, 0, 0);
    none.SetMove(CSST::Invalid());
    // A cell without a move is not a miss: ToMove succeeds and yields an invalid move.
    ASSERT_TRUE(none.ToMove(*b, m));
    EXPECT_FALSE(m.IsValid());
    CCacheCell pass = CellWith(*b, 0, 0, 0, 0);
    pass.SetMove(CSST::Pass(0));
    ASSERT_TRUE(pass.ToMove(*b, m));
    EXPECT_TRUE(m.IsPass());
    // The pass is given the owner 0, which is the side to move on this board.
    EXPECT_EQ(m.m_nSrcOwner, 0);
}

// Each case fails in a different check. The first four fail on the source: an empty square, the
// wrong piece kind, a promotion flag the rook lacks, or a silver not in hand. The last four fail
// on the move itself: a diagonal rook move, a slide over the pawn on 23, a promotion on rank 5, or
// a drop on an occupied square. The source failures print a reason line, while the move failures
// print the move text.
TEST(CellToMove, MovesThatDoNotFitAreReportedAsMisses) {
    struct Case {
        const char* name;
        int kind, from, to, flags;
        const char* reason;
    };
    const Case cases[] = {
        {"empty source", kPawn, Sq(5, 6), Sq(5, 5), 0, "  指定場所に駒が無い\r\n"},
        {"other piece on the source", kBishop, Sq(2, 8), Sq(3, 7), 0, "  指定場所に目的の駒が無い\r\n"},
        {"promoted flag differs", kRook, Sq(2, 8), Sq(2, 4), kCacheFlagSrcNari,
         "  指定場所に目的の駒が無い\r\n"},
        {"silver not in hand", kSilver, kInHand, Sq(5, 5), 0, "  持ち駒が見つからなかった\r\n"},
        {"rook cannot go diagonally", kRook, Sq(2, 8), Sq(1, 7), 0, "  指し手：飛17-28  \r\n"},
        {"rook cannot jump the pawn", kRook, Sq(2, 8), Sq(2, 2), 0, "  指し手：飛22-28  \r\n"},
        {"promotion outside the zone", kRook, Sq(2, 8), Sq(2, 5), kCacheFlagAfterNari,
         "  指し手：飛25-28成\r\n"},
        {"drop on a piece", kGold, kInHand, Sq(2, 3), 0, "  指し手：金23-打  \r\n"},
    };
    auto b = Position();
    for (const Case& c : cases) {
        COutputCapture out;
        CSST m;
        // On failure ToMove also clears the move, so a caller cannot use a half-built record.
        EXPECT_FALSE(CellWith(*b, c.kind, c.from, c.to, c.flags).ToMove(*b, m)) << c.name;
        EXPECT_FALSE(m.IsValid()) << c.name;
        EXPECT_TRUE(
            out.Contains("CCacheCell::ハッシュに無効な指し手が登録されていた　<<<"
                         "ハッシュが偶然合ってしまった？>>>＊＊＊\r\n"))
            << c.name;
        EXPECT_TRUE(out.Contains(c.reason)) << c.name << "\n" << out.Text();
        EXPECT_TRUE(out.Contains("  BOARD HASH:")) << c.name;
    }
    // The owner goes with the wrong-piece report; the hash lines show the board and the cell.
    COutputCapture out;
    CSST m;
    CCacheCell cell = CellWith(*b, kBishop, Sq(2, 8), Sq(3, 7), 0);
    EXPECT_FALSE(cell.ToMove(*b, m));
    EXPECT_TRUE(out.Contains("  ハッシュモード:1  手番:0  ハッシュの手番:0   駒のオーナー:0\r\n"))
        << out.Text();
    EXPECT_TRUE(out.Contains("  SrcKoma Kind:2 SrcX:7 SrcY:7 Nari:0\r\n"));
    EXPECT_TRUE(out.Contains("  AfterX:6 AfterY:6 Nari:0\r\n"));
}

// The board has only a gold in hand, so the silver drop fails both times. With a hand differing
// from the board's, as a dominance match would give, the kCacheTsumeUke cell fails without output.
// With the same hand, the failure is reported and names the missing piece.
TEST(CellToMove, DefenceCellWithAnotherHandFailsSilently) {
    auto b = Position();
    COutputCapture out;
    CSST m;
    CCacheCell cell = CellWith(*b, kSilver, kInHand, Sq(5, 5), 0, kCacheTsumeUke);
    cell.m_nMochigomaPack ^= PackWithCount(0, kSilver, 1);  // matched by dominance, not exactly
    EXPECT_FALSE(cell.ToMove(*b, m));
    EXPECT_EQ(out.Text(), "");
    cell.m_nMochigomaPack = b->m_nMochigomaPack;  // same hand: that is a real fault
    EXPECT_FALSE(cell.ToMove(*b, m));
    EXPECT_TRUE(out.Contains("  持ち駒が見つからなかった\r\n"));
    EXPECT_TRUE(out.Contains("  SrcKoma Kind:4 持ち駒\r\n"));
}

TEST(CellToMove, MoveOfTheOtherSideIsRefused) {
    auto b = Position();
    COutputCapture out;
    CSST m;
    // White's pawn 33 to 34 written for White, probed with Black to move.
    EXPECT_FALSE(CellWith(*b, kPawn, Sq(3, 3), Sq(3, 4), 0, kCacheNormal, 1).ToMove(*b, m));
    EXPECT_TRUE(out.Contains("  指し手："));
}

// Init clamps a depth of 70 to 63 and prints a line saying so. A null move gives an empty record,
// also with a printed line. The promotion flags and the packed form both round-trip through
// FromPacked.
TEST(SSTCell, PacksMovesAndClampsTheDepth) {
    auto b = Position();
    const CSST rook = MakeBoardMove(*b, Sq(2, 8), Sq(2, 3), true);
    CCacheSSTCell c;
    COutputCapture out;
    c.Init(&rook, 70);
    EXPECT_EQ(c.Depth(), 63);
    EXPECT_TRUE(out.Contains("CCacheSSTCell::Init() nDepth >= 64 nDepth:70\r\n"));
    EXPECT_TRUE(c.AfterNari());
    EXPECT_FALSE(c.SrcNari());
    EXPECT_EQ(CCacheSSTCell::FromPacked(c.Packed()).Packed(), c.Packed());
    c.Init(nullptr, 0);
    EXPECT_TRUE(out.Contains("CCacheSSTCell::Init() pSST : NULL\r\n"));
    EXPECT_TRUE(c.IsEmptyRecord());
    EXPECT_TRUE(CCacheSSTCell::Pack(CSST::Pass(1), 0).IsPass());
    EXPECT_TRUE(CCacheSSTCell::Pack(CSST::Invalid(), 0).IsEmptyRecord());
}

// Unpack with true completes a pawn's unpromoted move to the last rank as a promotion.
TEST(SSTCell, UnpackChecksAndCompletesPromotion) {
    auto b = std::make_unique<CBoard>();
    ASSERT_EQ(test::SetupFromTokens(*b, "+OU59 -OU51 +FU12 +FU00 +KE00 -KI33 -KI47"), 1);
    CSST m;
    // A pawn reaching the last rank unpromoted is made a promotion.
    ASSERT_TRUE(CCacheSSTCell::Pack(MakeBoardMove(*b, Sq(1, 2), Sq(1, 1), false), 0).Unpack(*b, m, true));
    EXPECT_EQ(m.m_bAfterNari, 1);
    // Silent refusals: a knight drop on the last ranks, and a king stepping into an attack.
    COutputCapture out;
    CSST drop = MakeDropMove(*b, kKnight, Sq(5, 2));
    // A knight dropped on rank 2, and the king stepping to 48 next to the gold on 47, are both
    // refused without output. The king's step to 69 is accepted.
    EXPECT_FALSE(CCacheSSTCell::Pack(drop, 0).Unpack(*b, m, true));
    EXPECT_FALSE(CCacheSSTCell::Pack(MakeBoardMove(*b, Sq(5, 9), Sq(4, 8), false), 0).Unpack(*b, m, true));
    ASSERT_TRUE(CCacheSSTCell::Pack(MakeBoardMove(*b, Sq(5, 9), Sq(6, 9), false), 0).Unpack(*b, m, true));
    EXPECT_EQ(out.Text(), "");
    // Reported: a drop on a piece, a second pawn on the file.
    EXPECT_FALSE(CCacheSSTCell::Pack(MakeDropMove(*b, kPawn, Sq(3, 3)), 0).Unpack(*b, m, true));
    EXPECT_TRUE(out.Contains(
        "  ＊＊＊　CCacheSSTCell::無効な指し手が登録されていた　＊＊＊\r\n  打つ場所に駒がある\r\n"));
    EXPECT_FALSE(CCacheSSTCell::Pack(MakeDropMove(*b, kPawn, Sq(1, 5)), 0).Unpack(*b, m, true));
    EXPECT_TRUE(out.Contains("  ２歩\r\n"));
    // With false as the last argument, the same drop is still refused.
    EXPECT_FALSE(CCacheSSTCell::Pack(MakeDropMove(*b, kPawn, Sq(1, 5)), 0).Unpack(*b, m, false));
}

TEST(SSTStore, AppendRefusesLongListsAndListsThatDoNotFit) {
    auto b = Position();
    CCacheSST store;
    // 800 bytes give 200 move slots, as Last reaching 200 shows below.
    ASSERT_TRUE(store.Init(4 * 200));
    CSSTList600 list;
    for (int i = 0; i < 121; ++i) list.Add(MakeBoardMove(*b, Sq(2, 8), Sq(2, 4), false));
    uint32_t start = 0;
    int count = 5;
    // 121 moves exceed the 120-move limit; a failed Append sets start to kNoListStart and count to
    // 0.
    EXPECT_FALSE(store.Append(list, start, count));
    EXPECT_EQ(start, kNoListStart);
    EXPECT_EQ(count, 0);
    // Shortening m_nSize directly is enough to change the number of moves Append copies.
    list.m_nSize = 120;
    ASSERT_TRUE(store.Append(list, start, count));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(count, 120);
    list.m_nSize = 81;
    // 200 - 120 leaves 80 slots, so 81 moves are refused and 80 fit exactly, after which the store
    // is 100 % full.
    EXPECT_FALSE(store.Append(list, start, count)) << "80 cells left";
    list.m_nSize = 80;
    ASSERT_TRUE(store.Append(list, start, count));
    EXPECT_EQ(start, 120u);
    EXPECT_EQ(store.Last(), 200u);
    EXPECT_EQ(store.FillPercent(), 100);
    store.Reset();
    EXPECT_EQ(store.Last(), 0u);
}

TEST(SSTStore, ListsComeBackAndCanBeReordered) {
    auto b = Position();
    CCacheSST store;
    ASSERT_TRUE(store.Init(4096));
    CSSTList64 list;
    list.Add(MakeBoardMove(*b, Sq(2, 8), Sq(2, 4), false));
    list.Add(MakeDropMove(*b, kGold, Sq(5, 5)));
    list.Add(MakeBoardMove(*b, Sq(2, 8), Sq(2, 3), true));
    list.Add(CSST::Pass(0));
    uint32_t start;
    int count;
    ASSERT_TRUE(store.Append(list, start, count));
    CSSTList64 back;
    ASSERT_TRUE(store.GetList(back, *b, start, count));
    ASSERT_EQ(back.Size(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(back[i].SameMove(list[i])) << i;

    // ToLast(0) moves the first move to the end. Rewrite overwrites the list in place only when
    // the length matches count, so the shortened list further down changes nothing.
    list.ToLast(0);
    store.Rewrite(list, start, count);
    back.Clear();
    ASSERT_TRUE(store.GetList(back, *b, start, count));
    EXPECT_TRUE(back[3].SameMove(MakeBoardMove(*b, Sq(2, 8), Sq(2, 4), false)));
    list.m_nSize = 3;
    store.Rewrite(list, start, count);  // wrong length: nothing
    back.Clear();
    ASSERT_TRUE(store.GetList(back, *b, start, count));
    EXPECT_TRUE(back[3].SameMove(MakeBoardMove(*b, Sq(2, 8), Sq(2, 4), false)));
}

TEST(SSTStore, GetListFailuresEmptyTheListAndAreCounted) {
    auto b = Position();
    CCacheSST store;
    ASSERT_TRUE(store.Init(4096));
    CSSTList64 list;
    list.Add(MakeBoardMove(*b, Sq(2, 8), Sq(2, 4), false));
    list.Add(MakeBoardMove(*b, Sq(7, 7), Sq(7, 6), false));
    uint32_t start;
    int count;
    ASSERT_TRUE(store.Append(list, start, count));

    COutputCapture out;
    CSSTList64 back;
    // Start 1 plus 2 moves reaches past Last, which is 2. This is a parameter error and is not
    // added to Errors.
    EXPECT_FALSE(store.GetList(back, *b, 1, 2));
    EXPECT_TRUE(out.Contains("CCacheSST::GetList() パラメータエラー m_nLast:2 nStart:1 nSize:2 \r\n"));
    EXPECT_EQ(store.Errors(), 0);

    // The same list read against a board where the pawn has gone from 77.
    auto other = std::make_unique<CBoard>();
    ASSERT_EQ(test::SetupFromTokens(*other, "+OU59 -OU51 +HI28 +FU76 +KI00 -FU23 -FU33"), 1);
    back.Add(CSST::Pass(0));
    // With the pawn on 76, the second stored move no longer fits the board. GetList empties the
    // whole list, including the pass added beforehand, and counts one error.
    EXPECT_FALSE(store.GetList(back, *other, start, count));
    EXPECT_EQ(back.Size(), 0);
    EXPECT_EQ(store.Errors(), 1);
    EXPECT_TRUE(out.Contains("  指定場所に駒が無い\r\n"));
    EXPECT_TRUE(
        out.Contains("************************************************************** \r\n"
                     "CCacheSST::GetList() で指し手生成エラー ********************** \r\n"
                     "************************************************************** \r\n"));
}

}  // namespace
}  // namespace marovan
