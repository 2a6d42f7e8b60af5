/*
 * Tests the board core: square indexing, packed hand counts, incremental hashing, making and
 * undoing moves, the checks Setup runs, handicap setups, attack maps of sliders behind other
 * pieces, and the move-list container. Most tests build a board through SetHandicap or
 * test::SetupFromTokens, act on it, and compare fields or captured log text with fixed values. The
 * random walks and the journal test call CheckConsistency after each step and compare the hash
 * with one recomputed from scratch. Unwinding every move must then restore the start byte for
 * byte.
 */
#include "board/board.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "board/handicap.h"
#include "board/movetemplate.h"
#include "board/positiontext.h"
#include "platform/infowindow.h"
#include "support/board_fixture.h"
#include "support/brute_moves.h"

namespace marovan {
namespace {

using test::Sq;

// Returns a heap board with the given handicap, 0 by default. A failing SetHandicap is recorded as
// a test failure, but the board is still returned.
std::unique_ptr<CBoard> StartBoard(int handicap = 0) {
    auto b = std::make_unique<CBoard>();
    EXPECT_EQ(SetHandicap(*b, handicap), 1);
    return b;
}

// The fixed values pin down the square layout. The loop then checks that all 81 squares are board
// squares and that SquareX and SquareY invert SquareIndex.
TEST(Squares, IndexFormulaMatchesTheFixedSquares) {
    EXPECT_EQ(SquareIndex(5, 5), 110);
    EXPECT_EQ(SquareIndex(1, 1), 46);
    EXPECT_EQ(SquareIndex(9, 9), 174);
    EXPECT_EQ(SquareIndex(7, 6), 125);
    EXPECT_EQ(SquareIndex(7, 7), 142);
    for (int x = 1; x <= 9; ++x) {
        for (int y = 1; y <= 9; ++y) {
            const int sq = SquareIndex(x, y);
            EXPECT_TRUE(IsBoardSquare(sq));
            EXPECT_EQ(SquareX(sq), x);
            EXPECT_EQ(SquareY(sq), y);
        }
    }
}

// The pawn count is read straight from bit 24 upward, so 18 pawns must fit there while the lance
// count of 3 set first survives.
TEST(MochigomaPackTest, EighteenPawnsLeaveTheLanceBitsAlone) {
    MochigomaPack p = PackWithCount(0, kLance, 3);
    p = PackWithCount(p, kPawn, 18);
    EXPECT_EQ(p >> 24, 18u);
    EXPECT_EQ(PackCount(p, kLance), 3);
    EXPECT_EQ(PackCount(p, kPawn), 18);
}

// The first constant is the start position's hash. After 7六 the hash becomes a second fixed value,
// side 1 is to move and the move number is 1.
TEST(BoardHash, StartPositionAndAfterPawnPush) {
    auto b = StartBoard();
    EXPECT_EQ(b->m_nHash, 0xEC732C7D17A3E5F5ull);
    const CSST m = test::MakeMove(*b, Sq(7, 7), Sq(7, 6), false);
    b->Move(m);
    EXPECT_EQ(b->m_nHash, 0x4AFC91C292D3D669ull);
    EXPECT_EQ(b->m_nSide, 1);
    EXPECT_EQ(b->m_nTesuu, 1);
}

// A pass flips every hash bit and advances side and move number. Undoing it with the saved undo
// info restores all three.
TEST(BoardHash, PassComplementsOnlyTheHash) {
    auto b = StartBoard();
    const uint64_t before = b->m_nHash;
    const CSST pass = CSST::Pass(0);
    const CUndoInfo u = b->SaveUndo();
    b->Move(pass);
    EXPECT_EQ(b->m_nHash, ~before);
    EXPECT_EQ(b->m_nSide, 1);
    EXPECT_EQ(b->m_nTesuu, 1);
    b->Undo(u, pass);
    EXPECT_EQ(b->m_nHash, before);
    EXPECT_EQ(b->m_nSide, 0);
    EXPECT_EQ(b->m_nTesuu, 0);
}

TEST(BoardMove, InvalidRecordIsRefusedAndChangesNothing) {
    auto b = StartBoard();
    COutputCapture capture;
    EXPECT_EQ(b->Move(CSST::Invalid()), 0);
    EXPECT_TRUE(capture.Contains("CBoard::Move()  指し手が無効\r\n"));
    EXPECT_EQ(b->m_nTesuu, 0);
    EXPECT_EQ(b->m_nHash, 0xEC732C7D17A3E5F5ull);
}

// No generator makes such a drop; a caller's mistake must not write before the hand list.
TEST(BoardMove, ADropFromAnEmptyHandIsRefusedAndChangesNothing) {
    auto b = StartBoard();
    CSST drop = MakeDropMove(*b, kPawn, Sq(5, 5));
    // The drop names a pawn that the start position does not hold in hand, and its source index is
    // forced to 0.
    drop.m_nSrcIndex = 0;
    const auto before = std::make_unique<CBoard>(*b);
    COutputCapture capture;
    // In debug builds the call must abort. In release builds it must log the line below and
    // return. In both cases the hand, hash, move number, target square and hand list stay as they
    // were.
    EXPECT_DEBUG_DEATH(b->Move(drop), "");
#ifdef NDEBUG
    EXPECT_TRUE(capture.Contains("CBoard::Move()  持ち駒にない駒を打つ手\r\n"));
#endif
    EXPECT_EQ(b->m_nMochigomaNum[0][kPawn], 0);
    EXPECT_EQ(b->m_nHash, before->m_nHash);
    EXPECT_EQ(b->m_nTesuu, 0);
    EXPECT_EQ(b->m_Board[Sq(5, 5)], kEmpty);
    EXPECT_EQ(std::memcmp(b->m_nMochigomaList, before->m_nMochigomaList, sizeof before->m_nMochigomaList), 0);
}

TEST(BoardMove, GameEndingRecordOnlyAdvancesMoveNumberAndSide) {
    auto b = StartBoard();
    // A resignation advances move number and side but keeps the hash, unlike a pass, which
    // complements it.
    b->Move(CSST::Special(0, kStatusResign));
    EXPECT_EQ(b->m_nTesuu, 1);
    EXPECT_EQ(b->m_nSide, 1);
    EXPECT_EQ(b->m_nHash, 0xEC732C7D17A3E5F5ull);
}

TEST(BoardMove, KingCaptureIsMadeAndUndoneConsistently) {
    CBoard b;
    // Side 0's rook takes side 1's king, which side 1 left in check (set up without the checks).
    ASSERT_EQ(test::SetupFromTokens(b, "+OU59 -OU51 +HI55", 0), 1);
    auto before = std::make_unique<CBoard>(b);
    // The capture is made with promotion set. After undo, side, move number, packed hand, attack
    // map and board array must match the copy taken first.
    const CSST m = test::MakeMove(b, Sq(5, 5), Sq(5, 1), true);
    const CUndoInfo u = b.SaveUndo();
    EXPECT_EQ(b.Move(m), 1);
    b.Undo(u, m);
    EXPECT_EQ(b.m_nSide, 0);
    EXPECT_EQ(b.m_nTesuu, 0);
    EXPECT_EQ(b.m_nMochigomaPack, before->m_nMochigomaPack);
    EXPECT_EQ(std::memcmp(b.m_pKiki, before->m_pKiki, sizeof b.m_pKiki), 0);
    EXPECT_EQ(std::memcmp(b.m_Board, before->m_Board, sizeof b.m_Board), 0);
    EXPECT_EQ(b.CheckConsistency(), 1);
}

struct SetupCase {
    const char* name;
    const char* tokens;
    int side;
    bool checked;
    int result;
    const char* message;
};

class SetupErrors : public ::testing::TestWithParam<SetupCase> {};

TEST_P(SetupErrors, RefusesImpossiblePositionsWithOneLine) {
    const SetupCase& c = GetParam();
    CBoard b;
    COutputCapture capture;
    // A refused case must log its message, and an accepted case must log nothing at all.
    EXPECT_EQ(test::SetupFromTokens(b, c.tokens, c.side, c.checked), c.result) << c.name;
    if (c.message[0]) {
        EXPECT_TRUE(capture.Contains(c.message)) << c.name << ": " << capture.Text();
    } else {
        EXPECT_EQ(capture.Text(), "") << c.name;
    }
}

// Nineteen pawns are one more than the 18 the pack test fits. The accepted cases show that a
// promoted pawn counts neither as a second pawn on a file nor as a piece with no move left, and
// that one king alone is allowed.
INSTANTIATE_TEST_SUITE_P(
    Board, SetupErrors,
    ::testing::Values(
        SetupCase{"two pawns on a file", "+OU59 -OU51 +FU57 +FU55", 0, false, 0, "二歩です\r\n"},
        SetupCase{"tokin beside a pawn is fine", "+OU59 -OU51 +FU57 +TO55", 0, false, 1, ""},
        SetupCase{"nineteen pawns",
                  "+OU59 -OU51 +FU00 +FU00 +FU00 +FU00 +FU00 +FU00 +FU00 +FU00 +FU00 +FU00 +FU00 +FU00 +FU00 "
                  "+FU00 +FU00 +FU00 +FU00 +FU00 +FU00",
                  0, false, 0, "駒数に誤りがあります\r\n"},
        SetupCase{"no king", "+FU57", 0, false, 0, "玉が１つも無い\r\n"},
        SetupCase{"two pieces on a square", "+OU59 -OU51 +KI55 -GI55", 0, false, 0,
                  "同じ升に駒が２つあります\r\n"},
        SetupCase{"king in hand", "+OU59 -OU00", 0, true, 0, "持駒に玉があります\r\n"},
        SetupCase{"two kings of one side", "+OU59 +OU51", 0, true, 0, "同じ側の玉が２つあります\r\n"},
        SetupCase{"pawn on the last rank", "+OU59 -OU51 +FU11", 0, true, 0, "行き所のない駒があります\r\n"},
        SetupCase{"side 1 lance on rank 9", "+OU59 -OU51 -KY19", 0, true, 0, "行き所のない駒があります\r\n"},
        SetupCase{"knight on the second rank", "+OU59 -OU51 +KE22", 0, true, 0,
                  "行き所のない駒があります\r\n"},
        SetupCase{"side not to move in check", "+OU59 -OU51 +HI55", 0, true, 0,
                  "手番でない側の玉に王手がかかっています\r\n"},
        SetupCase{"mate problem with one king", "-OU51 +KI53 +FU00", 0, true, 1, ""},
        SetupCase{"promoted pawn on the last rank", "+OU59 -OU51 +TO11", 0, true, 1, ""}));

TEST(BoardSetup, FortyOnePiecesAreRefused) {
    CBoard b;
    auto start = StartBoard();
    // Only the piece count of a valid start board is raised to 41, so the refusal comes from the
    // count check.
    b = *start;
    b.m_nKomaNum = 41;
    COutputCapture capture;
    EXPECT_EQ(b.Setup(), 0);
    EXPECT_TRUE(capture.Contains("[ERROR] 駒の数が40を超えています\r\n"));
}

TEST(Handicap, NumbersAboveTenAreRefused) {
    for (int n : {11, 12}) {
        CBoard b;
        COutputCapture capture;
        EXPECT_EQ(SetHandicap(b, n), 0);
        EXPECT_TRUE(capture.Contains("指定の手合が想定外\r\n"));
    }
}

TEST(Handicap, EveryHandicapLacksItsPiecesAndSideOneMoves) {
    // Expected piece counts for handicaps 0 to 10. Every handicap other than 0 starts with side 1
    // to move and m_bHirateStart cleared.
    const int expectedPieces[11] = {40, 39, 39, 39, 39, 38, 38, 36, 34, 32, 30};
    for (int n = 0; n <= 10; ++n) {
        auto b = StartBoard(n);
        EXPECT_EQ(b->m_nKomaNum, expectedPieces[n]) << n;
        EXPECT_EQ(b->m_nSide, n == 0 ? 0 : 1) << n;
        EXPECT_EQ(b->m_bHirateStart, n == 0 ? 1 : 0);
        EXPECT_EQ(b->CheckConsistency(), 1);
    }
    auto kaku = StartBoard(3);
    EXPECT_EQ(kaku->m_Board[Sq(2, 2)], kEmpty);
    EXPECT_NE(kaku->m_Board[Sq(8, 2)], kEmpty);
}

// The rook on 2八 stands behind its own lance on 2七, and a side-1 pawn on 2三 stops the lance.
TEST(BackedAttacks, RookBehindLanceReachesAsFarAsTheLance) {
    CBoard b;
    ASSERT_EQ(test::SetupFromTokens(b, "+OU59 -OU51 +HI28 +KY27 -FU23"), 1);
    const int rook = b.m_Board[Sq(2, 8)];
    // On 2六 to 2三 the rook's own entry differs from a direct attack, and only the lance counts as
    // a slide, yet the total of 2 counts both pieces. Past the pawn, on 2二, the rook has no entry.
    for (int y = 6; y >= 3; --y) {
        EXPECT_EQ(b.m_pKomaKiki[rook][Sq(2, y)], 128 + 1) << y;
        EXPECT_EQ(b.m_pTobiKiki[0][Sq(2, y)], 1) << y;  // only the lance counts as a direct slide
        EXPECT_EQ(b.m_pKiki[0][Sq(2, y)], 2) << y;
    }
    EXPECT_EQ(b.m_pKomaKiki[rook][Sq(2, 2)], 0);
}

TEST(BackedAttacks, RookBehindGoldReachesOneSquareAndBehindSilverSidewaysNothing) {
    CBoard b;
    // Behind the gold on 2七, the rook's reach goes on only one square, to 2六. The silver on 6八 has
    // no sideways step, so the rook gets nothing on 7八.
    ASSERT_EQ(test::SetupFromTokens(b, "+OU59 -OU51 +HI28 +KI27 +GI68"), 1);
    const int rook = b.m_Board[Sq(2, 8)];
    EXPECT_EQ(b.m_pKomaKiki[rook][Sq(2, 7)], 2 + 1);
    EXPECT_EQ(b.m_pKomaKiki[rook][Sq(2, 6)], 128 + 1);
    EXPECT_EQ(b.m_pKomaKiki[rook][Sq(2, 5)], 0);
    EXPECT_EQ(b.m_pKomaKiki[rook][Sq(6, 8)], 2 + 3);
    EXPECT_EQ(b.m_pKomaKiki[rook][Sq(7, 8)], 0);
}

TEST(CSSTBaseTest, MovingEntriesAndTheirErrors) {
    CSSTList8 list;
    for (int i = 0; i < 4; ++i) {
        CSST m;
        m.m_nScore = static_cast<int16_t>(i);
        list.Add(m);
    }
    COutputCapture capture;
    // ToFirst(0) and ToLast(3) move nothing and log nothing. ToFirst(2) brings score 2 to the
    // front, giving 2,0,1,3, and ToLast(0) then sends it to the end, giving 0,1,3,2.
    list.ToFirst(0);
    list.ToLast(3);
    EXPECT_EQ(capture.Text(), "");
    list.ToFirst(2);
    EXPECT_EQ(list[0].m_nScore, 2);
    EXPECT_EQ(list[1].m_nScore, 0);
    list.ToLast(0);
    EXPECT_EQ(list[3].m_nScore, 2);
    // An out-of-range index logs size and index, and Get past the last entry returns null.
    list.ToFirst(9);
    EXPECT_TRUE(capture.Contains("＊＊＊　CSSTBase::ToFirst() ERROR!!　m_nSize:4  nIndex:9 ＊＊＊\r\n"));
    EXPECT_EQ(list.Get(4), nullptr);
}

TEST(CSSTBaseTest, AddListRefusesWhenTheSumReachesTheCapacity) {
    CSSTList600 big;
    for (int i = 0; i < 590; ++i) big.Add(CSST{});
    CSSTList64 more;
    for (int i = 0; i < 10; ++i) more.Add(CSST{});
    COutputCapture capture;
    // 590 + 10 reaches the capacity of 600 and the sum must stay below it, so AddList refuses and
    // the 590 entries remain.
    EXPECT_FALSE(big.AddList(more));
    EXPECT_EQ(big.Size(), 590);
    EXPECT_TRUE(capture.Contains("CSSTBase::AddList() : サイズオーバー 590+10>=600\r\n"));
}

TEST(CSSTBaseTest, SetIntoASmallerListIsClamped) {
    CSSTList64 source;
    for (int i = 0; i < 20; ++i) source.Add(CSST{});
    CSSTList8 small;
    COutputCapture capture;
    // Copying 20 entries into a capacity of 8 keeps 8 and logs an error. A null source empties the
    // list.
    small.Set(&source);
    EXPECT_EQ(small.Size(), 8);
    EXPECT_TRUE(capture.Contains("CSSTBase::Set() ERR \r\n"));
    small.Set(nullptr);
    EXPECT_EQ(small.Size(), 0);
}

TEST(CSSTBaseTest, DeductPointsAndSortAndCut) {
    CSST m;
    m.m_nScore = 0;
    EXPECT_EQ(DeductPointFor(m, 0), 57);
    m.m_nScore = 150;
    EXPECT_EQ(DeductPointFor(m, 0), 15);
    EXPECT_EQ(DeductPointFor(CSST::Pass(0), 0), 40);

    CSSTList8 list;
    for (int s : {5, 50, 100, 50, -10}) {
        CSST x;
        x.m_nScore = static_cast<int16_t>(s);
        list.Add(x);
    }
    // Keep at least 2; a move under 60 tied with its predecessor stays, the next one under 60 goes.
    EXPECT_EQ(list.SortAndCut(60, 2), 3);
    EXPECT_EQ(list[0].m_nScore, 100);
    EXPECT_EQ(list[1].m_nScore, 50);
    EXPECT_EQ(list[2].m_nScore, 50);
    // Both entries scoring 50 are removed, leaving only the 100.
    list.RemoveByScore(50);
    EXPECT_EQ(list.Size(), 1);
}

// Everything the board keeps, byte for byte (the journal and unused hand-list slots aside).
void ExpectSameState(const CBoard& a, const CBoard& b) {
    EXPECT_EQ(std::memcmp(a.m_Koma, b.m_Koma, sizeof a.m_Koma), 0);
    EXPECT_EQ(std::memcmp(a.m_Board, b.m_Board, sizeof a.m_Board), 0);
    EXPECT_EQ(std::memcmp(a.m_BoardInfo, b.m_BoardInfo, sizeof a.m_BoardInfo), 0);
    EXPECT_EQ(std::memcmp(a.m_pKiki, b.m_pKiki, sizeof a.m_pKiki), 0);
    EXPECT_EQ(std::memcmp(a.m_pKomaKiki, b.m_pKomaKiki, sizeof a.m_pKomaKiki), 0);
    EXPECT_EQ(std::memcmp(a.m_pKikiKomaList, b.m_pKikiKomaList, sizeof a.m_pKikiKomaList), 0);
    EXPECT_EQ(std::memcmp(a.m_pTobiKiki, b.m_pTobiKiki, sizeof a.m_pTobiKiki), 0);
    EXPECT_EQ(std::memcmp(a.m_nFuFile, b.m_nFuFile, sizeof a.m_nFuFile), 0);
    EXPECT_EQ(std::memcmp(a.m_nMochigomaNum, b.m_nMochigomaNum, sizeof a.m_nMochigomaNum), 0);
    for (int s = 0; s < 2; ++s) {
        for (int k = 0; k < kKindNum; ++k) {
            EXPECT_EQ(
                std::memcmp(a.m_nMochigomaList[s][k], b.m_nMochigomaList[s][k], a.m_nMochigomaNum[s][k]), 0);
        }
    }
    EXPECT_EQ(a.m_nHash, b.m_nHash);
    EXPECT_EQ(a.m_nMochigomaPack, b.m_nMochigomaPack);
    EXPECT_EQ(a.m_nKomaDoku, b.m_nKomaDoku);
    EXPECT_EQ(a.m_nTesuu, b.m_nTesuu);
    EXPECT_EQ(a.m_nSide, b.m_nSide);
}

// Makes random legal moves, undoing at random, and checks every structure after every step.
void RandomWalk(uint32_t seed, int steps, double undoChance, bool commit) {
    std::mt19937 rng(seed);
    auto b = StartBoard();
    auto start = std::make_unique<CBoard>(*b);
    struct Made {
        CSST move;
        CUndoInfo undo;
    };
    std::vector<Made> made;
    for (int step = 0; step < steps; ++step) {
        std::vector<CSST> moves = test::BruteLegalMoves(*b);
        // Deep enough to matter, shallow enough that the journal never overflows here.
        const bool deep = !commit && made.size() >= 200;
        // A move is undone when no legal move exists, when 200 moves are outstanding in a
        // non-committing walk, or by chance. With nothing to undo, a move is made if there is one.
        const bool undo = !made.empty() &&
                          (moves.empty() || deep || std::uniform_real_distribution<>(0, 1)(rng) < undoChance);
        if (undo) {
            b->Undo(made.back().undo, made.back().move);
            made.pop_back();
        } else if (!moves.empty()) {
            const CSST m = moves[rng() % moves.size()];
            made.push_back({m, b->SaveUndo()});
            ASSERT_EQ(b->Move(m), 0);
            // A committing walk calls CommitMoves once more than 300 moves are outstanding and
            // drops its undo stack, so it never undoes across a commit.
            if (commit && made.size() > 300) {
                b->CommitMoves();
                made.clear();
            }
        } else {
            break;  // mated at the start of a fresh stretch: nothing to undo
        }
        {
            // The capture covers only the consistency check, so its log text lands in the failure
            // message.
            COutputCapture capture;
            ASSERT_EQ(b->CheckConsistency(), 1) << "seed " << seed << " step " << step << "\n"
                                                << capture.Text();
        }
        // Hash from scratch.
        CBoard fresh = *b;
        fresh.RecalcHash();
        ASSERT_EQ(fresh.m_nHash, b->m_nHash);
    }
    // Only non-committing walks can unwind to the start and compare the full state with the copy
    // taken there.
    if (commit) return;
    while (!made.empty()) {
        b->Undo(made.back().undo, made.back().move);
        made.pop_back();
    }
    ExpectSameState(*b, *start);
}

TEST(BoardRandomWalk, MovesAndUndosKeepEveryMapConsistent) {
    for (uint32_t seed = 1; seed <= 40; ++seed) RandomWalk(seed, 2500, 0.4, false);
}

TEST(BoardRandomWalk, LongWalksForwardCommittingTheJournal) {
    for (uint32_t seed = 100; seed <= 104; ++seed) RandomWalk(seed, 10000, 0.05, true);
}

TEST(BoardJournal, OverflowFallsBackToRebuildingTheMaps) {
    // A board never committed: a long game overflows the journal, and undo must still be exact.
    std::mt19937 rng(7);
    auto b = StartBoard();
    struct Made {
        CSST move;
        CUndoInfo undo;
    };
    std::vector<Made> made;
    // Moves only go forward and stop once the journal is more than 50 entries past kJournalSize,
    // after 600 moves, or when no legal move is left. The assertion below requires that the
    // journal really overflowed.
    for (int i = 0; i < 600 && b->JournalLength() <= CBoard::kJournalSize + 50; ++i) {
        std::vector<CSST> moves = test::BruteLegalMoves(*b);
        if (moves.empty()) break;
        const CSST m = moves[rng() % moves.size()];
        made.push_back({m, b->SaveUndo()});
        b->Move(m);
    }
    ASSERT_GT(b->JournalLength(), CBoard::kJournalSize);
    // Every undo must leave a consistent board, including those into the overflowed stretch, and
    // the last one must return the start hash.
    while (!made.empty()) {
        b->Undo(made.back().undo, made.back().move);
        made.pop_back();
        ASSERT_EQ(b->CheckConsistency(), 1);
    }
    EXPECT_EQ(b->m_nHash, 0xEC732C7D17A3E5F5ull);
}

}  // namespace
}  // namespace marovan
