/*
 * Tests reading and writing positions as Japanese board diagrams (BoardInit, GetBoardDiagram) and
 * as CSA text (ReadCSABoard, GetCSABoard). It also tests SFEN output, handicap recognition, board
 * similarity, piece texts and attack dumps. ExpectRoundTrips writes a position in both formats,
 * reads each back and compares the fields that define the position. For the refusal tests,
 * COutputCapture collects the printed runs: a refused text must print exactly one dark-red line
 * and leave the board's hash and side untouched. Seeded mt19937 generators make the random and
 * damaged-text samples the same on every run.
 */
#include "board/positiontext.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "board/handicap.h"
#include "board/legalmoves.h"
#include "board/movetemplate.h"
#include "board/notation.h"
#include "platform/infowindow.h"
#include "support/board_fixture.h"
#include "support/random_position.h"

namespace marovan {
namespace {

using test::Sq;

// Lines end in CRLF, and an empty hand is written as the bare heading with its colon. With side 0
// to move no side line follows.
constexpr const char* kStartDiagram =
    "後手の持駒：\r\n"
    "  ９ ８ ７ ６ ５ ４ ３ ２ １\r\n"
    "+---------------------------+\r\n"
    "|v香v桂v銀v金v玉v金v銀v桂v香|一\r\n"
    "| ・v飛 ・ ・ ・ ・ ・v角 ・|二\r\n"
    "|v歩v歩v歩v歩v歩v歩v歩v歩v歩|三\r\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|四\r\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|五\r\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|六\r\n"
    "| 歩 歩 歩 歩 歩 歩 歩 歩 歩|七\r\n"
    "| ・ 角 ・ ・ ・ ・ ・ 飛 ・|八\r\n"
    "| 香 桂 銀 金 玉 金 銀 桂 香|九\r\n"
    "+---------------------------+\r\n"
    "先手の持駒：\r\n";

// A diagram with the given rows (rank 1 first) and hand lines.
std::string Diagram(const std::string& goteHand, const std::string& senteHand, const char* const rows[9],
                    const std::string& tail = "") {
    // An empty goteHand still emits its CRLF; one test strips that to get a text with no gote hand
    // line at all.
    std::string text = goteHand + "\r\n  ９ ８ ７ ６ ５ ４ ３ ２ １\r\n+---------------------------+\r\n";
    // rows[y] holds rank y+1, and kRankKanji[y] is its label after the closing bar.
    for (int y = 0; y < 9; ++y) text += std::string("|") + rows[y] + "|" + kRankKanji[y] + "\r\n";
    return text + "+---------------------------+\r\n" + senteHand + "\r\n" + tail;
}

// Cells run from file 9 to file 1, so the side-1 king, marked "v", stands on 5一 and the side-0
// king on 5九.
constexpr const char* kKingsOnly[9] = {
    " ・ ・ ・ ・v玉 ・ ・ ・ ・", " ・ ・ ・ ・ ・ ・ ・ ・ ・", " ・ ・ ・ ・ ・ ・ ・ ・ ・",
    " ・ ・ ・ ・ ・ ・ ・ ・ ・", " ・ ・ ・ ・ ・ ・ ・ ・ ・", " ・ ・ ・ ・ ・ ・ ・ ・ ・",
    " ・ ・ ・ ・ ・ ・ ・ ・ ・", " ・ ・ ・ ・ ・ ・ ・ ・ ・", " ・ ・ ・ ・ 玉 ・ ・ ・ ・",
};

// The check is non-fatal and reports h, so a bad handicap number shows which one failed while the
// loop goes on.
std::unique_ptr<CBoard> Handicap(int h) {
    auto b = std::make_unique<CBoard>();
    EXPECT_EQ(SetHandicap(*b, h), 1) << h;
    return b;
}

// Compares hash, side, piece count, the hand pack and every per-side, per-kind hand count. The
// move number is compared only when withTesuu is set.
void ExpectSamePosition(const CBoard& want, const CBoard& got, bool withTesuu, const std::string& text) {
    EXPECT_EQ(got.m_nHash, want.m_nHash) << text;
    EXPECT_EQ(got.m_nSide, want.m_nSide) << text;
    EXPECT_EQ(got.m_nMochigomaPack, want.m_nMochigomaPack) << text;
    EXPECT_EQ(got.m_nKomaNum, want.m_nKomaNum) << text;
    for (int s = 0; s < 2; ++s) {
        for (int kind = 0; kind < kKindNum; ++kind) {
            EXPECT_EQ(got.m_nMochigomaNum[s][kind], want.m_nMochigomaNum[s][kind]) << text;
        }
    }
    if (withTesuu) {
        EXPECT_EQ(got.m_nTesuu, want.m_nTesuu) << text;
    }
}

// Writes the position in both texts and reads it back.
void ExpectRoundTrips(const CBoard& b) {
    // The same board receives every read. A failed ASSERT returns only from this helper, so
    // callers check HasFailure themselves.
    auto back = std::make_unique<CBoard>();
    for (bool withTesuu : {false, true}) {
        const std::string diagram = GetBoardDiagram(b, withTesuu);
        ASSERT_EQ(BoardInit(*back, diagram), 1) << diagram;
        ExpectSamePosition(b, *back, withTesuu, diagram);
        // The consistency check runs only after the diagram read.
        EXPECT_EQ(back->CheckConsistency(), 1);

        const std::string csa = GetCSABoard(b, withTesuu);
        ASSERT_EQ(ReadCSABoard(*back, csa), 1) << csa;
        ExpectSamePosition(b, *back, withTesuu, csa);
    }
}

TEST(PositionText, StartDiagramIsWrittenAsTheBoardShowsIt) {
    auto b = Handicap(0);
    EXPECT_EQ(GetBoardDiagram(*b, true), kStartDiagram);
    // The side is flipped without recalculating the hash, since only the written text is compared.
    // With side 1 the writer appends a blank line and a 後手番 line.
    b->m_nSide = 1;
    EXPECT_EQ(GetBoardDiagram(*b, false), std::string(kStartDiagram) + "\r\n後手番\r\n");
}

TEST(PositionText, StartAndEveryHandicapRoundTrip) {
    // Handicaps 0 to 10 come from SetHandicap. Handicap 11 is built only by reading its diagram.
    for (int h = 0; h <= 10; ++h) {
        SCOPED_TRACE(h);
        auto b = Handicap(h);
        ExpectRoundTrips(*b);
    }
    auto b = std::make_unique<CBoard>();
    ASSERT_EQ(BoardInit(*b, GetHandicapDiagram(11)), 1);
    ExpectRoundTrips(*b);
}

TEST(PositionText, RandomPositionsRoundTripThroughDiagramAndCSA) {
    // The coverage thresholds below hold for this seed.
    std::mt19937 rng(2024);
    auto b = std::make_unique<CBoard>();
    int withHands = 0, withPromoted = 0, thinned = 0;
    for (int i = 0; i < 1000; ++i) {
        test::SetupRandomPosition(*b, rng);
        // A position counts as having hands if the pack is non-zero or side 1 holds a pawn; the
        // two are tested separately.
        withHands += b->m_nMochigomaPack != 0 || b->m_nMochigomaNum[1][kPawn] != 0;
        bool promoted = false;
        for (int id = 0; id < b->m_nKomaNum; ++id) promoted = promoted || b->m_Koma[id].m_bNari;
        withPromoted += promoted;
        thinned += b->m_nKomaNum < kMaxPieces;
        ExpectRoundTrips(*b);
        // Stops at the first failing position rather than repeat the report up to 1000 times.
        if (HasFailure()) break;
    }
    // The sample really covers hands, promoted pieces and the 上手/下手 headings.
    EXPECT_GT(withHands, 500);
    EXPECT_GT(withPromoted, 500);
    EXPECT_GT(thinned, 300);
}

TEST(PositionText, HandLinesReadCountsAndNashi) {
    // Both なし and an empty line mean no pieces. A kanji numeral gives the count, as in 歩十八 for 18.
    // A kind followed by a full-width space counts one. Kinds may run together, as in 金四歩十 for 4
    // golds and 10 pawns. In the last case the gold before なし counts but the pawn after it does
    // not.
    struct Case {
        const char* hand;
        int pawns;
        int golds;
    } cases[] = {
        {"先手の持駒：なし", 0, 0},      {"先手の持駒：", 0, 0},
        {"先手の持駒：歩十八　", 18, 0}, {"先手の持駒：金二　歩　", 1, 2},
        {"先手の持駒：金四歩十", 10, 4}, {"先手の持駒：　金　なし 歩", 0, 1},
    };
    for (const Case& c : cases) {
        auto b = std::make_unique<CBoard>();
        // Only the 先手 line varies, and it fills side 0's counts; side 1 must stay empty.
        ASSERT_EQ(BoardInit(*b, Diagram("後手の持駒：なし", c.hand, kKingsOnly)), 1) << c.hand;
        EXPECT_EQ(b->m_nMochigomaNum[0][kPawn], c.pawns) << c.hand;
        EXPECT_EQ(b->m_nMochigomaNum[0][kGold], c.golds) << c.hand;
        EXPECT_EQ(b->m_nMochigomaNum[1][kPawn], 0) << c.hand;
    }
}

TEST(PositionText, HandicapDiagramWithoutSideLineHasUwateToMove) {
    auto b = Handicap(6);
    std::string text = GetBoardDiagram(*b, false);
    // For handicap 6 the writer uses the 上手 and 下手 headings and ends with a 上手番 side line.
    EXPECT_TRUE(text.starts_with("上手の持駒："));
    EXPECT_TRUE(text.ends_with("下手の持駒：\r\n\r\n上手番\r\n"));
    // Without its side line the 上手 heading alone gives side 1 the move.
    text = text.substr(0, text.find("\r\n\r\n上手番")) + "\r\n";
    auto back = std::make_unique<CBoard>();
    ASSERT_EQ(BoardInit(*back, text), 1);
    EXPECT_EQ(back->m_nSide, 1);
    // An equal hash shows side 1 was also folded into the hash on reading.
    EXPECT_EQ(back->m_nHash, b->m_nHash);
}

TEST(PositionText, DiagramReaderAcceptsOtherLineEndsAndOptionalLines) {
    std::string text = kStartDiagram;
    std::string lf;
    for (char c : text) {
        // Dropping every '\r' turns the text to LF-only line ends.
        if (c != '\r') lf += c;
    }
    auto b = std::make_unique<CBoard>();
    // The # line and the 開始日時 line before the diagram are skipped. 手数＝37 sets the move number, and
    // after a blank line 後手番 gives side 1 the move.
    ASSERT_EQ(BoardInit(*b, "# 局面\n開始日時：2024\n" + lf + "手数＝37 まで\n\n後手番\n"), 1);
    EXPECT_EQ(b->m_nSide, 1);
    EXPECT_EQ(b->m_nTesuu, 37);
    // These are the same pieces as the side-0 start checked below; with side 1 to move the hash is
    // the bitwise complement of that value.
    EXPECT_EQ(b->m_nHash, ~0xEC732C7D17A3E5F5ull);
    // The flag stays 0 even though the pieces form the start position.
    EXPECT_EQ(b->m_bHirateStart, 0);
    // 王 reads as an unpromoted king; a side-1 piece is marked by "v".
    std::string withOu = kStartDiagram;
    withOu.replace(withOu.find("v玉"), std::string("v玉").size(), "v王");
    ASSERT_EQ(BoardInit(*b, withOu), 1);
    EXPECT_EQ(b->m_nHash, 0xEC732C7D17A3E5F5ull);
}

// Each bad text is refused with exactly one error line and the board keeps its position.
TEST(PositionText, RefusedDiagramsWriteOneLineAndChangeNothing) {
    // Without the rank-2 row.
    std::string eight = Diagram("後手の持駒：なし", "先手の持駒：なし", kKingsOnly);
    // Finds the rank-2 row's end, steps back to the start of its line, and erases through its
    // CRLF, leaving eight rows.
    const size_t row2 = eight.find("|二\r\n");
    const size_t row2Start = eight.rfind("\r\n", row2) + 2;
    eight.erase(row2Start, row2 + std::string("|二\r\n").size() - row2Start);
    // 猫 is no piece, so rank 2 holds an unreadable cell.
    const char* const unknown[9] = {kKingsOnly[0], " ・ ・ 猫 ・ ・ ・ ・ ・ ・",
                                    kKingsOnly[2], kKingsOnly[3],
                                    kKingsOnly[4], kKingsOnly[5],
                                    kKingsOnly[6], kKingsOnly[7],
                                    kKingsOnly[8]};
    // A side-0 gold on 5二 attacks the side-1 king on 5一 while side 0 has the move.
    const char* const checked[9] = {kKingsOnly[0], " ・ ・ ・ ・ 金 ・ ・ ・ ・",
                                    kKingsOnly[2], kKingsOnly[3],
                                    kKingsOnly[4], kKingsOnly[5],
                                    kKingsOnly[6], kKingsOnly[7],
                                    kKingsOnly[8]};
    std::string noGoteHand = Diagram("", "先手の持駒：なし", kKingsOnly);
    // Removes the leading CRLF left by the empty hand line, so the text opens with the file
    // header.
    noGoteHand.erase(0, 2);
    std::string full = kStartDiagram;
    // One more pawn in 先手's hand on the full start set makes 41 pieces.
    full.replace(full.find("先手の持駒："), std::string("先手の持駒：").size(), "先手の持駒：歩　");

    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {Diagram("後手の持駒：なし", "先手の持駒：歩", kKingsOnly), "先手の持駒で駒数が未定義\r\n"},
        {Diagram("後手の持駒：猫", "先手の持駒：なし", kKingsOnly), "後手の持駒で駒が未定義\r\n"},
        {Diagram("後手の持駒：歩猫", "先手の持駒：なし", kKingsOnly), "後手の持駒で駒数が未定義\r\n"},
        {Diagram("後手の持駒：なし", "先手の持駒：猫", kKingsOnly), "先手の持駒で駒が未定義\r\n"},
        {eight, "Board::Init()　盤面取り込み時のエラーチェックでエラー\r\n"},
        {noGoteHand, "Board::Init()　盤面取り込み時のエラーチェックでエラー\r\n"},
        {Diagram("後手の持駒：なし", "先手の持駒：なし", unknown), "盤面で駒が未定義\r\n"},
        {Diagram("後手の持駒：なし", "先手の持駒：歩十九", kKingsOnly), "駒数に誤りがあります\r\n"},
        {Diagram("後手の持駒：なし", "先手の持駒：なし", kKingsOnly)
             .replace(0, 0, std::string(1024, '#') + "\r\n"),
         "長すぎる行が存在する\r\n"},
        {full, "[ERROR] 駒の数が40を超えています\r\n"},
        {Diagram("後手の持駒：なし", "先手の持駒：なし", checked),
         "手番でない側の玉に王手がかかっています\r\n"},
        {"", "Board::Init()　盤面取り込み時のエラーチェックでエラー\r\n"},
    };
    // Each read starts from handicap 3, which has side 1 to move, so the side check shows a
    // refused read left it alone.
    for (const Case& c : cases) {
        auto b = Handicap(3);
        const uint64_t hash = b->m_nHash;
        COutputCapture capture;
        EXPECT_EQ(BoardInit(*b, c.text), 0) << c.text;
        const auto runs = capture.Runs();
        // Exactly one run means no partial output was printed before the error line.
        ASSERT_EQ(runs.size(), 1u) << c.text << capture.Text();
        EXPECT_EQ(runs[0].text, c.error) << c.text;
        EXPECT_EQ(runs[0].colour, colour::kDarkRed);
        EXPECT_EQ(b->m_nHash, hash);
        EXPECT_EQ(b->m_nSide, 1);
    }
}

// Problem collections hold positions no game reaches; they read with one warning line, and the
// pawn rule still counts every pawn on the file after one of two is taken.
TEST(PositionText, ComposedDiagramsReadWithOneWarningAndMovesKeepTheRules) {
    // The side-0 pawn on 1一 has no further move, and the side-0 pawns on 5四 and 5六 share file 5.
    // The side-1 gold on 5三 can take the upper pawn.
    const char* const rows[9] = {" ・ ・ ・ ・v玉 ・ ・ ・ 歩",
                                 kKingsOnly[1],
                                 " ・ ・ ・ ・v金 ・ ・ ・ ・",
                                 " ・ ・ ・ ・ 歩 ・ ・ ・ ・",
                                 kKingsOnly[4],
                                 " ・ ・ ・ ・ 歩 ・ ・ ・ ・",
                                 kKingsOnly[6],
                                 kKingsOnly[7],
                                 kKingsOnly[8]};
    auto b = std::make_unique<CBoard>();
    COutputCapture capture;
    // The trailing 後手番 line gives side 1 the move.
    ASSERT_EQ(BoardInit(*b, Diagram("後手の持駒：なし", "先手の持駒：歩一", rows, "後手番\r\n")), 1)
        << capture.Text();
    const auto runs = capture.Runs();
    ASSERT_EQ(runs.size(), 1u) << capture.Text();
    EXPECT_NE(runs[0].text.find("警告"), std::string::npos);
    EXPECT_NE(runs[0].text.find("二歩と行き所のない駒"), std::string::npos);

    CSST take;
    // Side 1's gold takes the pawn on 5四 and side 0 moves next. Side 0's hand holds only the one
    // pawn, so every drop is a pawn drop.
    ASSERT_EQ(ReadCSAMove("-5354KI", *b, take), CsaReadResult::kOk);
    b->Move(take);
    CSSTList600 moves;
    GenerateLegalMoves(*b, moves);
    int fileFiveDrops = 0, otherDrops = 0;
    for (const CSST& m : moves) {
        if (!m.IsDrop()) continue;
        (FileColumn(m.m_nAfterPos) == FileColumn(Sq(5, 5)) ? fileFiveDrops : otherDrops)++;
    }
    // None may land on file 5 because the 5六 pawn is still there.
    EXPECT_EQ(fileFiveDrops, 0);
    EXPECT_GT(otherDrops, 0);
}

// Damaged texts (bytes changed, cut out or repeated) are either read as some sound position or
// refused without touching the board.
TEST(PositionText, DamagedTextsNeverBreakTheReaders) {
    std::mt19937 rng(31);
    auto source = std::make_unique<CBoard>();
    auto b = std::make_unique<CBoard>();
    auto start = Handicap(0);
    // Swallows the readers' error lines so the 1500 rounds print nothing.
    COutputCapture quiet;
    int accepted = 0;
    for (int i = 0; i < 1500 && !HasFailure(); ++i) {
        test::SetupRandomPosition(*source, rng);
        // Odd rounds damage CSA text and even rounds damage diagrams.
        const bool csa = i % 2 == 1;
        std::string text = csa ? GetCSABoard(*source, true) : GetBoardDiagram(*source, true);
        // One to three edits: overwrite a byte with a random value, erase 1 to 8 bytes, or insert
        // a copy of up to 40 bytes taken at the same place; substr and erase stop at the text's
        // end.
        for (int n = 1 + rng() % 3; n > 0 && !text.empty(); --n) {
            const size_t pos = rng() % text.size();
            switch (rng() % 3) {
                case 0:
                    text[pos] = static_cast<char>(rng() % 256);
                    break;
                case 1:
                    text.erase(pos, 1 + rng() % 8);
                    break;
                default:
                    text.insert(pos, text.substr(pos, 1 + rng() % 40));
                    break;
            }
        }
        *b = *start;
        const int ok = csa ? ReadCSABoard(*b, text) : BoardInit(*b, text);
        if (ok) {
            ++accepted;
            EXPECT_EQ(b->CheckConsistency(), 1) << text;
        } else {
            EXPECT_EQ(b->m_nHash, start->m_nHash) << text;
        }
    }
    EXPECT_GT(accepted, 0);
}

TEST(PositionText, LongLinesJustUnderTheLimitAreRead) {
    // 1023 bytes in CP932 is still a line; the reader counts CP932 bytes, not UTF-8 ones.
    const std::string comment = "*" + std::string(1022, 'x');
    // One byte plus 511 two-byte CP932 characters makes 1023 bytes; in UTF-8 the same line is 1534
    // bytes and would exceed the limit.
    std::string kanji = "x";
    for (int i = 0; i < 511; ++i) kanji += "漢";
    auto b = std::make_unique<CBoard>();
    EXPECT_EQ(BoardInit(*b, comment + "\r\n" + kanji + "\r\n" + kStartDiagram), 1);
    // The two long lines before the diagram leave the start position with side 0 to move.
    EXPECT_EQ(b->m_nHash, 0xEC732C7D17A3E5F5ull);
}

TEST(PositionText, CSAStartPositionText) {
    auto b = Handicap(0);
    // Empty cells are " * ", side 0 is '+' and side 1 is '-'. P+ and P- are the empty hands, and
    // the last line gives the side to move.
    EXPECT_EQ(GetCSABoard(*b, true),
              "P1-KY-KE-GI-KI-OU-KI-GI-KE-KY\n"
              "P2 * -HI *  *  *  *  * -KA * \n"
              "P3-FU-FU-FU-FU-FU-FU-FU-FU-FU\n"
              "P4 *  *  *  *  *  *  *  *  * \n"
              "P5 *  *  *  *  *  *  *  *  * \n"
              "P6 *  *  *  *  *  *  *  *  * \n"
              "P7+FU+FU+FU+FU+FU+FU+FU+FU+FU\n"
              "P8 * +KA *  *  *  *  * +HI * \n"
              "P9+KY+KE+GI+KI+OU+KI+GI+KE+KY\n"
              "P+\n"
              "P-\n"
              "+\n");
}

TEST(PositionText, CSAHandsAndTheALForm) {
    // Three pieces of the full set are missing from a position: "AL" hands them to side 1.
    auto b = Handicap(0);
    std::string csa = GetCSABoard(*b, false);
    csa.replace(csa.find("P1-KY"), 5, "P1 * ");  // lance 9一
    csa.replace(csa.find("P7+FU"), 5, "P7 * ");  // pawn 9七
    csa.replace(csa.find("-KA"), 3, " * ");      // bishop 2二
    // Rewriting the "P-" hand line from the side-0 text adds AL.
    csa.replace(csa.find("P-\n"), 3, "P-AL\n");
    auto back = std::make_unique<CBoard>();
    ASSERT_EQ(ReadCSABoard(*back, csa), 1) << csa;
    EXPECT_EQ(back->m_nKomaNum, 40);
    // Each of the three removed pieces comes back in side 1's hand, bringing the count back to 40.
    EXPECT_EQ(back->m_nMochigomaNum[1][kLance], 1);
    EXPECT_EQ(back->m_nMochigomaNum[1][kPawn], 1);
    EXPECT_EQ(back->m_nMochigomaNum[1][kBishop], 1);
    EXPECT_EQ(back->m_nMochigomaPack, 0u);

    // Explicit hands, a move number and a move line that leaves the side alone.
    csa = GetCSABoard(*b, false);
    csa.replace(csa.find("P1-KY"), 5, "P1 * ");
    // 00 as a square puts the lance in side 0's hand.
    csa.replace(csa.find("P+\n"), 3, "P+00KY\n");
    // rfind picks the side line at the end, turning the move to side 1.
    csa.replace(csa.rfind("\n+\n"), 3, "\n-\n");
    // N12 sets the move number to 12.
    csa += "N12\n+7776FU\n";
    ASSERT_EQ(ReadCSABoard(*back, csa), 1) << csa;
    EXPECT_EQ(back->m_nMochigomaNum[0][kLance], 1);
    EXPECT_EQ(back->m_nTesuu, 12);
    EXPECT_EQ(back->m_nSide, 1);
}

TEST(PositionText, RefusedCSATextsWriteOneLineAndChangeNothing) {
    auto start = Handicap(0);
    const std::string good = GetCSABoard(*start, false);
    auto edit = [&](const char* from, const char* to) {
        std::string s = good;
        // Each case changes one spot in the side-0 start text; from must occur in it.
        s.replace(s.find(from), std::string(from).size(), to);
        return s;
    };
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {edit("P2 * -HI", "P2 * #HI"), "不明な文字\r\n"},
        {edit("P2 * -HI", "P2 * -XX"), "盤面の駒が未定義\r\n"},
        {edit("P+\n", "P+00XX\n"), "持ち駒が未定義\r\n"},
        {"P1 *  *  *  * -OU *  *  *  * \nP+00OU\n+\n", "持駒に玉があります\r\n"},
        {edit("P+\n", "P+00FU\n"), "駒数が40を超えた\r\n"},
        {edit("P4 *  *", "P4-FU *"), "駒数が40を超えた\r\n"},
        {std::string(1000, 'N') + "\n" + good, "長すぎる行が存在する\r\n"},
        {"P+\nP-\n+\n", "玉が１つも無い\r\n"},
    };
    for (const Case& c : cases) {
        // Each read starts from handicap 4, and a refused read must keep its hash.
        auto b = Handicap(4);
        const uint64_t hash = b->m_nHash;
        COutputCapture capture;
        EXPECT_EQ(ReadCSABoard(*b, c.text), 0) << c.text;
        const auto runs = capture.Runs();
        ASSERT_EQ(runs.size(), 1u) << c.text << capture.Text();
        EXPECT_EQ(runs[0].text, c.error) << c.text;
        EXPECT_EQ(b->m_nHash, hash);
    }
}

TEST(PositionText, SfenOfTheCopyCommand) {
    auto b = Handicap(0);
    // At move 0 no move number is written and an empty hand is "-".
    EXPECT_EQ(GetSFEN(*b), "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b -");
    test::SetupFromTokens(*b, "+OU59 -OU51 +FU00 +TO55 -FU00 -FU00 -UM22", 0);
    // Even a single piece carries its count ("1P"), side 1's hand is lower case, and promoted
    // pieces take "+" on the board.
    EXPECT_EQ(GetSFEN(*b), "4k4/7+b1/9/9/4+P4/9/9/9/4K4 b 1P2p");
    b->m_nTesuu = 7;
    b->m_nSide = 1;
    // Side and move number are set directly, so the hash is rebuilt to match.
    b->RecalcHash();
    // With side 1 to move and move 7, "w" and the number 7 are written.
    EXPECT_EQ(GetSFEN(*b), "4k4/7+b1/9/9/4+P4/9/9/9/4K4 w 1P2p 7");
    // Setting up from tokens again puts side 0 back to move.
    test::SetupFromTokens(*b, "+OU59 -OU51 +FU00", 0);
    EXPECT_TRUE(GetSFEN(*b).ends_with("b 1P"));
}

TEST(PositionText, BoardSimilarity) {
    auto a = Handicap(0);
    auto b = Handicap(0);
    // Equal positions score 100 whichever side is measured.
    EXPECT_EQ(BoardSimilarity(*a, *b, 0), 100);
    EXPECT_EQ(BoardSimilarity(*a, *b, 1), 100);

    // One of side 0's pieces moved: nothing alike for side 0, one pawn short for side 1.
    b->Move(MakeBoardMove(*b, Sq(7, 7), Sq(7, 6), false));
    EXPECT_EQ(BoardSimilarity(*a, *b, 0), 0);
    EXPECT_EQ(BoardSimilarity(*a, *b, 1), 97);

    // A piece in hand makes any two positions unlike.
    auto c = std::make_unique<CBoard>();
    auto d = std::make_unique<CBoard>();
    test::SetupFromTokens(*c, "+OU59 -OU51 +FU00", 0);
    // The pawn is in side 0's hand in c and in side 1's hand in d.
    test::SetupFromTokens(*d, "+OU59 -OU51 -FU00", 0);
    EXPECT_EQ(BoardSimilarity(*c, *d, 1), 0);
    // Pieces of b where a has none do not count.
    test::SetupFromTokens(*d, "+OU59 -OU51 +FU00 -KI41", 0);
    EXPECT_EQ(BoardSimilarity(*c, *d, 0), 100);
    // Many missing pieces of the other side bottom out at 0: side 1 owns all 38 others here.
    auto f = Handicap(0);
    // Every non-king piece of side 0 changes owner. Side 1 already has an unpromoted pawn on each
    // file, so the converted pawns are promoted.
    for (int id = 0; id < f->m_nKomaNum; ++id) {
        CKoma& k = f->m_Koma[id];
        if (k.m_nKind == kKing || k.m_nOwner == 1) continue;
        k.m_nOwner = 1;
        if (k.m_nKind == kPawn) k.m_bNari = 1;
    }
    // Setup rebuilds the board's derived state from the edited piece list.
    ASSERT_EQ(f->Setup(), 1);
    auto kings = std::make_unique<CBoard>();
    test::SetupFromTokens(*kings, "+OU59 -OU51", 0);
    EXPECT_EQ(BoardSimilarity(*f, *kings, 0), 0);
}

TEST(PositionText, HandicapNumber) {
    // Each number 0 to 10 is recognised from the board SetHandicap builds.
    for (int h = 0; h <= 10; ++h) EXPECT_EQ(GetHandicapNumber(*Handicap(h)), h);
    auto b = std::make_unique<CBoard>();
    ASSERT_EQ(BoardInit(*b, GetHandicapDiagram(11)), 1);
    EXPECT_EQ(GetHandicapNumber(*b), 11);

    // A handicap position written by the diagram writer is recognised after reading it back.
    auto h7 = Handicap(7);
    ASSERT_EQ(BoardInit(*b, GetBoardDiagram(*h7, false)), 1);
    EXPECT_EQ(GetHandicapNumber(*b), 7);

    auto start = Handicap(0);
    // Moving the 7七 pawn to 7六 makes the position no start, so the result is -1.
    start->Move(MakeBoardMove(*start, Sq(7, 7), Sq(7, 6), false));
    EXPECT_EQ(GetHandicapNumber(*start), -1);
    // The right pieces with the wrong side to move are no start position.
    auto h2 = Handicap(2);
    h2->m_nSide = 0;
    // The hash is rebuilt after the direct side change so the board stays consistent.
    h2->RecalcHash();
    EXPECT_EQ(GetHandicapNumber(*h2), -1);
    start = Handicap(0);
    start->m_nSide = 1;
    start->RecalcHash();
    EXPECT_EQ(GetHandicapNumber(*start), -1);
}

TEST(PositionText, PieceTexts) {
    // A side-0 piece is shown with a leading space and its (file,rank) square.
    CKoma k{kPawn, 0, static_cast<uint8_t>(Sq(7, 7)), 0};
    EXPECT_EQ(GetKomaText(k), " 歩(7,7)");
    // kInHand shows as (持), and the v marks side 1.
    k = CKoma{kSilver, 1, kInHand, 0};
    EXPECT_EQ(GetKomaText(k), "v銀(持)");
    k = CKoma{kKing, 1, static_cast<uint8_t>(Sq(5, 1)), 0};
    EXPECT_EQ(GetKomaText(k), "v玉(5,1)");
    // With these arguments 1 as the first yields the v mark, and 1 as the second yields the
    // promoted name, 龍 for the rook.
    EXPECT_EQ(GetCodeText(PieceCode(1, 0, kKing)), "v王");
    EXPECT_EQ(GetCodeText(PieceCode(0, 1, kRook)), " 龍");
}

TEST(PositionText, AttackDumps) {
    auto b = std::make_unique<CBoard>();
    // Side 0 has a rook on 2八 with its own lance just ahead on 2七.
    test::SetupFromTokens(*b, "+OU59 -OU51 +HI28 +KY27", 0);
    const int rook = b->m_Board[Sq(2, 8)];
    const std::string koma = DumpKomaKiki(*b, rook);
    // The rook's backed attack through the lance shows as 81 (128 + direction 1) on 2六.
    EXPECT_NE(koma.find("| ・ ・ ・ ・ ・ ・ ・ 81 ・|六"), std::string::npos) << koma;
    const std::string list = DumpKikiList(*b, 0);
    // Side 0's list shows both the rook and the lance attacking 2六.
    EXPECT_NE(list.find("2,6: 飛香\r\n"), std::string::npos) << list;
    const std::string all = DumpAllKiki(*b);
    // The full dump contains side 0's list and side 1's dump.
    EXPECT_NE(all.find(list), std::string::npos);
    EXPECT_NE(all.find(DumpKiki(*b, 1, true)), std::string::npos);
}

}  // namespace
}  // namespace marovan
