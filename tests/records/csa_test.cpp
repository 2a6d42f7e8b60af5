/*
 * Tests reading and writing CSA records. The reading tests cover move and time statements, PI and
 * P-line start positions, game-end statements, headers and comments. The writing test checks the
 * writer's layout and a round trip back through the reader. Read wraps ReadCsa into a fresh record
 * and marks a failed read as a test failure. Several cases read bad text into a record already
 * holding 7g7f and check it is left unchanged, while COutputCapture collects the messages the
 * reader prints.
 */
#include "records/csa.h"

#include <gtest/gtest.h>

#include <string>

#include "board/handicap.h"
#include "board/positiontext.h"
#include "platform/infowindow.h"
#include "platform/strformat.h"
#include "record_fixture.h"

namespace marovan {
namespace {

using test::MovesText;
using test::RecordFromUsi;

// Read expects success; the failure cases call ReadCsa directly so that a false return is not
// flagged.
std::unique_ptr<CGameRecord> Read(std::string_view text) {
    auto rec = NewGameRecord();
    EXPECT_TRUE(ReadCsa(text, *rec)) << text;
    return rec;
}

TEST(CsaRead, TimesOnTheMoveLineOrTheNextAreTheSame) {
    // Times written as ",T" after the move and as a line of their own must give the same record.
    auto a = Read("PI\n+\n+7776FU,T12\n-3334FU,T3\n+2726FU,T5\n%TORYO,T7\n");
    auto b = Read("PI\n+\n+7776FU\nT12\n-3334FU\nT3\n+2726FU\nT5\n%TORYO\nT7\n");
    for (auto* rec : {a.get(), b.get()}) {
        EXPECT_EQ(MovesText(*rec), "7g7f 3c3d 2g2f #2/1");
        EXPECT_EQ(rec->m_nTimes[1], 12);
        EXPECT_EQ(rec->m_nTimes[2], 3);
        // m_nTimes holds each side's running total: ply 3 is 先手's 12 + 5 = 17, and ply 4 is 後手's 3
        // + 7 = 10, the T7 belonging to %TORYO.
        EXPECT_EQ(rec->m_nTimes[3], 17);
        EXPECT_EQ(rec->m_nTimes[4], 10);
        EXPECT_EQ(rec->m_nWinner, kWinnerSente);
    }
    // A time before any move belongs to nothing.
    auto c = Read("T30\n+\n+7776FU\nT2\n");
    EXPECT_EQ(c->m_nTimes[1], 2);
}

TEST(CsaRead, TimesNoGameCanHoldAreRefusedWithTheirLineAndTheRecordIsKept) {
    COutputCapture capture;
    auto rec = Read("PI\n+\n+7776FU,T999999999\n-3334FU,T999999999\n+2726FU\nT999999999\n-8384FU,T2\n");
    EXPECT_EQ(MovesText(*rec), "7g7f 3c3d 2g2f 8c8d");
    for (int ply = 1; ply <= 3; ++ply) EXPECT_EQ(rec->m_nTimes[ply], 0) << ply;
    // The refused times count as 0, so 後手's T2 gives a total of 2 at ply 4.
    EXPECT_EQ(rec->m_nTimes[4], 2);
    EXPECT_TRUE(capture.Contains("消費時間エラー：3行目：+7776FU,T999999999\r\n"));
    EXPECT_TRUE(capture.Contains("消費時間エラー：6行目：T999999999\r\n"));
    // The writer emits the time that was kept.
    EXPECT_NE(WriteCsa(*rec).find("-8384FU,T2\r\n"), std::string::npos);

    // A side's total may reach the limit but not pass it.
    rec = Read(
        Format("PI\n+\n+7776FU,T%lld\n-3334FU,T1\n+2726FU,T1\n", static_cast<long long>(kMaxRecordSeconds)));
    EXPECT_EQ(rec->m_nTimes[1], kMaxRecordSeconds);
    EXPECT_EQ(rec->m_nTimes[2], 1);
    EXPECT_EQ(rec->m_nTimes[3], kMaxRecordSeconds);
    EXPECT_TRUE(capture.Contains("消費時間エラー：5行目：+2726FU,T1\r\n"));
}

TEST(CsaRead, PiTakesAwayThePiecesNamedAfterIt) {
    auto rec = Read("PI82HI22KA\n-\n-5142OU\n");
    // PI removes the rook on 8二 and the bishop on 2二, so 40 − 2 = 38 pieces remain.
    EXPECT_EQ(rec->m_StartBoard.m_nKomaNum, 38);
    EXPECT_EQ(rec->m_StartBoard.m_Board[SquareIndex(8, 2)], kEmpty);
    EXPECT_EQ(rec->m_StartBoard.m_Board[SquareIndex(2, 2)], kEmpty);
    // The removed pieces give kStartOtherFewer, and the "-" line makes 後手 move first with 5a4b.
    EXPECT_EQ(rec->m_nStartIdx, kStartOtherFewer);
    EXPECT_EQ(MovesText(*rec), "5a4b");

    EXPECT_EQ(Read("PI\n+\n")->m_nStartIdx, 0);
    COutputCapture capture;
    auto kept = RecordFromUsi({"7g7f"});
    EXPECT_FALSE(ReadCsa("PI82KA\n+\n", *kept));  // no bishop on 8二
    // A piece spec cut off after its file is refused as well.
    EXPECT_FALSE(ReadCsa("PI8\n+\n", *kept));
    EXPECT_TRUE(capture.Contains("初期盤面エラー"));
    EXPECT_EQ(MovesText(*kept), "7g7f");
}

TEST(CsaRead, PositionLinesWithSquaresHandsAndAll) {
    // Pieces given square by square in P+/P- lines, the rest of the set to 後手's hand.
    auto rec = Read("P-11OU\nP+33KI00KI\nP-00AL\n+\n+0012KI\n");
    const CBoard& b = rec->m_StartBoard;
    EXPECT_EQ(b.m_nKomaNum, 39);  // no 先手 king: a mate problem
    EXPECT_EQ(b.m_nMochigomaNum[1][kPawn], 18);
    EXPECT_EQ(b.m_nMochigomaNum[1][kGold], 2);
    EXPECT_EQ(b.m_nMochigomaNum[0][kGold], 1);
    EXPECT_EQ(rec->m_nStartIdx, kStartOtherFull);
    EXPECT_EQ(MovesText(*rec), "G*1b");

    // The standard position written out in full reads as the even game.
    COutputCapture capture;
    auto board = std::make_unique<CBoard>();
    SetHandicap(*board, 0);
    // CsaPositionText writes the even-game board as full P lines; the reader recognises it, sets
    // index 0 and prints a notice.
    rec = Read(CsaPositionText(*board) + "+7776FU\n");
    EXPECT_EQ(rec->m_nStartIdx, 0);
    EXPECT_TRUE(capture.Contains("初期盤面が指定されているが平手\r\n"));

    // Two pieces on one square, a 41st piece, and unknown names are refused.
    auto kept = NewGameRecord();
    // Nineteen pawns in hand, one more than the set holds.
    std::string tooMany = "P-11OU\nP+";
    for (int i = 0; i < 19; ++i) tooMany += "00FU";
    // P1-OU fills 9一, so P-91KI puts a second piece on that square; "XX" is no piece name and
    // "P+5a" is malformed.
    for (const std::string& bad : {std::string("P1-OU\nP-91KI\n+\n"), tooMany + "\n+\n",
                                   std::string("P1-XX\n+\n"), std::string("P+5a\n+\n")}) {
        EXPECT_FALSE(ReadCsa(bad, *kept)) << bad;
    }
    // A pawn that can never move is a problem collection's position: read with a warning.
    COutputCapture warned;
    // A 先手 pawn on 1一 can never move again, yet the position is read and only a warning is
    // printed.
    EXPECT_TRUE(ReadCsa("P+11FU\nP-51OU\n+\n", *kept));
    EXPECT_TRUE(warned.Contains("警告：実戦では現れない局面です（行き所のない駒）"));
}

TEST(CsaRead, GameEndStatementsOfVersion22) {
    struct Case {
        const char* end;
        const char* moves;
    };
    const Case cases[] = {
        {"%+ILLEGAL_ACTION", "7g7f 3c3d #11/0"},  // 先手, to move, did it: 先手 loses
        {"%-ILLEGAL_ACTION", "7g7f 3c3d #8/0"},   // 後手 did it: 先手 wins
        {"%MAX_MOVES", "7g7f 3c3d #10/0"},       {"%KACHI", "7g7f 3c3d #9/0"},
        {"%SENNICHITE", "7g7f 3c3d #5/0"},
    };
    for (const Case& c : cases) {
        // Two moves and then the end statement, with 先手 to move when it comes.
        auto rec = Read(std::string("PI\n+\n+7776FU\n-3334FU\n") + c.end + "\n");
        EXPECT_EQ(MovesText(*rec), c.moves) << c.end;
        EXPECT_EQ(rec->m_nWinner, kWinnerNone) << c.end;  // only %TORYO names a winner
    }
    COutputCapture capture;
    auto kept = NewGameRecord();
    // An unknown end statement, a pawn moving two squares, and 後手 moving after "+" made 先手 the
    // first to move are all refused.
    EXPECT_FALSE(ReadCsa("PI\n+\n+7776FU\n%NONSENSE\n", *kept));
    EXPECT_FALSE(ReadCsa("PI\n+\n+7775FU\n", *kept));
    EXPECT_FALSE(ReadCsa("PI\n+\n-3334FU\n", *kept));
    EXPECT_TRUE(capture.Contains("指し手エラー(CSA)："));
}

TEST(CsaRead, HeadersCommentsAndSeveralStatementsOnALine) {
    auto rec = Read(
        "'Shogi Quest 2020\n"
        "'dropped: before the position\n"
        "V2.2\nN+Sente Name \nN-Gote\n$EVENT:Cup\n$START_TIME:2020/01/01 10:00:00\n$SITE:here\n"
        "P1-KY-KE-GI-KI-OU-KI-GI-KE-KY\nP2 * -HI *  *  *  *  * -KA * \nP3-FU-FU-FU-FU-FU-FU-FU-FU-FU\n"
        "P4 *  *  *  *  *  *  *  *  * \nP5 *  *  *  *  *  *  *  *  * \nP6 *  *  *  *  *  *  *  *  * \n"
        "P7+FU+FU+FU+FU+FU+FU+FU+FU+FU\nP8 * +KA *  *  *  *  * +HI * \nP9+KY+KE+GI+KI+OU+KI+GI+KE+KY\n"
        "'before the first move\n"
        "+\n"
        "+7776FU,T1, -3334FU,T2,'inline\n"
        "'one line\n");
    EXPECT_EQ(rec->m_Event, "Cup");
    EXPECT_EQ(rec->m_SenteName, "Sente Name");
    EXPECT_EQ(rec->m_GoteName, "Gote");
    EXPECT_EQ(rec->m_StartDate, "2020/01/01 10:00:00");
    EXPECT_EQ(MovesText(*rec), "7g7f 3c3d");
    // A comment before the first move goes to index 0; the inline comment after -3334FU and the
    // comment line after it join at index 2 with CRLF.
    EXPECT_EQ(rec->m_Comments[0], "before the first move");
    EXPECT_EQ(rec->m_Comments[2], "inline\r\none line");
    // A recognised leading comment sets m_Event even with no $EVENT line.
    EXPECT_EQ(Read("'Shogi Quest\nPI\n+\n")->m_Event, "将棋クエスト");
}

TEST(CsaWrite, LayoutAndAHandicapThatReadsBackAsAPosition) {
    auto rec = NewGameRecord();
    // Handicap 4 on the start board, with m_nStartIdx set to match; 後手 moves first.
    SetHandicap(rec->m_StartBoard, 4);
    rec->m_nStartIdx = 4;
    rec->m_SenteName = "a,b\r\nc";
    rec->m_Event = "x,y";
    auto board = std::make_unique<CBoard>(rec->m_StartBoard);
    CSST m;
    ASSERT_TRUE(ReadUsiMove(*board, "5a4b", m));
    rec->m_Moves.Add(m);
    rec->m_nTimes[1] = 9;
    rec->m_Comments[1] = "one";
    const std::string text = WriteCsa(*rec);
    // Commas in the name and event are written full-width and the CRLF in the name as a space, so
    // each header stays one statement.
    EXPECT_NE(text.find("N+a，b c\r\nN-\r\n$EVENT:x，y\r\nP1-KY-KE-GI-KI-OU-KI-GI-KE-KY\r\nP2 *  *  *  *  *  "
                        "*  * -KA * \r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("P9+KY+KE+GI+KI+OU+KI+GI+KE+KY\r\n-\r\n-5142OU,T9\r\n'one\r\n"), std::string::npos)
        << text;

    // The handicap is written as a full P-line position, so it reads back as kStartOtherFewer,
    // with 後手 to move and the same hash.
    auto back = Read(text);
    EXPECT_EQ(back->m_nStartIdx, kStartOtherFewer);
    EXPECT_EQ(back->m_StartBoard.m_nSide, 1);
    EXPECT_EQ(back->m_StartBoard.m_nHash, rec->m_StartBoard.m_nHash);
    EXPECT_EQ(back->m_SenteName, "a，b c");
    EXPECT_EQ(back->m_Comments[1], "one");  // no extra line end on the way back
    // Everything from N+ onward is written identically after the round trip.
    EXPECT_EQ(WriteCsa(*back).substr(text.find("N+")), text.substr(text.find("N+")));
}

}  // namespace
}  // namespace marovan
