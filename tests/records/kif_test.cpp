/*
 * Tests the KIF reader and writer and the web-record reader. The writing tests check exact bytes,
 * the CP932 width of the move column, and move texts for promotions, drops, kings and promoted
 * pieces. The reading tests cover headers, handicaps, board diagrams, comments, both time forms,
 * refused times, variations, unreadable moves, result lines, capacity and format recognition. Read
 * wraps ReadKif, checks its return against expectOk, and hands back the record either way, so a
 * test can inspect what a partial read left. kHead is the smallest usable header: the even game
 * and the move header line.
 */
#include "records/kif.h"

#include <gtest/gtest.h>

#include <string>

#include "board/handicap.h"
#include "board/positiontext.h"
#include "platform/infowindow.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "record_fixture.h"

namespace marovan {
namespace {

using test::MovesText;
using test::RecordFromUsi;

std::unique_ptr<CGameRecord> Read(std::string_view text, bool expectOk = true) {
    auto rec = NewGameRecord();
    EXPECT_EQ(ReadKif(text, *rec), expectOk) << text;
    return rec;
}

constexpr const char* kHead = "手合割：平手\r\n手数----指手---------消費時間--\r\n";

TEST(KifWrite, TheSampleRecordByteForByteInCp932) {
    auto rec = RecordFromUsi({"7g7f", "3c3d"});
    // AddEnd puts the resignation after the two moves, as ply 3.
    test::AddEnd(*rec, kStatusResign);
    rec->m_nTimes[1] = 5;
    rec->m_nTimes[2] = 1;
    // The time of the resignation ply is 先手's total of 15; the writer shows the move time as 15 −
    // 5 = 10 against that side's previous total.
    rec->m_nTimes[3] = 15;
    rec->m_StartDate = "2017/02/03(金) 09:05:00";
    const std::string expected =
        "# ----  Marovan V3.6.0 棋譜ファイル  ----\r\n"
        "棋戦：\r\n"
        "開始日時：2017/02/03(金) 09:05:00\r\n"
        "終了日時：\r\n"
        "手合割：平手\r\n"
        "先手：\r\n"
        "後手：\r\n"
        "手数----指手---------消費時間--\r\n"
        "   1 ７六歩(77)   ( 0:05/00:00:05)\r\n"
        "   2 ３四歩(33)   ( 0:01/00:00:01)\r\n"
        "   3 投了         ( 0:10/00:00:15)\r\n"
        "まで2手で後手の勝ち\r\n";
    const std::string text = WriteKif(*rec);
    EXPECT_EQ(text, expected);
    int missing = -1;
    const std::string bytes = Utf8ToCp932(text, &missing);
    // missing counts the characters with no CP932 form, so zero means the whole text converts.
    EXPECT_EQ(missing, 0);
    // The move text is padded to 18 bytes of the CP932 line.
    EXPECT_NE(bytes.find(Utf8ToCp932("   1 ７六歩(77)   (")), std::string::npos);
    // Full-width characters are 2 bytes in CP932: "   1 " is 5, "７六歩" 6, "(77)" 4, and 3 spaces
    // make 18.
    EXPECT_EQ(Utf8ToCp932("   1 ７六歩(77)   ").size(), 18u);
}

TEST(KifWrite, MoveTextsOfPromotionDropsKingsAndPromotedPieces) {
    auto rec = RecordFromUsi({"7g7f", "3c3d", "8h2b+", "3a2b", "B*4e", "5a4b", "5i4h"});
    const std::string text = WriteKif(*rec);
    // Longer move texts get fewer pad spaces: "２二角成(88)" is 12 bytes, so after "   3 " only 1
    // space fits in 18. A drop has 打 and no source square, 先手's king is 王, and 後手's king is 玉.
    for (const char* line : {"   3 ２二角成(88) (", "   4 ２二銀(31)   (", "   5 ４五角打     (",
                             "   6 ４二玉(51)   (", "   7 ４八王(59)   ("}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    auto dragon = RecordFromUsi({"1i1b"}, "k8/9/9/9/9/9/9/9/K7+R b - 1");
    // A promoted rook is written 龍, the form with more strokes.
    EXPECT_NE(WriteKif(*dragon).find("１二龍(19)"), std::string::npos);
}

TEST(KifRead, HeadersNamesHandicapAndComments) {
    COutputCapture capture;
    // Headers use either colon form, carry trailing half- or full-width spaces, and include one
    // unknown key.
    auto rec = Read(
        "#KIF version=2.0\r\n"
        "開始日時：2014/10/16 03:21:41\r\n"
        "棋戦:第1期テスト戦  \r\n"
        "場所：どこか\r\n"
        "作戦会議：なし\r\n"
        "手合割：香落ち　　\r\n"
        "上手：うわて\r\n"
        "下手：したて\r\n"
        "手数----指手---------消費時間--\r\n"
        "*開始前\r\n"
        "   1 ３四歩(33)\r\n"
        "*abc\r\n"
        "*def\r\n"
        "*\r\n");
    EXPECT_EQ(rec->m_StartDate, "2014/10/16 03:21:41");  // the colons of the value stay ASCII
    EXPECT_EQ(rec->m_Event, "第1期テスト戦");
    // 下手 fills the 先手 name and 上手 the 後手 name, since the handicap giver, 上手, plays 後手.
    EXPECT_EQ(rec->m_SenteName, "したて");
    EXPECT_EQ(rec->m_GoteName, "うわて");
    // The lance handicap gives index 1 and 39 pieces.
    EXPECT_EQ(rec->m_nStartIdx, 1);
    EXPECT_EQ(rec->m_StartBoard.m_nKomaNum, 39);
    EXPECT_EQ(MovesText(*rec), "3c3d");
    EXPECT_EQ(rec->m_Comments[0], "開始前");
    // The comment lines after move 1 join with CRLF, and the empty "*" line adds the trailing
    // CRLF.
    EXPECT_EQ(rec->m_Comments[1], "abc\r\ndef\r\n");
    EXPECT_TRUE(capture.Contains("未定義キーワード [作戦会議：なし]\r\n"));
    // 場所 is a known key, so it is not reported.
    EXPECT_FALSE(capture.Contains("場所"));

    // An unknown handicap name is reported with the name itself.
    Read("手合割：左七枚落ち\r\n");
    EXPECT_TRUE(capture.Contains("未定義の手合割:左七枚落ち\r\n"));
}

TEST(KifRead, DiagramPositionsGiveOtherIndices) {
    auto board = std::make_unique<CBoard>();
    ASSERT_TRUE(ReadSFEN(*board, "4k4/9/9/9/9/9/9/9/4K4 b 2P 1"));
    std::string fewer =
        "手合割：その他\r\n" + GetBoardDiagram(*board, false) + "手数----指手---------消費時間--\r\n";
    // Two kings and two pawns in hand are fewer pieces than the set, giving kStartOtherFewer; the
    // move is a drop from 先手's hand.
    auto rec = Read(fewer + "   1 ５五歩打\r\n");
    EXPECT_EQ(rec->m_nStartIdx, kStartOtherFewer);
    EXPECT_EQ(MovesText(*rec), "P*5e");

    SetHandicap(*board, 0);
    // A diagram of the even-game position still reads as kStartOtherFull here, unlike the CSA
    // reader's full P lines, which give 0.
    rec = Read(GetBoardDiagram(*board, false) + kHead);
    EXPECT_EQ(rec->m_nStartIdx, kStartOtherFull);

    // Hands as other programs write them: ASCII blanks, no blank after the last piece.
    rec = Read(
        "後手の持駒：飛二 角 金四 銀 桂四 香四 歩十七\r\n"
        "  ９ ８ ７ ６ ５ ４ ３ ２ １\r\n"
        "+---------------------------+\r\n"
        "| ・ ・ ・ ・ ・v銀v玉v銀 ・|一\r\n"
        "| ・ ・ ・ ・ ・ ・ ・ ・ ・|二\r\n"
        "| ・ ・ ・ ・ と ・ ・ ・ ・|三\r\n"
        "| ・ ・ ・ ・ ・ ・ 馬 ・ ・|四\r\n"
        "| ・ ・ ・ ・ ・ ・ ・ ・ ・|五\r\n"
        "| ・ ・ ・ ・ ・ ・ ・ ・ ・|六\r\n"
        "| ・ ・ ・ ・ ・ ・ ・ ・ ・|七\r\n"
        "| ・ ・ ・ ・ ・ ・ ・ ・ ・|八\r\n"
        "| ・ ・ ・ ・ ・ ・ ・ ・ ・|九\r\n"
        "+---------------------------+\r\n"
        "先手の持駒：銀\r\n" +
        std::string(kHead));
    // Hands separated by ASCII blanks and counted in kanji numerals, such as 歩十七 = 17, are read.
    EXPECT_EQ(rec->m_StartBoard.m_nMochigomaNum[0][kSilver], 1);
    EXPECT_EQ(rec->m_StartBoard.m_nMochigomaNum[1][kPawn], 17);

    COutputCapture capture;
    auto kept = RecordFromUsi({"7g7f"});
    // A diagram with one malformed row is refused, and the record keeps its 7g7f.
    EXPECT_FALSE(ReadKif("後手の持駒：なし\r\n|v玉|\r\n" + std::string(kHead), *kept));
    EXPECT_TRUE(capture.Contains("初期盤面エラー\r\n"));
    EXPECT_EQ(MovesText(*kept), "7g7f");
}

TEST(KifRead, SameSquareAndTheTimeForms) {
    // The moves mix per-move-only times, 1:01 = 61 s, a spaced total, a "+" mark after the time, 同
    // with and without the full-width space, and moves with no time at all.
    auto rec = Read(std::string(kHead) +
                    "   1 ２六歩(27)   ( 0:02/)\r\n"
                    "   2 ８四歩(83)   ( 0:07/)\r\n"
                    "   3 ２五歩(26)   ( 1:01/)\r\n"
                    "   4 ８五歩(84)   (00:03 / 00:00:10)\r\n"
                    "   5 ２四歩(25)   ( 0:00/00:01:03)+\r\n"
                    "   6 同　歩(23)   ( 0:01/00:00:11)\r\n"
                    "   7 同　飛(28)\r\n"
                    "   8 ８六歩(85)\r\n"
                    "   9 同歩(87)\r\n");
    EXPECT_EQ(MovesText(*rec), "2g2f 8c8d 2f2e 8d8e 2e2d 2c2d 2h2d 8e8f 8g8f");
    EXPECT_TRUE(rec->m_Moves[5].IsCapture());
    // The first move of each side counts from 0; later per-move times add to the same side's total.
    EXPECT_EQ(rec->m_nTimes[1], 2);
    EXPECT_EQ(rec->m_nTimes[2], 7);
    // Ply 3 is 先手's 2 + 61 = 63, plies 4 to 6 take their written totals (10, 63, 11), and ply 7
    // has no time, so 0.
    EXPECT_EQ(rec->m_nTimes[3], 63);
    EXPECT_EQ(rec->m_nTimes[4], 10);
    EXPECT_EQ(rec->m_nTimes[5], 63);
    EXPECT_EQ(rec->m_nTimes[6], 11);
    EXPECT_EQ(rec->m_nTimes[7], 0);

    // Move 5 with "( 0:03/)" adds 3 seconds to the mover's time at ply 3.
    rec = Read(
        std::string(kHead) +
        "1 ７六歩(77) ( 0:10/)\r\n2 ３四歩(33) (0:01/)\r\n3 ６六歩(67) ( 0:20/)\r\n4 ４四歩(43) (0:01/)\r\n"
        "5 ７七角(88) ( 0:03/)\r\n");
    // 先手's totals run 10, then 10 + 20 = 30 at ply 3, then 30 + 3 = 33 at ply 5.
    EXPECT_EQ(rec->m_nTimes[3], 30);
    EXPECT_EQ(rec->m_nTimes[5], 33);
}

TEST(KifRead, TimesNoGameCanHoldAreRefusedWithTheirLineAndTheRecordIsKept) {
    struct Case {
        const char* second;  // the line of move 2 (line 4 of the text)
        int time;            // the time kept for move 2
        bool refused;
    };
    // 999:59:59 equals kMaxRecordSeconds and is kept; 1000:00:00, huge hours and overflowing
    // minutes are refused, while a total with four fields is dropped without a report.
    const Case cases[] = {
        {"2 ３四歩(33) ( 0:01/999999:00:00)", 0, true},
        {"2 ３四歩(33) ( 0:01/2147483647:59:59)", 0, true},
        {"2 ３四歩(33) (99999999999:00/)", 0, true},
        {"2 ３四歩(33) ( 0:01/00:00:00:00)", 0, false},
        {"2 ３四歩(33) ( 0:01/999:59:59)", kMaxRecordSeconds, false},
        {"2 ３四歩(33) ( 0:01/1000:00:00)", 0, true},
    };
    for (const Case& c : cases) {
        COutputCapture capture;
        auto rec = Read(std::string(kHead) + "1 ７六歩(77) ( 0:05/00:00:05)\r\n" + c.second +
                        "\r\n3 ２六歩(27) ( 0:07/)\r\n");
        EXPECT_EQ(MovesText(*rec), "7g7f 3c3d 2g2f") << c.second;
        EXPECT_EQ(rec->m_nTimes[2], c.time) << c.second;
        // Ply 3 is 先手's 5 + 7 = 12 whatever happens to move 2's time.
        EXPECT_EQ(rec->m_nTimes[3], 12) << c.second;
        EXPECT_EQ(capture.Contains(std::string("消費時間エラー：4行目：") + c.second), c.refused) << c.second;
        // What is kept is written back as it was read.
        auto back = Read(WriteKif(*rec));
        EXPECT_EQ(back->m_nTimes[2], c.time) << c.second;
    }
}

TEST(KifRead, TheMainLineEndsWhereTheFirstVariationBegins) {
    auto rec = Read(std::string(kHead) +
                    "   1 ７六歩(77)   ( 0:02/00:00:02)+\r\n"
                    "   2 投了         ( 0:01/00:00:01)\r\n"
                    "まで1手で先手の勝ち\r\n"
                    "\r\n"
                    "変化：2手\r\n"
                    "   2 ３四歩(33)   ( 0:01/00:00:01)\r\n"
                    "*variation comment\r\n"
                    "   3 中断         ( 0:00/00:00:01)\r\n"
                    "まで2手で後手の勝ち\r\n");
    // The main line stops at its resignation; the variation's moves, its comment and its result
    // line are not read.
    EXPECT_EQ(MovesText(*rec), "7g7f #2/1");
    EXPECT_EQ(rec->m_nWinner, kWinnerSente);
    EXPECT_EQ(rec->m_Comments[2], "");
}

TEST(KifRead, AnUnreadableMoveIsReportedAndEndsTheMainLine) {
    COutputCapture capture;
    auto rec = Read(std::string(kHead) +
                    "   1 ７六歩(77)\r\n"
                    "   2 ３四飛(33)\r\n"
                    "*comment of a move not read\r\n"
                    "   3 ２六歩(27)\r\n"
                    "   4 ８四歩(83)\r\n");
    EXPECT_EQ(MovesText(*rec), "7g7f");
    EXPECT_TRUE(capture.Contains("指し手エラー(KIF)：   2 ３四飛(33)\r\n"));
    // The error text also becomes the comment of ply 1, the last move read, and the comment of the
    // unread move is dropped.
    EXPECT_EQ(rec->m_Comments[1], "指し手エラー：   2 ３四飛(33)");

    // 同 needs a move before it.
    rec = Read(std::string(kHead) + "   1 同　歩(77)\r\n");
    EXPECT_EQ(rec->m_Moves.Size(), 0);
    EXPECT_TRUE(capture.Contains("指し手エラー(KIF)：   1 同　歩(77)"));
    // Illegal moves, pieces that do not match, and garbage are refused the same way.
    for (const char* bad :
         {"1 ７五歩(77)", "1 ７六金(77)", "1 ５五角打", "1 ７六歩成(77)", "1 ７六歩(7", "1 ７六歩(77) (0:x/)",
          "1 ７六歩(77)   ( 0:01/00:xx:01)", "1 ", "1 ７", "1 ７六", "1 ７六歩", "1 成歩(77)"}) {
        // Each bad first line leaves no moves, yet the read itself still succeeds.
        rec = Read(std::string(kHead) + bad + "\r\n");
        EXPECT_EQ(rec->m_Moves.Size(), 0) << bad;
    }
}

TEST(KifRead, ResultLinesSetTheWinner) {
    struct Case {
        const char* moves;
        const char* result;
        int winner;
    };
    const Case cases[] = {
        {"1 ７六歩(77)\r\n2 投了\r\n", "まで1手で先手の勝ち", kWinnerSente},
        {"1 ７六歩(77)\r\n2 ３四歩(33)\r\n3 投了\r\n", "まで2手で後手の勝ち", kWinnerGote},
        {"1 ７六歩(77)\r\n2 ３四歩(33)\r\n3 切れ負け\r\n", "まで2手で時間切れにより後手の勝ち", kWinnerGote},
        {"1 ７六歩(77)\r\n2 千日手\r\n", "まで1手で千日手", kWinnerNone},
        {"1 ７六歩(77)\r\n2 持将棋\r\n", "まで1手で入玉宣言勝ち", kWinnerGote},
        {"1 ７六歩(77)\r\n2 中断\r\n", "まで1手で中断", kWinnerNone},
        {"1 ７六歩(77)\r\n", "まで142手で下手の勝ち", kWinnerSente},
        {"1 ７六歩(77)\r\n", "先手の時間切勝", kWinnerSente},
    };
    for (const Case& c : cases) {
        // Most winners come from the result line; in the first case 1 move plus 投了 means 後手
        // resigned.
        auto rec = Read(std::string(kHead) + c.moves + c.result + "\r\n");
        EXPECT_EQ(rec->m_nWinner, c.winner) << c.result;
    }
}

TEST(KifRead, ReadingStopsAtTheCapacityWithAMessage) {
    COutputCapture capture;
    std::string text = kHead;
    const char* shuffle[4] = {"５八玉(59)", "５二玉(51)", "５九玉(58)", "５一玉(52)"};
    // The kings step back and forth in a cycle of 4 moves, so a record of any length stays legal.
    for (int i = 0; i < kRecordCapacity + 20; ++i) text += Format("%d %s\r\n", i + 1, shuffle[i % 4]);
    text += "*after the end\r\n";
    auto rec = Read(text);
    // Reading stops at exactly kRecordCapacity moves, prints a message, and still succeeds.
    EXPECT_EQ(rec->m_Moves.Size(), kRecordCapacity);
    EXPECT_TRUE(capture.Contains("3000手を超える"));
}

TEST(KifRecognise, NeedsTheMoveHeaderLine) {
    // The move header line lets a record whose moves have no times be recognised.
    EXPECT_TRUE(RecogniseKif(std::string(kHead) + "1 ７六歩(77)\r\n"));
    // Without the header the ASCII colons of the times are read as header keys.
    EXPECT_FALSE(RecogniseKif("手合割：平手\r\n   1 ７六歩(77)   ( 0:02/00:00:02)\r\n"));
}

TEST(WebRecord, ReadsMarkedMovesAndNames) {
    auto rec = NewGameRecord();
    // Web records mark each move with ▲ or △ and are read with names and 同 captures.
    ASSERT_TRUE(ReadWebRecord(
        "先手：sente\r\n後手：gote \r\n▲７六歩(77)\r\n△３四歩(33)\r\n▲２二角成(88)\r\n△同　銀(31)\r\n",
        *rec));
    EXPECT_EQ(MovesText(*rec), "7g7f 3c3d 8h2b+ 3a2b");
    EXPECT_EQ(rec->m_GoteName, "gote");
    EXPECT_FALSE(RecogniseWebRecord("▲７六歩(77)\r\n▲３四歩(33)\r\n"));  // the wrong side
    // A result line right after the first move is not recognised as a web record.
    EXPECT_FALSE(RecogniseWebRecord("▲７六歩(77)\r\nまで1手で先手の勝ち\r\n"));
}

}  // namespace
}  // namespace marovan
