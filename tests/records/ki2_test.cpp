#include "records/ki2.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/infowindow.h"
#include "record_fixture.h"

namespace marovan {
namespace {

using test::MovesText;
using test::RecordFromUsi;

TEST(Ki2ReadMove, RelativeWordsPickTheMover) {
    struct Case {
        const char* sfen;
        const char* text;
        const char* usi;  // nullptr: not a move of this position
    };
    const Case cases[] = {
        // Golds on 5九 and 4九 (先手): 直 goes straight up, 右 from the mover's right.
        {"4k4/9/9/9/9/9/9/9/K3GG3 b - 1", "▲５八金直", "5i5h"},
        {"4k4/9/9/9/9/9/9/9/K3GG3 b - 1", "▲５八金右", "4i5h"},
        {"4k4/9/9/9/9/9/9/9/K3GG3 b - 1", "▲５八金左", "5i5h"},
        {"4k4/9/9/9/9/9/9/9/K3GG3 b - 1", "▲５八金", nullptr},
        // 後手's golds on 6一 and 4一: 左 is 後手's left, the file 1 side.
        {"k2g1g3/9/9/9/9/9/9/9/4K4 w - 1", "△５二金左", "4a5b"},
        {"k2g1g3/9/9/9/9/9/9/9/4K4 w - 1", "▽５二金右", "6a5b"},
        // 寄 sideways, 上 forward, 引 backward.
        {"8k/9/9/9/9/9/9/3G5/K4G3 b - 1", "▲５八金寄", "6h5h"},
        {"8k/9/9/9/9/9/9/3G5/K4G3 b - 1", "▲５八金上", "4i5h"},
        {"8k/9/9/9/9/9/5S3/9/K2S5 b - 1", "▲５八銀引", "4g5h"},
        {"8k/9/9/9/9/9/5S3/9/K2S5 b - 1", "▲５八銀上", "6i5h"},
        {"8k/9/9/9/9/9/5S3/9/K2S5 b - 1", "▲５八銀行", "6i5h"},
        // Promotion words.
        {"8k/9/9/5S3/9/9/9/9/K8 b - 1", "▲３三銀成", "4d3c+"},
        {"8k/9/9/5S3/9/9/9/9/K8 b - 1", "▲３三銀不成", "4d3c"},
        {"8k/9/9/5S3/9/9/9/9/K8 b - 1", "▲３三銀", "4d3c"},
        {"8k/9/9/9/9/9/9/9/K8 b S 1", "▲３三銀成", nullptr},
        // Promoted pieces and the dragon's second name.
        {"k8/9/9/9/9/9/9/9/K7+R b - 1", "▲１二竜", "1i1b"},
        {"8k/9/9/9/9/9/9/4+S4/K8 b - 1", "▲４七成銀", "5h4g"},
        {"8k/9/9/9/9/9/9/4+S4/K8 b - 1", "▲４七全", "5h4g"},
        // A piece no board piece can bring there comes from the hand, with or without 打.
        {"8k/9/9/9/9/9/9/9/K8 b B 1", "▲５五角", "B*5e"},
        {"8k/9/9/9/9/9/9/9/K8 b B 1", "▲５五角打", "B*5e"},
        {"8k/9/9/9/9/9/9/9/K8 b B 1", "▲５五角右", nullptr},
        // The wrong side's mark, and text after the move.
        {"8k/9/9/9/9/9/9/9/K8 b B 1", "△５五角", nullptr},
        {"8k/9/9/9/9/9/9/9/K8 b B 1", "▲５五角xyz", nullptr},
    };
    for (const Case& c : cases) {
        auto board = std::make_unique<CBoard>();
        ASSERT_TRUE(ReadSFEN(*board, c.sfen)) << c.sfen;
        CSST move;
        size_t pos = 0;
        const bool ok = ReadKi2Move(c.text, pos, *board, nullptr, move);
        if (c.usi == nullptr) {
            EXPECT_FALSE(ok) << c.text;
        } else {
            ASSERT_TRUE(ok) << c.text;
            EXPECT_EQ(GetUsiMove(move), c.usi) << c.text;
        }
    }
}

TEST(Ki2Read, SameSquareWithAndWithoutTheSpace) {
    for (const char* text :
         {"▲７六歩    △３四歩    ▲２二角成  △同　銀\r\n", "▲７六歩△３四歩▲２二角成△同銀\r\n"}) {
        auto rec = NewGameRecord();
        ASSERT_TRUE(ReadKi2(text, *rec)) << text;
        EXPECT_EQ(MovesText(*rec), "7g7f 3c3d 8h2b+ 3a2b");
    }
    // 同 on the first move has nothing to refer to.
    COutputCapture capture;
    auto rec = NewGameRecord();
    EXPECT_FALSE(ReadKi2("▲同　歩\r\n", *rec));
}

TEST(Ki2Write, SixMovesALineAndTheHeaders) {
    auto rec = RecordFromUsi({"7g7f", "3c3d", "2g2f", "8c8d", "2f2e", "8d8e", "6i7h"});
    rec->m_SenteName = "先手さん";
    const std::string text = WriteKi2(*rec, true);
    EXPECT_NE(text.find("▲７六歩    △３四歩    ▲２六歩    △８四歩    ▲２五歩    △８五歩    \r\n"
                        "▲７八金    \r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("* ----  Marovan V3.6.0 棋譜ファイル  ----\r\n"), 0u);
    EXPECT_NE(text.find("先手：先手さん\r\n"), std::string::npos);
    auto back = NewGameRecord();
    ASSERT_TRUE(ReadKi2(text, *back));
    EXPECT_EQ(MovesText(*back), MovesText(*rec));
    // The banner is not a comment of the record, so saving again gives the same text.
    EXPECT_EQ(back->m_Comments[0], "");
    EXPECT_EQ(WriteKi2(*back, true), text);
}

TEST(Ki2Write, CommentsBreakTheLineOrAreLeftOut) {
    auto rec = RecordFromUsi({"7g7f", "3c3d", "2g2f"});
    rec->m_Comments[0] = "before";
    rec->m_Comments[2] = "two\r\nlines";
    EXPECT_EQ(WriteKi2(*rec, true).substr(WriteKi2(*rec, true).find("後手：\r\n") + 11),
              "*before\r\n▲７六歩    △３四歩    \r\n*two\r\n*lines\r\n▲２六歩    \r\n");
    const std::string plain = WriteKi2(*rec, false);
    EXPECT_EQ(plain.find("*before"), std::string::npos);
    EXPECT_NE(plain.find("▲７六歩    △３四歩    ▲２六歩    \r\n"), std::string::npos);
    auto back = NewGameRecord();
    ASSERT_TRUE(ReadKi2(WriteKi2(*rec, true), *back));
    EXPECT_EQ(back->m_Comments[0], "before");
    EXPECT_EQ(back->m_Comments[2], "two\r\nlines");
}

TEST(Ki2Read, ResultLinesOfOtherProgramsCloseTheRecord) {
    struct Case {
        const char* text;
        const char* moves;
        int winner;
    };
    const Case cases[] = {
        {"▲７六歩    △３四歩\r\nまで2手で先手の反則負け\r\n", "7g7f 3c3d #11/0", kWinnerGote},
        {"▲７六歩    △３四歩\r\nまで2手で先手の反則勝ち\r\n", "7g7f 3c3d #8/0", kWinnerSente},
        {"▲７六歩    △３四歩    ▲２六歩\r\nまで3手で先手の勝ち\r\n", "7g7f 3c3d 2g2f #2/1", kWinnerSente},
        {"▲７六歩    △３四歩\r\nまで2手で封じ手\r\n", "7g7f 3c3d #3/0", kWinnerNone},
        {"▲７六歩    △３四歩\r\nまで2手で中断\r\n", "7g7f 3c3d #3/0", kWinnerNone},
        {"▲７六歩\r\nまで1手詰\r\n", "7g7f #6/1", kWinnerSente},
        {"▲７六歩\r\nまで1手で入玉宣言勝ち\r\n", "7g7f #9/1", kWinnerGote},
        {"▲７六歩    △投了\r\nまで1手で先手の勝ち\r\n", "7g7f #2/1", kWinnerSente},
    };
    for (const Case& c : cases) {
        auto rec = NewGameRecord();
        ASSERT_TRUE(ReadKi2(c.text, *rec)) << c.text;
        EXPECT_EQ(MovesText(*rec), c.moves) << c.text;
        EXPECT_EQ(rec->m_nWinner, c.winner) << c.text;
        EXPECT_EQ(rec->m_nTimes[1], 0);
    }
}

TEST(Ki2Read, AnUnreadableMoveFailsFirstAndEndsTheMainLineLater) {
    COutputCapture capture;
    auto rec = RecordFromUsi({"2g2f"});
    EXPECT_FALSE(ReadKi2("▲７七歩    △３四歩\r\n", *rec));
    EXPECT_TRUE(capture.Contains("指し手エラー(KI2)：▲７七歩    △３四歩\r\n"));
    EXPECT_EQ(MovesText(*rec), "2g2f");  // a failed read changes nothing

    ASSERT_TRUE(ReadKi2("▲７六歩    △３四歩    ▲７七歩    △８四歩\r\n▲２六歩    △８五歩\r\n*lost\r\n", *rec));
    EXPECT_EQ(MovesText(*rec), "7g7f 3c3d");
    EXPECT_TRUE(capture.Contains("  ⇒読めたところまではOK\r\n"));
    EXPECT_EQ(rec->m_Comments[2], "");

    // A variation begins where the main line ends; its moves are not read.
    ASSERT_TRUE(ReadKi2(
        "▲７六歩    △３四歩\r\nまで2手で中断\r\n\r\n変化：2手\r\n△８四歩\r\nまで2手で後手の勝ち\r\n", *rec));
    EXPECT_EQ(MovesText(*rec), "7g7f 3c3d #3/0");
    EXPECT_EQ(rec->m_nWinner, kWinnerNone);
}

}  // namespace
}  // namespace marovan
