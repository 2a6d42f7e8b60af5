#include "eval/evaluate.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/handicap.h"
#include "board/legalmoves.h"
#include "eval/blend.h"
#include "eval/castle.h"
#include "eval/evaltpt.h"
#include "eval/features.h"
#include "eval/formchoice.h"
#include "eval/param.h"
#include "eval/paramdefaults.h"
#include "platform/infowindow.h"
#include "support/board_fixture.h"
#include "support/brute_moves.h"

namespace marovan {
namespace {

using namespace param;

// Parameters that are all zero, so that a test sees only the values it sets.
std::unique_ptr<CShogiParamManager> ZeroParams() { return std::make_unique<CShogiParamManager>(""); }

std::unique_ptr<CShogiParamManager> DefaultParams() {
    auto p = ZeroParams();
    MakeDefaultParams(*p);
    return p;
}

void SetNamed(CShogiParamManager& p, Named n, int v0, int v1, int v2) {
    p.Phase(0).Named(n) = static_cast<int16_t>(v0);
    p.Phase(1).Named(n) = static_cast<int16_t>(v1);
    p.Phase(2).Named(n) = static_cast<int16_t>(v2);
}
void SetNamed(CShogiParamManager& p, Named n, int v) { SetNamed(p, n, v, v, v); }

template <class... I>
void SetPhase(CShogiParamManager& p, PhaseArray a, int v, I... idx) {
    for (int i = 0; i < 3; ++i) p.Phase(i).At(a, idx...) = static_cast<int16_t>(v);
}

std::unique_ptr<CBoard> Board(const std::string& tokens, int side = 0) {
    auto b = std::make_unique<CBoard>();
    EXPECT_TRUE(test::SetupFromTokens(*b, tokens, side)) << tokens;
    return b;
}

// A middle-game position, 後手 to move: bishops exchanged, 先手 has just made a と on 2三 and holds a
// pawn more.
std::unique_ptr<CBoard> MiddleGame() {
    auto b = std::make_unique<CBoard>();
    SetHandicap(*b, 0);
    const int moves[][5] = {{7, 7, 7, 6, 0}, {3, 3, 3, 4, 0}, {8, 8, 2, 2, 0}, {3, 1, 2, 2, 0},
                            {2, 7, 2, 6, 0}, {8, 3, 8, 4, 0}, {2, 6, 2, 5, 0}, {8, 4, 8, 5, 0},
                            {2, 5, 2, 4, 0}, {8, 5, 8, 6, 0}, {2, 4, 2, 3, 1}};
    for (const auto& m : moves)
        b->Move(test::MakeMove(*b, test::Sq(m[0], m[1]), test::Sq(m[2], m[3]), m[4] != 0));
    b->CommitMoves();
    return b;
}

CEvalTerms Terms(const CShogiParamManager& p, CBoard& b, const CForm* f0 = nullptr,
                 const CForm* f1 = nullptr) {
    CEvalContext ctx;
    ctx.m_pParam = &p;
    CEvalTerms t;
    std::string text;
    EvaluateBreakdown(ctx, b, f0, f1, text, &t);
    return t;
}

int Eval(const CShogiParamManager& p, CBoard& b, int level = kEvalLevelFull, CEvalTPT* cache = nullptr,
         const CForm* f0 = nullptr) {
    CEvalContext ctx;
    ctx.m_pParam = &p;
    ctx.m_nLevel = level;
    ctx.m_pCache = cache;
    return Evaluate(ctx, b, f0, nullptr, false);
}

TEST(Blend, WeightsFollowProgressAndStopAt180) {
    struct Case {
        int progress, w0, w1, w2;
    };
    const Case cases[] = {{0, 128, 0, 0},   {45, 64, 64, 0},  {90, 0, 128, 0}, {135, 0, 64, 64},
                          {180, 0, 0, 128}, {250, 0, 0, 128}, {30, 85, 43, 0}, {-5, 128, 0, 0}};
    for (const Case& c : cases) {
        const CBlend b = CBlend::FromProgress(c.progress);
        EXPECT_EQ(b.m_nW[0], c.w0) << c.progress;
        EXPECT_EQ(b.m_nW[1], c.w1) << c.progress;
        EXPECT_EQ(b.m_nW[2], c.w2) << c.progress;
    }
}

// The three phase values of one parameter, blended by the board's progress: at 45 half of P0 and
// half of P1.
TEST(Blend, EvaluationBlendsThePhaseSetsByTheBoardsProgress) {
    auto p = ZeroParams();
    SetNamed(*p, TEBAN_K, 100, 200, 300);
    auto b = Board("+OU59 -OU51");
    const int expected[][2] = {{0, 100}, {45, 150}, {90, 200}, {135, 250}, {200, 300}};
    for (const auto& e : expected) {
        b->m_nProgress = e[0];
        EXPECT_EQ(Eval(*p, *b), e[1]) << e[0];
    }
}

TEST(Evaluate, LevelOneIsMaterialAndExchangeOnly) {
    auto p = DefaultParams();
    auto b = MiddleGame();
    const CEvalTerms t = Terms(*p, *b);
    ASSERT_NE(t.m_nT1, 0);
    ASSERT_NE(t.m_nT2, 0);
    EXPECT_EQ(Eval(*p, *b, 1), t.m_nT1 + t.m_nT2 + t.m_nT3);
    EXPECT_NE(Eval(*p, *b, 1), Eval(*p, *b));

    // Moving a piece that nothing can capture changes no material term.
    auto moved = MiddleGame();
    moved->Move(test::MakeMove(*moved, test::Sq(6, 1), test::Sq(5, 2), false));
    moved->Move(test::MakeMove(*moved, test::Sq(6, 9), test::Sq(5, 8), false));
    EXPECT_EQ(Eval(*p, *moved, 1), Eval(*p, *b, 1));
}

// Each level stops after its group of terms; levels 2 and 3 stop at the same place.
TEST(Evaluate, LevelGatesReturnTheSumSoFar) {
    auto p = DefaultParams();
    // Values for the terms the default parameters leave at zero, so every group counts.
    SetPhase(*p, kKikiSumOwn, 7, 0, 0);
    for (int c = 0; c < 13; ++c) {
        for (int sq = 0; sq < 81; ++sq)
            p->Position().At(kKomaPosKiki, c, sq, 0) = static_cast<int16_t>(sq % 7 - 3);
    }
    p->Position().At(kKkAbs, 3, 4, 0, 4) = 9;
    auto b = MiddleGame();
    const CEvalTerms t = Terms(*p, *b);
    const int64_t g1 = t.m_nT1 + t.m_nT2 + t.m_nT3;
    const int64_t g2 = g1 + t.m_nT4 + t.m_nT5;
    const int64_t g3 = g2 + t.m_nT6 + t.m_nT7 + t.m_nT8 + t.m_nT9a + t.m_nT9b + t.m_nT9c;
    int64_t g4 = g3 + t.m_nT10 + t.m_nT11 + t.m_nT12 + t.m_nT13 + t.m_nT14 + t.m_nT15 + t.m_nT16 + t.m_nT17 +
                 t.m_nT18Score + t.m_nT18Freq + t.m_nT20;
    for (int64_t v : t.m_nT19) g4 += v;
    const int64_t g5 = g4 + t.m_nT21 + t.m_nT22 + t.m_nT23 + t.m_nT24;
    ASSERT_NE(g3, g2);
    ASSERT_NE(g5, g4);
    const int64_t expected[] = {g1, g1, g2, g2, g3, g4, g5, t.m_nScore};
    for (int level = 0; level <= 7; ++level) EXPECT_EQ(Eval(*p, *b, level), expected[level]) << level;
    EXPECT_EQ(Eval(*p, *b, kEvalLevelFull), t.m_nScore);
}

TEST(Evaluate, TotalBeyondTheLimitIsClampedWithItsLine) {
    auto p = ZeroParams();
    SetNamed(*p, TEBAN_K, 31000);
    for (int side = 0; side < 2; ++side) {
        auto b = Board("+OU59 -OU51", side);
        COutputCapture capture;
        EXPECT_EQ(Eval(*p, *b), side == 0 ? 29999 : -29999);
        EXPECT_EQ(capture.Text(), side == 0 ? "[ERR] 評価値がオーバーフローした! 31000\r\n"
                                            : "[ERR] 評価値がオーバーフローした! -31000\r\n");
    }
    SetNamed(*p, TEBAN_K, 29999);
    auto b = Board("+OU59 -OU51");
    COutputCapture capture;
    EXPECT_EQ(Eval(*p, *b), 29999);
    EXPECT_EQ(capture.Text(), "");
}

// A castle score of 1024 times a blended 32767 is 4.3e9: the product must not wrap in 32 bits.
TEST(Evaluate, ProductsOfParametersAndWeightsAreWide) {
    auto p = ZeroParams();
    SetNamed(*p, KAKOI_K, 32767);
    CForm form;
    form.m_nTotalWeight = 10;
    form.m_nWeight[0][kKing][test::Sq(5, 9)] = 40;  // 40 x 256 / 10 = 1024
    auto b = Board("+OU59 -OU51");
    b->m_nProgress = 0;
    COutputCapture capture;
    EXPECT_EQ(Eval(*p, *b, kEvalLevelFull, nullptr, &form), 29999);
    EXPECT_EQ(capture.Text(), "[ERR] 評価値がオーバーフローした! 131068\r\n");
}

// A side asked for a particular strategy counts its castle kWantedCastleFactor times; the other
// side's castle keeps its weight.
TEST(Evaluate, WantedStrategyWeighsItsOwnCastle) {
    auto p = ZeroParams();
    SetNamed(*p, KAKOI_K, 3200);
    CForm form;
    form.m_nTotalWeight = 10;
    form.m_nWeight[0][kKing][test::Sq(5, 9)] = 5;  // 5 x 256 / 10 = 128 for each king on its start square
    form.m_nWeight[1][kKing][test::Sq(5, 1)] = 5;
    auto b = Board("+OU59 -OU51");
    b->m_nProgress = 0;
    auto t4 = [&](const std::string& wanted0, const std::string& wanted1) {
        CEvalContext ctx;
        ctx.m_pParam = p.get();
        ctx.m_nCastleFactor[0] = CastleFactorFor(wanted0);
        ctx.m_nCastleFactor[1] = CastleFactorFor(wanted1);
        CEvalTerms t;
        std::string text;
        EvaluateBreakdown(ctx, *b, &form, &form, text, &t);
        return t.m_nT4;
    };
    EXPECT_EQ(t4("全戦型", "全戦型"), 0);
    // The blend of the opening weights is 128 × KAKOI_K.
    EXPECT_EQ(t4("居飛車穴熊", "全戦型"), 128 * (kWantedCastleFactor - 1) * 3200 * 128 / 32768);
    EXPECT_EQ(t4("全戦型", "振り飛車"), -128 * (kWantedCastleFactor - 1) * 3200 * 128 / 32768);
    EXPECT_EQ(t4("矢倉", "振り飛車"), 0);
}

TEST(Evaluate, SecondCallIsACacheHitAndBreakdownOverwritesIt) {
    auto p = DefaultParams();
    auto cache = std::make_unique<CEvalTPT>();
    ASSERT_TRUE(cache->Init());
    auto b = MiddleGame();
    const int first = Eval(*p, *b, kEvalLevelFull, cache.get());
    EXPECT_EQ(cache->Used(), 1u);

    // Changed parameters without clearing the cache: the stored score comes back.
    SetNamed(*p, TEBAN_K, 1000);
    EXPECT_EQ(Eval(*p, *b, kEvalLevelFull, cache.get()), first);

    CEvalContext ctx;
    ctx.m_pParam = p.get();
    ctx.m_pCache = cache.get();
    std::string text;
    const int fresh = EvaluateBreakdown(ctx, *b, nullptr, nullptr, text);
    EXPECT_NE(fresh, first);
    EXPECT_EQ(Eval(*p, *b, kEvalLevelFull, cache.get()), fresh);
    EXPECT_EQ(cache->Used(), 1u);

    // Early returns of the level gates are not stored.
    b->Move(test::MakeMove(*b, test::Sq(6, 1), test::Sq(5, 2), false));
    const int partial = Eval(*p, *b, 1, cache.get());
    EXPECT_EQ(cache->Used(), 1u);
    EXPECT_NE(Eval(*p, *b, kEvalLevelFull, cache.get()), partial);
}

// The side to move could take the king: the bonus goes to the side to move.
TEST(Evaluate, CapturableKingFavoursTheSideToMove) {
    auto p = ZeroParams();
    auto black = Board("+OU59 -OU51 +HI55", 0);  // 後手's king on the rook's file, 先手 to move
    EXPECT_EQ(Eval(*p, *black), 4000);
    auto white = Board("-OU51 +OU59 -HI55", 1);  // the same with colours exchanged
    EXPECT_EQ(Eval(*p, *white), -4000);
}

struct CheckCase {
    const char* name;
    const char* tokens;
    int side;
    int replies, canCapture, interpose;
};

// Replies to check are counted with the complete generator, and the two checking-piece flags.
TEST(Evaluate, CheckRepliesAndCheckingPieceFlags) {
    const CheckCase cases[] = {
        {"loose checker next to the king", "-OU51 +KI52 +OU59", 1, 1, 1, 0},
        // The bishop attacks the rook but is pinned to its king: not a legal capture.
        {"pinned capturer", "-OU11 +HI15 -KA33 +KA55 +OU99", 1, 2, 0, 0},
        // Only drops between rook and king answer; none of them defended but the one next to the
        // king. A generator of supported interpositions would find one reply.
        {"interposition by drops", "-OU11 +HI19 +KI32 -GI00 +OU99", 1, 7, 0, 1},
        {"slider with nothing to put between", "-OU11 +HI15 +OU99", 1, 2, 0, 0},
        {"double check", "-OU51 +KE43 +HI58 +OU99", 1, 4, 0, 0},
        {"defended checker next to the king", "-OU51 +KY52 +KI53 +OU99", 1, 2, 0, 0},
        {"先手 in check", "+OU99 -HI91 -KI78 +GI00 -OU11", 0, 7, 0, 1},
    };
    auto p = ZeroParams();
    for (int n = OUTE; n <= OUTE_TOBI_KOMA; ++n) SetNamed(*p, static_cast<Named>(n), 1);
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = Board(c.tokens, c.side);
        ASSERT_TRUE(b->InCheck());
        CSSTList600 moves;
        GenerateLegalMoves(*b, moves);
        ASSERT_EQ(moves.Size(), c.replies);
        const CEvalTerms t = Terms(*p, *b);
        const int s = c.side == 0 ? 1 : -1;
        EXPECT_EQ(t.m_nReplies, c.replies);
        const int n = c.replies;
        const int flags[8] = {1, n == 1, n == 2, n == 3, n == 4, n >= 5, c.canCapture, c.interpose};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(t.m_nT19[i], s * flags[i]) << i;
    }
}

TEST(Evaluate, MateIsFoundFromLevelFiveAndInTheBreakdown) {
    auto p = DefaultParams();
    for (int side = 0; side < 2; ++side) {
        auto b = side == 1 ? Board("-OU51 +KI52 +KI53 +OU59", 1) : Board("+OU59 -KI58 -KI57 -OU51", 0);
        const int mated = side == 0 ? -30000 : 30000;
        EXPECT_EQ(Eval(*p, *b, 5), mated);
        EXPECT_EQ(Eval(*p, *b, 37), mated);
        EXPECT_NE(Eval(*p, *b, 4), mated);
        CEvalContext ctx;
        ctx.m_pParam = p.get();
        ctx.m_nLevel = 1;
        std::string text;
        EXPECT_EQ(EvaluateBreakdown(ctx, *b, nullptr, nullptr, text), mated);
    }
}

TEST(Evaluate, FormWithoutCastleGroupIsReportedOnce) {
    auto p = DefaultParams();
    CForm form;
    form.m_strName = "謎の囲い";
    form.m_nGroupID = -1;
    auto b = Board("+OU59 -OU51");
    COutputCapture capture;
    for (int i = 0; i < 3; ++i) Eval(*p, *b, kEvalLevelFull, nullptr, &form);
    EXPECT_EQ(capture.Text(), "謎の囲いが見つからない\r\n");
}

// Small positions, one parameter set, one term read back: each term's feature and sign.
TEST(Evaluate, TermsFromTheirFeatures) {
    struct Case {
        const char* name;
        const char* tokens;
        int side;
        std::function<void(CShogiParamManager&)> set;
        std::function<int64_t(const CEvalTerms&)> get;
        int64_t expected;
    };
    auto named = [](Named n) { return [n](CShogiParamManager& p) { SetNamed(p, n, 1); }; };
    const Case cases[] = {
        {"pawn in front of 先手's king, a piece between", "+OU59 +KI58 +FU57 -OU51", 0,
         named(OU_DIFFENCE_EXIST_FU), [](const CEvalTerms& t) { return t.m_nT12; }, 1},
        {"と in front of 後手's king", "-OU51 -TO53 +OU59", 0, named(OU_DIFFENCE_EXIST_FU),
         [](const CEvalTerms& t) { return t.m_nT12; }, -1},
        {"three or more hand pawns count as three", "+OU59 -OU51 +FU00 +FU00 +FU00 +FU00 -FU00", 0,
         [](CShogiParamManager& p) { SetPhase(p, kMochigomaFuCount, 9, 3, 1); },
         [](const CEvalTerms& t) { return t.m_nT14; }, 9},
        {"hand variety with pawns", "+OU59 -OU51 +HI00 +KI00 +FU00", 0,
         [](CShogiParamManager& p) {
             SetPhase(p, kMochigomaTypeCount, 100, 1, 2);
             SetPhase(p, kMochigomaTypeCount, 20, 2, 3);
         },
         [](const CEvalTerms& t) { return t.m_nT15; }, 120},
        {"KK with both kings at home", "+OU59 -OU51", 0,
         [](CShogiParamManager& p) { p.Position().At(kKkAbs, 3, 4, 0, 4) = 13; },
         [](const CEvalTerms& t) { return t.m_nT21; }, 13},
        {"placement of an unattacked silver", "+OU59 -OU51 +GI55", 0,
         [](CShogiParamManager& p) { p.Position().At(kKomaPosKiki, 3, 40, 0) = 10; },
         [](const CEvalTerms& t) { return t.m_nT23; }, 10},
        {"enemy pawn in front of a silver, x 0.8", "+OU59 -OU51 +GI55 -FU54", 0,
         [](CShogiParamManager& p) { p.Position().At(kAdjEnemy, 0, 3, 6, 1) = 10; },
         [](const CEvalTerms& t) { return t.m_nT24; }, 8},
        // Each pair in both pieces' views: from the silver the gold is behind, from the gold the
        // silver is in front; for 後手 front and behind turn round.
        {"own gold behind a silver", "+OU59 -OU51 +GI55 +KI56", 0,
         [](CShogiParamManager& p) {
             p.Position().At(kAdjOwn, 3, 2, 3) = 10;
             p.Position().At(kAdjOwn, 2, 3, 1) = 100;
         },
         [](const CEvalTerms& t) { return t.m_nT24; }, 88},
        {"後手's gold behind its silver", "+OU59 -OU51 -GI55 -KI54", 0,
         [](CShogiParamManager& p) {
             p.Position().At(kAdjOwn, 3, 2, 3) = 10;
             p.Position().At(kAdjOwn, 2, 3, 1) = 100;
         },
         [](const CEvalTerms& t) { return t.m_nT24; }, -88},
        {"enemy pawn diagonally in front, each in the other's front", "+OU59 -OU51 +GI55 -FU44", 0,
         [](CShogiParamManager& p) {
             p.Position().At(kAdjEnemy, 0, 3, 6, 0) = 10;
             p.Position().At(kAdjEnemy, 1, 6, 3, 0) = 100;
         },
         [](const CEvalTerms& t) { return t.m_nT24; }, -72},
        {"silver attacked only by the enemy, x 0.8", "+OU59 -OU51 +GI55 -FU54", 0,
         [](CShogiParamManager& p) { p.Position().At(kKikiState, 3, 4) = 10; },
         [](const CEvalTerms& t) { return t.m_nT25; }, 8},
        {"pawn-drop files", "+OU59 -OU51 +FU00", 0,
         [](CShogiParamManager& p) {
             for (int d = 0; d < 9; ++d) p.Position().At(kFuDropOwnKing, d) = 1;
             p.Position().At(kFuDropEnemyKing, 0) = 10;
         },
         [](const CEvalTerms& t) { return t.m_nT26; }, 19},
        {"knight-drop check threat against the side to move", "+OU59 -OU51 -KE00", 0, named(KEIMA_OUTE),
         [](const CEvalTerms& t) { return t.m_nT28; }, 1},
        {"knight squares held by the side to move", "+OU59 +KI58 -OU51 -KE00", 0, named(KEIMA_OUTE),
         [](const CEvalTerms& t) { return t.m_nT28; }, 0},
        {"gold drop at the king's head", "+OU59 -OU51 -KI00 -GI47", 0, named(GYOKUTOU_KIN_OUTE),
         [](const CEvalTerms& t) { return t.m_nT29; }, 1},
        {"lance in hand against no pawn in hand", "+OU59 -OU51 -KY00", 0, named(FU_KIRE_KYOSHA),
         [](const CEvalTerms& t) { return t.m_nT30; }, 1},
        {"bishop in the corner, horse on the edge", "+OU59 -OU51 +KA99 -UM82", 0, named(KAKU_POS),
         [](const CEvalTerms& t) { return t.m_nT32; }, -6},
        {"pawn on a file without enemy pawns", "+OU59 -OU51 +FU53", 0,
         [](CShogiParamManager& p) { SetPhase(p, kFuRankOneSide, 7, 2); },
         [](const CEvalTerms& t) { return t.m_nT36; }, 7},
        {"rook next to its own king", "+OU59 -OU51 +HI58", 0, named(OU_HISHA_KYORI_K),
         [](const CEvalTerms& t) { return t.m_nT42; }, -7},
        {"golds and silvers round the king", "+OU59 -OU51 +KI49 +GI68 +KI39 +GI79", 0,
         [](CShogiParamManager& p) {
             SetPhase(p, kKinGinSum, 5, 4);
             SetPhase(p, kKinGinSum, 1, 0);
         },
         [](const CEvalTerms& t) { return t.m_nT46; }, 4},
        {"pawn shortage", "+OU59 -OU51 -FU53 -FU00", 0, named(FU_KIRE),
         [](const CEvalTerms& t) { return t.m_nT48; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = ZeroParams();
        c.set(*p);
        auto b = Board(c.tokens, c.side);
        b->m_nProgress = 0;
        b->m_eStage = Stage::kJoban;
        EXPECT_EQ(c.get(Terms(*p, *b)), c.expected);
    }
}

TEST(Evaluate, KingSquarePerCastleGroup) {
    auto p = ZeroParams();
    SetPhase(*p, kKakoiOuPos, 11, 1, 76);  // own-view row 8, column 4: 5九 for 先手, 5一 for 後手
    CForm form;
    form.m_nGroupID = 1;
    auto b = Board("+OU59 -OU51");
    b->m_nProgress = 0;
    EXPECT_EQ(Terms(*p, *b, &form, nullptr).m_nT17, 11);
    EXPECT_EQ(Terms(*p, *b, nullptr, &form).m_nT17, -11);
    EXPECT_EQ(Terms(*p, *b, &form, &form).m_nT17, 0);
    b->m_nProgress = 120;
    EXPECT_EQ(Terms(*p, *b, &form, nullptr).m_nT17, 0);
}

// Pairs in a king's box, from the king's own view: the larger class first, and the pair turned so
// that the second piece is on the king's file or to its file-1 side (file offsets are measured in
// the king's view, where file 1 lies at larger columns for 先手).
TEST(Kpp24, PairsAreOrderedAndTurnedTheSameForBothKings) {
    auto p = ZeroParams();
    // Gold one rank in front and one file to the file-1 side, silver one behind on the other side.
    p->Position().At(kKpp24, 2, 1, 1, 0, 3, 3, 1) = 7;
    // The same gold with an enemy silver.
    p->Position().At(kKpp24, 2, 1, 1, 1, 3, 3, 1) = 50;
    // Two golds: the later one in the list is the first of the pair.
    p->Position().At(kKpp24, 2, 1, 1, 0, 2, 3, 1) = 300;
    struct Case {
        const char* name;
        const char* tokens;
        int side;
        int box[2][2];  // the box list: files and ranks of its two pieces, in list order
        int64_t expected;
    };
    const Case cases[] = {
        {"先手's box", "+OU58 +KI47 +GI69 -OU51", 0, {{4, 7}, {6, 9}}, 7},
        {"the same turned round the king's file", "+OU58 +KI67 +GI49 -OU51", 0, {{6, 7}, {4, 9}}, 7},
        {"後手's box, negated", "-OU52 -KI63 -GI41 +OU59", 1, {{6, 3}, {4, 1}}, -7},
        {"an enemy silver", "+OU58 +KI47 -GI69 -OU51", 0, {{4, 7}, {6, 9}}, 50},
        {"two golds, the later first", "+OU58 +KI69 +KI47 -OU51", 0, {{4, 7}, {6, 9}}, 300},
        {"two golds the other way round", "+OU58 +KI69 +KI47 -OU51", 0, {{6, 9}, {4, 7}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = Board(c.tokens);
        CKingBox box;
        for (const auto& xy : c.box) box.m_nPieces[box.m_nPieceNum++] = b->m_Board[test::Sq(xy[0], xy[1])];
        EXPECT_EQ(Kpp24(p->Position(), *b, c.side, box), c.expected);
    }
}

TEST(Evaluate, BreakdownHasEveryLineInOrder) {
    auto p = DefaultParams();
    auto b = MiddleGame();
    CEvalContext ctx;
    ctx.m_pParam = p.get();
    std::string text;
    const int score = EvaluateBreakdown(ctx, *b, nullptr, nullptr, text);
    const char* const lines[] = {
        "\r\n＋＋＋　盤面評価情報　＋＋＋\r\n",
        "KP[",
        "=========================\r\nフェーズ：",
        ") w0:",
        "\r\n駒得(盤駒):",
        "  駒得(持ち駒):",
        "\r\n互いの持ち駒の歩の数の組み合わせ:",
        "\r\n持ち駒の種類の数:",
        "\r\n盤面駒交換値:",
        "\r\n次に成れそう:",
        "\r\nKP(相対/絶対):",
        "\r\nKK絶対:",
        "\r\nKPP24:",
        "\r\n盤上の駒位置:",
        "\r\n隣接する２駒関係:",
        "\r\n駒の種類ごとの利き状態:",
        "\r\n歩を打てる筋の玉とのX軸の相対位置:",
        "\r\n囲いの基本防御点:",
        "  先手:[--] (--)  後手:[--] (--)\r\n",
        "序盤局面表:",
        "\r\n玉の守り:",
        "\r\n玉の守り 玉周り24近傍:",
        "\r\n玉の守り 自分と相手の利き数の総和の組み合わせ:",
        "\r\n玉の守り 挟み込み1 王の両側に相手の利きがある:",
        "\r\n玉の守り 挟み込み2 王の両側に相手の利きが勝っている:",
        "\r\n玉の守り 玉頭の歩の有無:",
        "\r\n相手玉の囲いに対応した攻め:",
        "\r\n手番:",
        "\r\n王手:",
        "\r\n王手をかけられている時に指し手の数:-1\r\n",
        "香車持ち駒評価:",
        "\r\n飛車の自由度:",
        "\r\n角の自由度:",
        "\r\n香車の自由度:",
        "\r\n歩の位取り:",
        "\r\n銀の働き:",
        "\r\n香車でピン:",
        "\r\n玉が角筋にいる:",
        "\r\n玉が飛車筋にいる:",
        "\r\n玉が香筋にいる:",
        "\r\n王飛接近:",
        "\r\n玉の外側の金銀:",
        "\r\n入玉の評価:",
        "\r\n相手玉の筋に歩打:",
        "\r\n守りの金銀の総和:",
        "\r\n桂馬評価:",
        "\r\n歩切れ:",
    };
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << text;
        at = found + std::string(line).size();
    }
    const std::string last = "\r\n■■■ 盤面評価値 : " + std::to_string(score) + " ■■■\r\n";
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

TEST(Evaluate, BreakdownNamesTheCaptureTarget) {
    auto p = DefaultParams();
    auto b = Board("+OU59 -OU51 +HI28 -KI24");
    CEvalContext ctx;
    ctx.m_pParam = p.get();
    std::string text;
    EvaluateBreakdown(ctx, *b, nullptr, nullptr, text);
    EXPECT_NE(text.find("盤面駒交換値:" + std::to_string(Terms(*p, *b).m_nT3) + "  対象の駒:v金(2,4)\r\n"),
              std::string::npos)
        << text;
}

TEST(MateThreat, HandAgainstHand) {
    auto p = ZeroParams();
    auto b = Board("+OU59 -OU51 +HI00 +KI00 -FU00 -FU00");
    EXPECT_DOUBLE_EQ(MateThreat(*p, *b, 0), 12 - 0.3 * 2);
    EXPECT_DOUBLE_EQ(MateThreat(*p, *b, 1), 2 - 0.3 * 12);
}

// The defender's king values count from its own side: a safer 後手 king lowers 先手's threat.
TEST(MateThreat, SaferDefenderKingLowersTheThreat) {
    auto p = ZeroParams();
    for (int n = 0; n < 6; ++n) p->Position().At(kOuWall, n) = static_cast<int16_t>(10 * n);
    auto corner = Board("+OU59 -OU11 +HI00");
    auto centre = Board("+OU59 -OU55 +HI00");
    EXPECT_DOUBLE_EQ(MateThreat(*p, *centre, 0), 5);
    EXPECT_DOUBLE_EQ(MateThreat(*p, *corner, 0), 5 - 0.1 * 20);
}

}  // namespace
}  // namespace marovan
