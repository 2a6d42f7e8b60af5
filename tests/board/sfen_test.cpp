/*
 * Checks SFEN and USI move texts both ways: ReadSFEN and ReadUsiMove read them, GetStandardSFEN
 * and GetUsiMove write them. Start sets up a board with SetHandicap, and ExpectSamePosition
 * compares two boards field by field, so most tests write a position out, read it back and
 * compare. A refused text must return 0, write exactly one line to the captured output and leave
 * the board's hash unchanged. A randomly damaged text must either be refused that way or give a
 * consistent board that reads back again.
 */
#include "board/sfen.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "board/handicap.h"
#include "board/legalmoves.h"
#include "board/positiontext.h"
#include "platform/infowindow.h"
#include "support/board_fixture.h"
#include "support/random_position.h"

namespace marovan {
namespace {

using test::Sq;

// SetHandicap returns 1 on success; handicap 0 is the even start, as the first test checks against
// kStartSFEN.
std::unique_ptr<CBoard> Start(int handicap = 0) {
    auto b = std::make_unique<CBoard>();
    EXPECT_EQ(SetHandicap(*b, handicap), 1);
    return b;
}

// The hash alone is not enough: boards that differ only in which hand holds a piece share it, so
// the packed hand and every per-kind hand count are compared too.
void ExpectSamePosition(const CBoard& want, const CBoard& got, const std::string& text) {
    EXPECT_EQ(got.m_nHash, want.m_nHash) << text;
    EXPECT_EQ(got.m_nSide, want.m_nSide) << text;
    EXPECT_EQ(got.m_nMochigomaPack, want.m_nMochigomaPack) << text;
    EXPECT_EQ(got.m_nTesuu, want.m_nTesuu) << text;
    for (int s = 0; s < 2; ++s) {
        for (int kind = 0; kind < kKindNum; ++kind) {
            EXPECT_EQ(got.m_nMochigomaNum[s][kind], want.m_nMochigomaNum[s][kind]) << text;
        }
    }
}

TEST(Sfen, StartPositionAndStartpos) {
    auto b = Start();
    EXPECT_EQ(GetStandardSFEN(*b), kStartSFEN);
    auto read = std::make_unique<CBoard>();
    // Every form must read as the even start: the bare keyword, with the sfen prefix, the full
    // text, without its move number, and with leading spaces and a trailing CR LF.
    for (const char* text : {"startpos", "sfen startpos", kStartSFEN,
                             "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b -",
                             "  sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1\r\n"}) {
        ASSERT_EQ(ReadSFEN(*read, text), 1) << text;
        // The start position's hash, also expected after the refused USI moves further down.
        EXPECT_EQ(read->m_nHash, 0xEC732C7D17A3E5F5ull) << text;
        EXPECT_EQ(read->m_nTesuu, 0) << text;
        EXPECT_EQ(read->m_bHirateStart, 1) << text;
    }
}

TEST(Sfen, HandCountsOfOneMayBeWrittenOrLeftOut) {
    auto a = std::make_unique<CBoard>();
    auto b = std::make_unique<CBoard>();
    ASSERT_EQ(ReadSFEN(*a, "4k4/9/9/9/9/9/9/9/4K4 w RB2G1S10Prb2n3l3p 31"), 1);
    // The same hands with counts of 1 written out, and 10P as a two-digit count.
    ASSERT_EQ(ReadSFEN(*b, "4k4/9/9/9/9/9/9/9/4K4 w 1R1B2GS10P1r1b2n3l3p 31"), 1);
    ExpectSamePosition(*a, *b, "hands");
    EXPECT_EQ(a->m_nSide, 1);
    // Move number 31 is kept as 30 plies played and written back as 31.
    EXPECT_EQ(a->m_nTesuu, 30);
    EXPECT_EQ(a->m_nMochigomaNum[0][kPawn], 10);
    EXPECT_EQ(a->m_nMochigomaNum[1][kLance], 3);
    EXPECT_EQ(a->m_bHirateStart, 0);
    // Written back: counts of 1 left out, the same move number.
    EXPECT_EQ(GetStandardSFEN(*a), "4k4/9/9/9/9/9/9/9/4K4 w RB2GS10Prb2n3l3p 31");
}

TEST(Sfen, PromotedPiecesAndEmptyRuns) {
    auto b = std::make_unique<CBoard>();
    // Files run 9 to 1 from the left: on rank 5 one empty square puts the promoted rook on file 8,
    // five more put the promoted bishop on file 2. Lowercase is side 1, so 8k puts its king on
    // Sq(1, 1).
    ASSERT_EQ(ReadSFEN(*b, "8k/9/9/4+p4/1+R5+B1/9/2+S+N+L4/9/K8 b - 5"), 1);
    EXPECT_EQ(b->m_BoardInfo[Sq(8, 5)], PieceCode(0, 1, kRook));
    EXPECT_EQ(b->m_BoardInfo[Sq(2, 5)], PieceCode(0, 1, kBishop));
    EXPECT_EQ(b->m_BoardInfo[Sq(5, 4)], PieceCode(1, 1, kPawn));
    EXPECT_EQ(b->m_BoardInfo[Sq(7, 7)], PieceCode(0, 1, kSilver));
    EXPECT_EQ(b->m_BoardInfo[Sq(1, 1)], PieceCode(1, 0, kKing));
    EXPECT_EQ(GetStandardSFEN(*b), "8k/9/9/4+p4/1+R5+B1/9/2+S+N+L4/9/K8 b - 5");
}

TEST(Sfen, HandicapsAndRandomPositionsRoundTrip) {
    auto back = std::make_unique<CBoard>();
    // Each handicap from 0 to 10 must survive writing and reading unchanged.
    for (int h = 0; h <= 10; ++h) {
        auto b = Start(h);
        const std::string sfen = GetStandardSFEN(*b);
        ASSERT_EQ(ReadSFEN(*back, sfen), 1) << sfen;
        ExpectSamePosition(*b, *back, sfen);
    }
    std::mt19937 rng(77);
    auto b = std::make_unique<CBoard>();
    // A fixed seed keeps the positions the same from run to run; the loop stops at the first
    // failure so one bug does not flood the log.
    for (int i = 0; i < 1000 && !HasFailure(); ++i) {
        test::SetupRandomPosition(*b, rng);
        const std::string sfen = GetStandardSFEN(*b);
        ASSERT_EQ(ReadSFEN(*back, sfen), 1) << sfen;
        ExpectSamePosition(*b, *back, sfen);
    }
}

TEST(Sfen, RefusedTextsWriteOneLineAndChangeNothing) {
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "SFENの項目数が不正です\r\n"},
        {"4k4/9/9/9/9/9/9/9/4K4 b", "SFENの項目数が不正です\r\n"},
        {"4k4/9/9/9/9/9/9/9/4K4 b - 1 extra", "SFENの項目数が不正です\r\n"},
        {"4k4/9/9/9/9/9/9/4K4 b -", "SFENの盤面の段が不正です\r\n"},
        {"4k4/9/9/9/9/9/9/9/9/4K4 b -", "SFENの盤面の段が不正です\r\n"},
        {"4k5/9/9/9/9/9/9/9/4K4 b -", "SFENの盤面の段が不正です\r\n"},
        {"4k3/9/9/9/9/9/9/9/4K4 b -", "SFENの盤面の段が不正です\r\n"},
        {"4k4/9/9/9/9/9/9/9/4K4P b -", "SFENの盤面の段が不正です\r\n"},
        {"4k4/9/9/9/4X4/9/9/9/4K4 b -", "SFENの盤面で駒が未定義\r\n"},
        {"4k4/9/9/9/3+G4/9/9/9/4K4 b -", "SFENの盤面で駒が未定義\r\n"},
        {"4k4/9/9/9/9/9/9/9/4K3+ b -", "SFENの盤面で駒が未定義\r\n"},
        {"4k4/9/9/9/9/9/9/9/4K4 x -", "SFENの手番が不正です\r\n"},
        {"4k4/9/9/9/9/9/9/9/4K4 b 0P", "SFENの持駒の数が不正です\r\n"},
        {"4k4/9/9/9/9/9/9/9/4K4 b 100P", "SFENの持駒の数が不正です\r\n"},
        {"4k4/9/9/9/9/9/9/9/4K4 b K", "SFENの持駒が未定義\r\n"},
        {"4k4/9/9/9/9/9/9/9/4K4 b 2", "SFENの持駒が未定義\r\n"},
        {"4k4/9/9/9/9/9/9/9/4K4 b 19P", "駒数に誤りがあります\r\n"},
        {"4k4/9/9/9/9/9/9/9/4K4 b 18P18p4G", "[ERROR] 駒の数が40を超えています\r\n"},
        {"4k4/9/9/9/9/9/9/9/4K4 b - x", "SFENの手数が不正です\r\n"},
        {"4k4/9/9/9/9/9/9/9/4K4 b - 99999999999", "SFENの手数が不正です\r\n"},
        {"4k4/9/9/9/4P4/9/4P4/9/4K4 b -", "二歩です\r\n"},
        {"4k4/4G4/9/9/9/9/9/9/4K4 b -", "手番でない側の玉に王手がかかっています\r\n"},
        {"4k4/9/9/9/9/9/9/9/4K4 b - 1" + std::string(2000, ' '), "SFENが長すぎる\r\n"},
    };
    // Each case starts from the handicap 5 board, so a refused read that still changed the board
    // shows as a different hash. Cases include ranks of 10 and 8 squares, a promoted gold, 19
    // pawns in one hand, over 40 pieces and two pawns on one file.
    for (const Case& c : cases) {
        auto b = Start(5);
        const uint64_t hash = b->m_nHash;
        COutputCapture capture;
        EXPECT_EQ(ReadSFEN(*b, c.text), 0) << c.text;
        const auto runs = capture.Runs();
        // Exactly one output run: a refusal may neither stay silent nor write a second line.
        ASSERT_EQ(runs.size(), 1u) << c.text << capture.Text();
        EXPECT_EQ(runs[0].text, c.error) << c.text;
        EXPECT_EQ(b->m_nHash, hash);
    }
}

TEST(Sfen, DamagedTextsAreReadSoundlyOrRefusedWithoutHarm) {
    std::mt19937 rng(13);
    auto source = std::make_unique<CBoard>();
    auto b = std::make_unique<CBoard>();
    auto start = Start();
    // Held for the whole loop so the error lines of refused texts go to the capture.
    COutputCapture quiet;
    const std::string alphabet = "0123456789/+-* bwKRBGSNLPkrbgsnlpx";
    int accepted = 0;
    for (int i = 0; i < 3000 && !HasFailure(); ++i) {
        test::SetupRandomPosition(*source, rng);
        std::string text = GetStandardSFEN(*source);
        // One or two edits, each a swap for a character of the alphabet or an erase of one to
        // three characters; the empty check keeps rng() % text.size() from dividing by zero once
        // erasures use up the text.
        for (int n = 1 + rng() % 2; n > 0 && !text.empty(); --n) {
            const size_t pos = rng() % text.size();
            if (rng() % 2) {
                text[pos] = alphabet[rng() % alphabet.size()];
            } else {
                text.erase(pos, 1 + rng() % 3);
            }
        }
        *b = *start;
        if (ReadSFEN(*b, text)) {
            ++accepted;
            EXPECT_EQ(b->CheckConsistency(), 1) << text;
            // Whatever was accepted writes back to a text that reads as the same position.
            auto again = std::make_unique<CBoard>();
            ASSERT_EQ(ReadSFEN(*again, GetStandardSFEN(*b)), 1) << text;
            EXPECT_EQ(again->m_nHash, b->m_nHash) << text;
        } else {
            EXPECT_EQ(b->m_nHash, start->m_nHash) << text;
        }
    }
    // Guards against a reader that refuses every damaged text, which would pass the loop
    // trivially.
    EXPECT_GT(accepted, 0);
}

TEST(UsiMove, TextsOfBoardMovesPromotionsAndDrops) {
    auto b = Start();
    CSST m;
    // A USI square is a file digit and a rank letter, a being rank 1: 7g7f goes from Sq(7, 7) to
    // Sq(7, 6).
    ASSERT_TRUE(ReadUsiMove(*b, "7g7f", m));
    EXPECT_EQ(m.m_nSrcPos, Sq(7, 7));
    EXPECT_EQ(m.m_nAfterPos, Sq(7, 6));
    EXPECT_EQ(m.m_nSrcKind, kPawn);
    EXPECT_EQ(GetUsiMove(m), "7g7f");
    b->Move(m);
    ASSERT_TRUE(ReadUsiMove(*b, "3c3d", m));
    b->Move(m);
    // After 7g7f 3c3d the diagonal is open, so 8h2b+ captures the other bishop and promotes.
    ASSERT_TRUE(ReadUsiMove(*b, "8h2b+", m));
    EXPECT_EQ(m.m_bAfterNari, 1);
    EXPECT_EQ(m.m_nGetKind, kBishop);
    EXPECT_EQ(GetUsiMove(m), "8h2b+");
    // The non-promoting capture is legal too.
    ASSERT_TRUE(ReadUsiMove(*b, "8h2b", m));
    EXPECT_EQ(m.m_bAfterNari, 0);

    // The board is replaced by two kings with a pawn and a gold in side 0's hand, so a drop can be
    // read.
    test::SetupFromTokens(*b, "+OU59 -OU51 +FU00 +KI00", 0);
    ASSERT_TRUE(ReadUsiMove(*b, "P*5e", m));
    EXPECT_TRUE(m.IsDrop());
    EXPECT_EQ(m.m_nSrcKind, kPawn);
    EXPECT_EQ(m.m_nAfterPos, Sq(5, 5));
    EXPECT_EQ(GetUsiMove(m), "P*5e");
    EXPECT_EQ(GetUsiMove(CSST::Pass(0)), "pass");
    EXPECT_EQ(GetUsiMove(CSST::Special(1, kStatusResign)), "resign");
    EXPECT_EQ(GetUsiMove(CSST::Invalid()), "");
}

TEST(UsiMove, TextsThatAreNoLegalMoveAreRefused) {
    auto b = Start();
    // Short or malformed texts, squares off the board, moves illegal in the start position, moves
    // of the side not to move, drops from an empty hand and special words all must be refused.
    const char* const bad[] = {"",     "7g",   "7g7f7", "7g7f=", "7g7e", "7g7f+", "5a5b", "0g0f",
                               "7j7f", "P*5e", "p*5e",  "K*5e",  "P*5",  "pass",  "2h2a", "7g7fx"};
    for (const char* text : bad) {
        CSST m = CSST::Invalid();
        EXPECT_FALSE(ReadUsiMove(*b, text, m)) << text;
        EXPECT_FALSE(m.IsValid()) << text;
    }
    // Refused reads must not change the board.
    EXPECT_EQ(b->m_nHash, 0xEC732C7D17A3E5F5ull);
}

TEST(UsiMove, EveryLegalMoveOfRandomPositionsReadsBackFromItsText) {
    std::mt19937 rng(5);
    auto b = std::make_unique<CBoard>();
    for (int i = 0; i < 100 && !HasFailure(); ++i) {
        test::SetupRandomPosition(*b, rng);
        CSSTList600 moves;
        GenerateLegalMoves(*b, moves);
        for (const CSST& m : moves) {
            const std::string text = GetUsiMove(m);
            CSST back;
            ASSERT_TRUE(ReadUsiMove(*b, text, back)) << text << "\n" << GetStandardSFEN(*b);
            EXPECT_TRUE(back.SameMove(m)) << text;
            // Beyond SameMove, the read move's m_nSrcIndex must equal the generated move's.
            EXPECT_EQ(back.m_nSrcIndex, m.m_nSrcIndex) << text;
        }
    }
}

}  // namespace
}  // namespace marovan
