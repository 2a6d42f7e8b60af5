#include "board/nodeanalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "board/exchange.h"
#include "board/movegen.h"
#include "board/movetemplate.h"
#include "board/newattacks.h"
#include "board/orderingscore.h"
#include "board/positiontext.h"
#include "support/board_fixture.h"
#include "support/flipped_position.h"
#include "support/random_position.h"

namespace marovan {
namespace {

using test::Sq;

std::unique_ptr<CBoard> Position(const std::string& tokens, int side = 0, int progress = 0) {
    auto b = std::make_unique<CBoard>();
    EXPECT_EQ(test::SetupFromTokens(*b, tokens, side), 1) << tokens;
    b->m_nProgress = progress;
    return b;
}

std::unique_ptr<CNodeAnalysis> Analysed(CBoard& b) {
    auto a = std::make_unique<CNodeAnalysis>();
    a->Reset();
    MakeNodeAnalysis(*a, b, nullptr, nullptr);
    return a;
}

// The value after "name:" in the text of the new attacks ("飛利" is not the end of "敵飛利").
int Part(const std::string& text, const std::string& name) {
    size_t at = text.find(name + ":");
    while (at != std::string::npos && at > 0 && text[at - 1] != ' ' && text[at - 1] != '(')
        at = text.find(name + ":", at + 1);
    EXPECT_NE(at, std::string::npos) << name << " missing in " << text;
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + name.size() + 1);
}

int PieceOn(const CBoard& b, int sq) { return b.m_Board[sq]; }

TEST(NodeAnalysis, ResetAnalysisFindsNothingAndTheOrderingIgnoresIt) {
    auto b = Position("+OU59 -OU51 +KI55 -HI52 -FU54 -KA22 +GI48 +FU00");
    auto a = std::make_unique<CNodeAnalysis>();
    a->Reset();
    EXPECT_EQ(a->m_nThreatTarget, -1);
    for (int v : a->m_nImportance) ASSERT_EQ(v, 0);
    EXPECT_EQ(NodeAnalysisText(*a, *b, nullptr), "局面解析結果 ====================\r\n未解析\r\n");

    CSSTList600 moves;
    GenerateSearchMoves(*b, moves);
    COrderingInput none, reset;
    reset.m_pAnalysis = a.get();
    for (const CSST& m : moves) {
        CSST x = m, y = m;
        SetOrderingScore(x, *b, none);
        SetOrderingScore(y, *b, reset);
        ASSERT_EQ(x.m_nScore, y.m_nScore);
    }
}

TEST(NodeAnalysis, ThreatTakesTheBestCaptureWithSlidersFirst) {
    // The gold on 5五 hangs to a pawn, with a bishop and a rook (behind the pawn) on it too.
    auto b = Position("+OU99 -OU11 +KI55 -HI52 -FU54 -KA22");
    auto a = Analysed(*b);
    EXPECT_EQ(a->m_nThreatTarget, PieceOn(*b, Sq(5, 5)));
    EXPECT_EQ(a->m_nThreatValue, -62);
    ASSERT_EQ(a->m_nThreatAttackerNum, 3);
    EXPECT_EQ(a->m_nThreatAttacker[0], PieceOn(*b, Sq(2, 2)));
    EXPECT_EQ(a->m_nThreatAttacker[1], PieceOn(*b, Sq(5, 2)));
    EXPECT_EQ(a->m_nThreatAttacker[2], PieceOn(*b, Sq(5, 4)));
    EXPECT_GE(a->m_nImportance[Sq(5, 5)], 16);
    const std::string text = NodeAnalysisText(*a, *b, nullptr);
    EXPECT_NE(text.find("相手からの駒交換値：-62  対象の駒：" +
                        GetKomaText(b->m_Koma[PieceOn(*b, Sq(5, 5))]) + "\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("王手をかけている駒：なし\r\n"), std::string::npos);
}

TEST(NodeAnalysis, KnightCheckRecordsTheKnightAndMarksItsSquare) {
    for (int side : {0, 1}) {
        auto b = side == 0 ? Position("+OU59 -OU51 -KE47 +KI69", 0) : Position("-OU51 +OU59 +KE63 -KI41", 1);
        const int knightSq = side == 0 ? Sq(4, 7) : Sq(6, 3);
        auto a = Analysed(*b);
        ASSERT_EQ(a->m_nOuteKomaNum, 1);
        EXPECT_EQ(a->m_nOuteKoma[0], PieceOn(*b, knightSq));
        EXPECT_GE(a->m_nImportance[knightSq], 5);
        const std::string line =
            "王手をかけている駒：" + GetKomaText(b->m_Koma[PieceOn(*b, knightSq)]) + ", \r\n";
        EXPECT_NE(NodeAnalysisText(*a, *b, nullptr).find(line), std::string::npos);
    }
}

TEST(NodeAnalysis, KingNeighboursWeighTheAttacks) {
    // 後手's rook on 4一 runs down the 4th file next to the king on 5九, which holds 4八 as often;
    // the gold on 6九 makes 6八 safe.
    auto b = Position("+OU59 -OU51 -HI41 +KI69");
    auto a = Analysed(*b);
    EXPECT_EQ(a->m_nImportance[Sq(4, 8)], 12);
    EXPECT_EQ(a->m_nImportance[Sq(6, 8)], 0);
    // One line of one rook, though it reaches two squares.
    ASSERT_EQ(a->m_nEscapeAttackerNum, 1);
    EXPECT_EQ(a->m_nEscapeAttacker[0], PieceOn(*b, Sq(4, 1)));
    ASSERT_EQ(a->m_nNeighbourAttackerNum, 1);
    EXPECT_EQ(a->m_nNeighbourAttacker[0], PieceOn(*b, Sq(4, 1)));
}

TEST(NewAttacks, PassScoresZero) {
    auto b = Position("+OU59 -OU51 +KI00");
    std::string text;
    EXPECT_EQ(NewAttacks(CSST::Pass(0), *b, 0, nullptr, 3.2, nullptr, 100, &text), 0);
    EXPECT_EQ(text, "( 0                                                   )");
}

TEST(NewAttacks, MovingPawnGetsNoSupportFromAHeldPiece) {
    // 5五's silver is attacked once by 後手's pawn and held once by the gold on 4六.
    auto b = Position("+OU99 -OU11 +GI55 +KI46 -FU54 +FU57 +KI67");
    const double M = 3.2;
    std::string pawnText, goldText;
    NewAttacks(MakeBoardMove(*b, Sq(5, 7), Sq(5, 6), false), *b, 0, nullptr, M, nullptr, 0, &pawnText);
    NewAttacks(MakeBoardMove(*b, Sq(6, 7), Sq(5, 6), false), *b, 0, nullptr, M, nullptr, 0, &goldText);
    EXPECT_EQ(Part(pawnText, "自駒"), 0) << pawnText;
    // The gold gets 0.4 of the silver: 3.2 x 0.7 x 8.8; the gold on 4六 is held by no one else.
    EXPECT_EQ(Part(goldText, "自駒"), 20) << goldText;
}

TEST(NewAttacks, KingPointsAndImportanceFollowProgress) {
    // The gold dropped on 4三 reaches 5二 and 4二 next to the king on 5一; with the gold on 6三 the
    // side already attacks 5二.
    struct Case {
        const char* tokens;
        int K;
        int kingPart;
        int importancePart;
    } cases[] = {
        {"+OU99 -OU51 +KI00 +KI63", 0, 0, 4},
        {"+OU99 -OU51 +KI00 +KI63", 90, 24, 10},
        {"+OU99 -OU51 +KI00 +KI63", 180, 48, 16},
        {"+OU99 -OU51 +KI00", 180, 12, 16},
        {"+OU99 +KI00", 180, 0, 16},
    };
    for (const Case& c : cases) {
        auto b = Position(c.tokens, 0, c.K);
        auto a = std::make_unique<CNodeAnalysis>();
        a->Reset();
        a->m_bComputed = 1;
        std::fill(std::begin(a->m_nImportance), std::end(a->m_nImportance), 1);
        std::string text;
        const double M = 3.2 - 0.01 * c.K;
        const int v = NewAttacks(MakeDropMove(*b, kGold, Sq(4, 3)), *b, 0, nullptr, M, a.get(), c.K, &text);
        EXPECT_EQ(Part(text, "敵玉周利"), c.kingPart) << c.tokens << " K " << c.K;
        EXPECT_EQ(Part(text, "利T"), c.importancePart) << c.tokens << " K " << c.K;
        EXPECT_GE(v, c.kingPart + c.importancePart);
    }
}

TEST(NewAttacks, TargetsAndUncoveredLinesCountWhatTheOpponentCannotHold) {
    struct Case {
        const char* tokens;
        bool drop;  // a silver dropped on 3五, else the silver on 2六 stepping to 3五
        const char* part;
        int value;
    } cases[] = {
        // The silver attacks 後手's gold on 2四: 28 + 28, less 22 + 22 when the bishop on 1三 holds it;
        // one target counts 0.4 of it, at most 12, times M = 3.2.
        {"+OU99 -OU11 -KI24 +GI00", true, "敵駒", 38},
        {"+OU99 -OU11 -KI24 -KA13 +GI00", true, "敵駒", 15},
        // The silver leaving 2六 opens the rook's file up to the gold: all of it when unheld.
        {"+OU99 -OU11 +HI28 +GI26 -KI24", false, "飛利", 179},
        {"+OU99 -OU11 +HI28 +GI26 -KI24 -KA13", false, "飛利", 0},
    };
    for (const Case& c : cases) {
        auto b = Position(c.tokens);
        const CSST m =
            c.drop ? MakeDropMove(*b, kSilver, Sq(3, 5)) : MakeBoardMove(*b, Sq(2, 6), Sq(3, 5), false);
        std::string text;
        NewAttacks(m, *b, 0, nullptr, 3.2, nullptr, 0, &text);
        EXPECT_EQ(Part(text, c.part), c.value) << c.tokens << ": " << text;
    }
}

TEST(NewAttacks, KnightLooksOneJumpFurtherOnBothSides) {
    // The knight dropped on 5五 reaches 6三 and 4三, both safe; from them it would jump to 後手's rook
    // on 7一 and bishop on 3一.
    auto b = Position("+OU99 -OU11 +KE00 -HI71 -KA31");
    std::string text;
    NewAttacks(MakeDropMove(*b, kKnight, Sq(5, 5)), *b, 0, nullptr, 3.2, nullptr, 0, &text);
    // Targets (46 - 32) x 0.8 = 11 and (42 - 32) x 0.8 = 8: min(40, 0.4 x 11 + 0.7 x 8) = 10.
    EXPECT_EQ(Part(text, "敵駒"), 32) << text;
}

TEST(NodeAnalysis, OneKingPositionsReadNoMissingKing) {
    for (const char* tokens : {"+OU59 -KE37 -HI41 +FU57 +KI00", "-OU51 +KE73 +HI49 -FU53 -KI00"}) {
        for (int side : {0, 1}) {
            auto b = Position(tokens, side, 150);
            auto a = Analysed(*b);
            CSSTList600 moves;
            GenerateSearchMoves(*b, moves);
            COrderingInput in;
            in.m_pAnalysis = a.get();
            std::string text;
            for (CSST m : moves) {
                NewAttacks(m, *b, 0, nullptr, 1.7, a.get(), 150, &text);
                SetOrderingScore(m, *b, in);
            }
            EXPECT_EQ(Part(text, "敵玉周利"), 0);
        }
    }
}

// The mirrored position gives the mirrored analysis and the same new attacks for the mirrored move.
TEST(NodeAnalysis, MirroredPositionGivesTheMirroredAnalysis) {
    std::mt19937 rng(11);
    int compared = 0;
    for (int round = 0; round < 150; ++round) {
        CBoard b;
        test::RandomPositionShape shape;
        shape.nearKingRows = round % 2 == 0 ? 2 : -1;
        test::RandomPosition(b, rng, shape);
        b.m_nProgress = static_cast<int>(rng() % 200);
        auto f = test::Flipped(b);
        auto a = Analysed(b);
        auto fa = Analysed(*f);
        for (int sq = 0; sq < 221; ++sq) {
            if (!IsBoardSquare(sq)) continue;
            ASSERT_EQ(a->m_nImportance[sq], fa->m_nImportance[test::FlippedSquare(sq)]);
        }
        ASSERT_EQ(a->m_nThreatValue, fa->m_nThreatValue);
        ASSERT_EQ(a->m_nOuteKomaNum, fa->m_nOuteKomaNum);
        ASSERT_EQ(a->m_nEscapeAttackerNum, fa->m_nEscapeAttackerNum);
        ASSERT_EQ(a->m_nNeighbourAttackerNum, fa->m_nNeighbourAttackerNum);
        if (a->m_nThreatTarget >= 0) {
            ASSERT_EQ(test::FlippedSquare(b.m_Koma[a->m_nThreatTarget].m_nPos),
                      f->m_Koma[fa->m_nThreatTarget].m_nPos);
        }
        const int K = std::min(b.m_nProgress, 180);
        const double M = 3.2 - 0.01 * K;
        CSSTList600 mine, theirs;
        GenerateSearchMoves(b, mine);
        GenerateSearchMoves(*f, theirs);
        ASSERT_EQ(mine.Size(), theirs.Size());
        for (const CSST& m : mine) {
            const CSST* other = nullptr;
            for (const CSST& o : theirs) {
                if (test::KeyOf(o) == test::FlippedKey(m)) other = &o;
            }
            ASSERT_NE(other, nullptr);
            std::string t1, t2;
            const int x = static_cast<int>(rng() % 61) - 30;
            ASSERT_EQ(NewAttacks(m, b, x, nullptr, M, a.get(), K, &t1),
                      NewAttacks(*other, *f, x, nullptr, M, fa.get(), K, &t2));
            ASSERT_EQ(t1, t2);
            ++compared;
        }
    }
    EXPECT_GT(compared, 5000);
}

}  // namespace
}  // namespace marovan
