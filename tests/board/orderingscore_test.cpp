/*
 * Tests SetOrderingScore through the text breakdown it writes when the input carries a text
 * pointer. Hand-built positions check single terms against worked formulas. Random positions check
 * that the terms add up to the score and that a position and its flipped copy score alike.
 * Generator runs check that CSSTGen hands out every legal move once, best first within most
 * phases, with the same score and deduct point recomputed here, and that a cut node leaves out
 * only moves scoring under its threshold. MainTerms, FindTerm and Term parse the breakdown and are
 * used by every test.
 */
#include "board/orderingscore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "board/form.h"
#include "board/handicap.h"
#include "board/history.h"
#include "board/legalmoves.h"
#include "board/movegen.h"
#include "board/movegen_util.h"
#include "board/nodeanalysis.h"
#include "board/progress.h"
#include "platform/infowindow.h"
#include "support/board_fixture.h"
#include "support/flipped_position.h"
#include "support/random_position.h"

namespace marovan {
namespace {

using test::Sq;

// The names of the breakdown, in the order they are written.
const char* const kTermNames[] = {"駒交換", "成",       "戦型", "利",       "利2",        "王手",   "王手受",
                                  "王移",   "玉周",     "逃",   "打歩",     "打",         "頭",     "直前取",
                                  "直前逃", "直前歩打", "歩",   "駒種類",   "最上段金打", "金底歩", "銀斜",
                                  "角打王", "飛打王",   "歩吊", "歩相手陣", "端攻め",     "香打",   "香移",
                                  "飛角移", "桂移",     "移動", "狙",       "狙移",       "履歴",   "パス",
                                  "金取",   "飛利止",   "守",   "玉逃道",   "玉周利取",   "取",     "囲手筋"};

// The breakdown without the parenthesised parts of the new attacks, which repeat some names.
std::string MainTerms(const std::string& text) {
    std::string out;
    // Nesting depth: '(' is counted before the test and ')' after it, so both brackets are dropped
    // with what they enclose; "a:1 b:2(c:3) d:4" becomes "a:1 b:2 d:4".
    int depth = 0;
    for (char c : text) {
        if (c == '(') ++depth;
        if (depth == 0) out += c;
        if (c == ')') --depth;
    }
    return out;
}

// Position of "name:" as a whole word at or after `from`, or npos.
size_t FindTerm(const std::string& text, const std::string& name, size_t from = 0) {
    const std::string key = name + ":";
    // A hit counts only at the start or after a space, so "逃:" is not found inside "直前逃:", nor
    // "打:" inside "直前歩打:", since a different byte precedes them.
    for (size_t at = text.find(key, from); at != std::string::npos; at = text.find(key, at + 1)) {
        if (at == 0 || text[at - 1] == ' ') return at;
    }
    return std::string::npos;
}

// Value of the first whole-word term outside brackets. strtol skips the padding after the colon,
// as in "打:  0". A missing name fails the test and yields 0.
int Term(const std::string& text, const std::string& name) {
    const std::string main = MainTerms(text);
    const size_t at = FindTerm(main, name);
    EXPECT_NE(at, std::string::npos) << name << " missing in " << text;
    if (at == std::string::npos) return 0;
    return static_cast<int>(std::strtol(main.c_str() + at + name.size() + 1, nullptr, 10));
}

// The score a move received and the breakdown text written alongside it.
struct Scored {
    int score;
    std::string text;
};

// The move and input are taken by value, so the caller's copies are untouched. The score is seeded
// with 12345 so a test expecting 0 passes only if SetOrderingScore wrote the score.
Scored Score(CBoard& b, CSST m, COrderingInput in = {}) {
    std::string text;
    in.m_pText = &text;
    m.m_nScore = 12345;
    SetOrderingScore(m, b, in);
    return {m.m_nScore, text};
}

CSST BoardMove(const CBoard& b, int from, int to, bool promote = false) {
    return MakeBoardMove(b, from, to, promote);
}

CSST DropMove(const CBoard& b, int kind, int to) { return MakeDropMove(b, kind, to); }

// Board from tokens with the given side to move. Progress is set after setup, so it overrides
// whatever setup left. A setup result other than 1 fails the test but still returns the board.
std::unique_ptr<CBoard> Position(const std::string& tokens, int side = 0, int progress = 0) {
    auto b = std::make_unique<CBoard>();
    EXPECT_EQ(test::SetupFromTokens(*b, tokens, side), 1) << tokens;
    b->m_nProgress = progress;
    return b;
}

// ---------------------------------------------------------------------------------------------

TEST(OrderingScore, PassAndGameEndRecordsScoreZeroWithoutBreakdown) {
    auto b = Position("+OU59 -OU51 +FU00");
    // Pass, resign and invalid moves must all score 0 and leave the text empty.
    for (const CSST& special : {CSST::Pass(0), CSST::Special(0, kStatusResign), CSST::Invalid()}) {
        const Scored s = Score(*b, special);
        EXPECT_EQ(s.score, 0);
        EXPECT_EQ(s.text, "");
    }
}

TEST(OrderingScore, CheckStartsAt150WhenTheExchangeIsNotLosing) {
    auto b = Position("+OU59 -OU41 +HI00 +KI00 +GI00");
    // A rook dropped far from the king: nothing to lose, with a gold and a silver left to follow.
    Scored s = Score(*b, DropMove(*b, kRook, Sq(4, 5)));
    EXPECT_EQ(Term(s.text, "駒交換"), 0);
    // A check that loses nothing starts at 150; the +7 and +4 also appear in the sacrifice case
    // below.
    EXPECT_EQ(Term(s.text, "王手"), 150 + 7 + 4);

    // Next to the king it is taken: a sacrifice, worth more the more it gives, more so near the root.
    for (int ply : {0, 4}) {
        COrderingInput in;
        in.m_nPly = ply;
        s = Score(*b, DropMove(*b, kRook, Sq(4, 2)), in);
        const int x = Term(s.text, "駒交換");
        ASSERT_LT(x, 0);
        // Example with x = -50: ply 0 gives 30 + 30 + 10 = 70, ply 4 gives 30 + 30 = 60. The cast
        // truncates toward zero.
        const double base = 30 - 0.6 * x + (ply < 4 ? -0.2 * x : 0);
        EXPECT_EQ(Term(s.text, "王手"), static_cast<int>(base) + 7 + 4) << "ply " << ply;
    }

    // A silver stepping off the rook's file into a gold's reach: a discovered check that loses it.
    auto d = Position("+OU59 -OU51 +HI57 +GI54 -KI33");
    s = Score(*d, BoardMove(*d, Sq(5, 4), Sq(4, 3)));
    const int x = Term(s.text, "駒交換");
    ASSERT_LT(x, 0);
    // A discovered check uses its own formula with no additions: x = -60 gives 40 + 42 = 82.
    EXPECT_EQ(Term(s.text, "王手"), static_cast<int>(40 - 0.7 * x));
    // Moving along the file keeps the rook blocked, so no check is scored.
    EXPECT_EQ(Term(Score(*d, BoardMove(*d, Sq(5, 4), Sq(5, 3))).text, "王手"), 0) << "stays on the line";
}

TEST(OrderingScore, DropValueFollowsHandAndProgress) {
    struct Case {
        const char* tokens;
        int kind;
        int progress;
        int ply;
        int expect;
    } cases[] = {
        {"+OU59 -OU51 +FU00", kPawn, 0, 0, (0 + 4 - 8) * 9},
        {"+OU59 -OU51 +FU00 +FU00", kPawn, 0, 0, (8 + 4 - 14) * 9},
        {"+OU59 -OU51 +FU00", kPawn, 60, 0, (0 + 4 - 8) * 8},
        {"+OU59 -OU51 +FU00", kPawn, 180, 0, (0 + 4 - 8) * 6},
        {"+OU59 -OU51 +FU00", kPawn, 250, 0, (0 + 4 - 8) * 6},
        {"+OU59 -OU51 +HI00", kRook, 0, 0, (0 + 46 - 56) * 9},
        {"+OU59 -OU51 +HI00", kRook, 0, 1, static_cast<int>((0 + 46 - 56) * 9 * 0.6)},
        {"+OU59 -OU51 +KI00", kGold, 0, 1, (0 + 28 - 34) * 9},
        // Four golds: the fourth adds more to the hand than it is worth on the board.
        {"+OU59 -OU51 +KI00 +KI00 +KI00 +KI00", kGold, 0, 0, 0},
    };
    // Every drop lands on Sq(5, 5). The multiplier is 9 at progress 0, 8 at 60 and 6 at both 180
    // and 250, so it stops falling by 180. Only the rook at ply 1 is scaled by 0.6: -90 * 0.6 =
    // -54.
    for (const Case& c : cases) {
        auto b = Position(c.tokens, 0, c.progress);
        COrderingInput in;
        in.m_nPly = c.ply;
        const Scored s = Score(*b, DropMove(*b, c.kind, Sq(5, 5)), in);
        EXPECT_EQ(Term(s.text, "打"), c.expect) << c.tokens << " progress " << c.progress << " ply " << c.ply;
    }
}

TEST(OrderingScore, QuietRookMovesPayForLeavingAndForRetreating) {
    struct Case {
        int to;
        const char* extra;
        int progress;
        int hikaku;
        int idou;
    } cases[] = {
        {Sq(5, 7), "", 0, -10, -8},     // backward, unattacked: both penalties
        {Sq(5, 7), "", 90, -10, -4},    // the retreat costs less later in the game
        {Sq(5, 3), "", 0, -10, 0},      // forward: no retreat
        {Sq(5, 7), "-KA33", 0, 0, -8},  // attacked where it stood: it has a reason to move
    };
    for (const Case& c : cases) {
        // King, enemy king and rook on Sq(5, 5) are common to every case; extra adds one piece.
        auto b = Position(std::string("+OU59 -OU41 +HI55 ") + c.extra, 0, c.progress);
        const Scored s = Score(*b, BoardMove(*b, Sq(5, 5), c.to));
        EXPECT_EQ(Term(s.text, "飛角移"), c.hikaku) << s.text;
        EXPECT_EQ(Term(s.text, "移動"), c.idou) << s.text;
    }
    // Taking something is not quiet.
    auto b = Position("+OU59 -OU41 +HI55 -FU57");
    // Capturing the pawn on Sq(5, 7) removes the leaving penalty.
    EXPECT_EQ(Term(Score(*b, BoardMove(*b, Sq(5, 5), Sq(5, 7))).text, "飛角移"), 0);
}

TEST(OrderingScore, KingNeighbourTermGrowsWithProgress) {
    // A pawn stepping beside the enemy king, held by a gold: 16 at the end of the game, nothing at its start.
    for (int progress : {0, 90, 180}) {
        auto b = Position("+OU59 -OU55 +FU67 +KI77", 0, progress);
        // The pawn steps from Sq(6, 7) to Sq(6, 6), beside the king on Sq(5, 5). In integer
        // arithmetic 16 * progress / 180 gives 0, 8 and 16.
        const Scored s = Score(*b, BoardMove(*b, Sq(6, 7), Sq(6, 6)));
        EXPECT_EQ(Term(s.text, "駒交換"), 0);
        EXPECT_EQ(Term(s.text, "玉周"), 16 * progress / 180) << progress;
    }
    // Unsupported, the king takes it: half of that.
    auto lone = Position("+OU59 -OU55 +FU67", 0, 180);
    Scored s = Score(*lone, BoardMove(*lone, Sq(6, 7), Sq(6, 6)));
    ASSERT_LT(Term(s.text, "駒交換"), 0);
    // At progress 180 the unsupported pawn that loses the exchange gets 8, half of 16.
    EXPECT_EQ(Term(s.text, "玉周"), 8);
    // A silver beside the king on its rank, with a gold in hand to follow.
    auto silver = Position("+OU59 -OU55 +GI76 +KI66 +KI00", 0, 180);
    s = Score(*silver, BoardMove(*silver, Sq(7, 6), Sq(6, 5)));
    ASSERT_EQ(Term(s.text, "王手"), 0);
    // The silver gets 16 plus two extra amounts. It must not give check, or 王手 would score it
    // instead.
    EXPECT_EQ(Term(s.text, "玉周"), 16 + 20 + 6);
}

TEST(OrderingScore, LastMoveCaptureEscapeAndPawnAnswer) {
    // The opponent (side 1) moves first. Its silver goes from Sq(4, 3) to Sq(5, 4), which attacks
    // the gold on Sq(6, 5).
    auto b = Position("+OU59 -OU51 +KI65 -GI43 +FU00", 1);
    const CSST last = BoardMove(*b, Sq(4, 3), Sq(5, 4));
    b->Move(last);
    // Progress is reset after the move so the terms below are measured at progress 0.
    b->m_nProgress = 0;
    COrderingInput in;
    in.m_pLastSST = &last;
    // Capturing the silver that just moved scores 16 under 直前取 and nothing under 直前逃.
    Scored s = Score(*b, BoardMove(*b, Sq(6, 5), Sq(5, 4)), in);
    EXPECT_EQ(Term(s.text, "直前取"), 16);
    EXPECT_EQ(Term(s.text, "直前逃"), 0);
    s = Score(*b, BoardMove(*b, Sq(6, 5), Sq(6, 4)), in);
    EXPECT_EQ(Term(s.text, "直前取"), 0);
    EXPECT_EQ(Term(s.text, "直前逃"), 8) << "the silver attacks the gold";
    // Sq(5, 5) is directly in front of the silver on Sq(5, 4).
    s = Score(*b, DropMove(*b, kPawn, Sq(5, 5)), in);
    EXPECT_EQ(Term(s.text, "直前歩打"), 4) << "a pawn on the silver's head";
    // Without the last move nothing of it counts.
    s = Score(*b, BoardMove(*b, Sq(6, 5), Sq(5, 4)));
    EXPECT_EQ(Term(s.text, "直前取"), 0);
}

TEST(OrderingScore, CheckAnswerFollowsTheExchange) {
    // The rook on Sq(5, 2) checks the king on Sq(5, 9) down the open file.
    auto b = Position("+OU59 +KI69 -OU51 -HI52");
    ASSERT_TRUE(b->InCheck());
    // Stepping aside with an even exchange scores 30.
    Scored s = Score(*b, BoardMove(*b, Sq(5, 9), Sq(4, 9)));
    ASSERT_EQ(Term(s.text, "駒交換"), 0);
    EXPECT_EQ(Term(s.text, "王手受"), 30);
    // The interposing gold's value depends on the exchange sign: 10 if losing, 20 if even, 60 if
    // winning.
    s = Score(*b, BoardMove(*b, Sq(6, 9), Sq(5, 8)));
    const int x = Term(s.text, "駒交換");
    EXPECT_EQ(Term(s.text, "王手受"), x < 0 ? 10 : x == 0 ? 20 : 60);
    // Not in check: nothing.
    auto quiet = Position("+OU59 +KI69 -OU51 -HI42");
    EXPECT_EQ(Term(Score(*quiet, BoardMove(*quiet, Sq(5, 9), Sq(4, 9))).text, "王手受"), 0);
}

TEST(OrderingScore, BreakdownOfAPawnPushInTheStartPosition) {
    CBoard b;
    // Handicap 0 sets up the full start position.
    ASSERT_TRUE(SetHandicap(b, 0));
    b.m_nProgress = 0;
    const Scored s = Score(b, BoardMove(b, Sq(7, 7), Sq(7, 6)));
    // It opens the bishop's diagonal (歩 18) and is a pawn (駒種類 1).
    EXPECT_EQ(s.score, 19);
    // The whole text is compared, so any change to term order, spacing, padding or the bracketed
    // part fails here.
    EXPECT_EQ(s.text,
              "駒交換:   0 成: 0 戦型: 0 利:0 利2:0(自駒: 0 敵駒: 0 成: 0 敵飛利: 0 敵玉周利: 0 良利: 0 利T: "
              "0 飛利: 0)"
              " 王手: 0 王手受:0 王移: 0 玉周: 0 逃: 0 打歩:0 打:  0 頭: 0 直前取:0 直前逃:0 直前歩打:0, "
              "歩:18 駒種類:1"
              " 最上段金打:0 金底歩:0 銀斜:0 角打王:0 飛打王:0 歩吊:0 歩相手陣:0 端攻め:0"
              " 香打:0 香移:0 飛角移: 0 桂移:0 移動:0 狙:  0 狙移: 0"
              " 履歴:0 パス:0 金取:0 飛利止:0 守:0 玉逃道:0 玉周利取:0 取:0 囲手筋:0");
    // The rook's pawn with the rook behind it on the file.
    EXPECT_EQ(Term(Score(b, BoardMove(b, Sq(2, 7), Sq(2, 6))).text, "歩"), 28);
}

// ---------------------------------------------------------------------------------------------
// Over random positions: every input filled in, the breakdown must add up and both sides agree.

CForm RandomForm(std::mt19937& rng) {
    // Each weight is in [-10, 49] and the total weight in [5, 64]. Side 1 gets the same weight at
    // index 220 - sq, which BothSidesScoreTheSameMoveAlike relies on.
    CForm f;
    for (int kind = 0; kind < kKindNum; ++kind) {
        for (int y = 1; y <= 9; ++y) {
            for (int x = 1; x <= 9; ++x) {
                const int sq = SquareIndex(x, y);
                const int w = static_cast<int>(rng() % 60) - 10;
                f.m_nWeight[0][kind][sq] = static_cast<int16_t>(w);
                f.m_nWeight[1][kind][220 - sq] = static_cast<int16_t>(w);
            }
        }
    }
    f.m_nTotalWeight = 5 + static_cast<int>(rng() % 60);
    return f;
}

// An analysis with everything set, drawn from the position so that the terms find what they test.
void RandomAnalysis(CNodeAnalysis& a, const CBoard& b, std::mt19937& rng) {
    // The analysis is reset, then marked computed so SetOrderingScore reads the values set below.
    a.Reset();
    a.m_bComputed = 1;
    const int me = b.m_nSide, opp = me ^ 1;
    // Pieces on the board split by owner. Hand pieces are skipped, so the threat target is always
    // on the board.
    std::vector<int> mine, theirs;
    for (int id = 0; id < b.m_nKomaNum; ++id) {
        if (!b.m_Koma[id].OnBoard()) continue;
        (b.m_Koma[id].m_nOwner == me ? mine : theirs).push_back(id);
    }
    // Three rounds in four get a threat on a random own piece, with value in [-119, 0]. Its
    // attackers are the opponent's pieces listed on that square.
    if (!mine.empty() && rng() % 4 != 0) {
        a.m_nThreatTarget = mine[rng() % mine.size()];
        a.m_nThreatValue = -static_cast<int>(rng() % 120);
        const int sq = b.m_Koma[a.m_nThreatTarget].m_nPos;
        // The attack count can exceed the stored list, so the loop reads at most kKikiListSize
        // entries.
        for (int i = 0; i < std::min<int>(b.m_pKiki[opp][sq], CBoard::kKikiListSize); ++i) {
            a.m_nThreatAttacker[a.m_nThreatAttackerNum++] = b.m_pKikiKomaList[opp][sq][i];
        }
    }
    // Each side's king safety is in [-160, 99].
    a.m_nKingSafety[0] = static_cast<int>(rng() % 260) - 160;
    a.m_nKingSafety[1] = static_cast<int>(rng() % 260) - 160;
    const int king = KingSquare(b, me);
    if (king >= 0) {
        // For every on-board square next to our king, each opponent attacker is recorded up to
        // kMaxPieces. Attackers whose count there is 2 or more are also recorded as escape
        // attackers, with that count.
        for (int d = 0; d < 8; ++d) {
            const int t = king + kDirOffset[d];
            if (!IsBoardSquare(t)) continue;
            for (int i = 0; i < std::min<int>(b.m_pKiki[opp][t], CBoard::kKikiListSize); ++i) {
                const int id = b.m_pKikiKomaList[opp][t][i];
                if (a.m_nNeighbourAttackerNum < kMaxPieces)
                    a.m_nNeighbourAttacker[a.m_nNeighbourAttackerNum++] = id;
                if (b.m_pKomaKiki[id][t] >= 2 && a.m_nEscapeAttackerNum < kMaxPieces) {
                    a.m_nEscapeAttacker[a.m_nEscapeAttackerNum] = static_cast<uint8_t>(id);
                    a.m_nEscapeEntry[a.m_nEscapeAttackerNum++] = b.m_pKomaKiki[id][t];
                }
            }
        }
    }
    // Group id in [-1, 2], castle score in [0, 59], and each threat flag true about one time in
    // three.
    a.m_nGroupID = static_cast<int>(rng() % 4) - 1;
    a.m_dCastleScore = static_cast<double>(rng() % 60);
    a.m_bThreat = rng() % 3 == 0;
    a.m_bInheritedThreat = rng() % 3 == 0;
}

TEST(OrderingScore, BreakdownAddsUpToTheScoreWithEveryInput) {
    std::mt19937 rng(77);
    auto history = std::make_unique<CHistoryTable>();
    int moves = 0, nonZeroTerms[std::size(kTermNames)] = {};
    for (int round = 0; round < 150; ++round) {
        CBoard b;
        test::RandomPositionShape shape;
        // Even rounds use the near-king shape; odd rounds leave it at -1.
        shape.nearKingRows = round % 2 == 0 ? 2 : -1;
        test::RandomPosition(b, rng, shape);
        b.m_nProgress = static_cast<int>(rng() % 220);
        CSSTList600 list;
        GenerateSearchMoves(b, list);
        if (list.Size() == 0) continue;
        // Twenty random moves from the list go into the history under key round % 4, the same key
        // passed as the count below.
        for (int i = 0; i < 20; ++i) history->Update(round % 4, list[static_cast<int>(rng() % list.Size())]);
        const CForm form = RandomForm(rng);
        auto analysis = std::make_unique<CNodeAnalysis>();
        RandomAnalysis(*analysis, b, rng);
        // An opponent's move of the right shape: one of its pieces lands on a square of ours.
        CSST threat;
        // Looks for a move by the first opponent board piece onto the origin of one of our board
        // moves, with a 1-in-8 chance per move. If nothing is drawn for that piece, the next piece
        // is tried, and the threat may stay invalid.
        for (int id = 0; id < b.m_nKomaNum && !threat.IsValid(); ++id) {
            const CKoma& k = b.m_Koma[id];
            if (k.m_nOwner == b.m_nSide || !k.OnBoard()) continue;
            for (const CSST& m : list) {
                if (m.m_nSrcPos != kInHand && rng() % 8 == 0) {
                    threat = BoardMove(b, k.m_nPos, m.m_nSrcPos);
                    threat.m_nSrcOwner = k.m_nOwner;
                    break;
                }
            }
        }
        COrderingInput in;
        in.m_pLastSST = &threat;  // as good a last move as any
        // Every third round has no threat move, so that path is covered too.
        in.m_pThreatSST = round % 3 == 0 ? nullptr : &threat;
        in.m_pForm = &form;
        in.m_pAnalysis = analysis.get();
        in.m_pHistory = history.get();
        in.m_nHistoryCount = static_cast<int>(history->UpdateCount(round % 4));
        in.m_nPly = round % 4;
        for (const CSST& m : list) {
            const Scored s = Score(b, m, in);
            const std::string main = MainTerms(s.text);
            int sum = 0;
            size_t at = 0;
            // at moves forward after each match, so the names must appear in kTermNames order. Any
            // term missing or out of order fails, as does a sum that differs from the score.
            for (size_t t = 0; t < std::size(kTermNames); ++t) {
                at = FindTerm(main, kTermNames[t], at);
                ASSERT_NE(at, std::string::npos) << kTermNames[t] << " in order: " << s.text;
                const int v = static_cast<int>(
                    std::strtol(main.c_str() + at + std::string(kTermNames[t]).size() + 1, nullptr, 10));
                sum += v;
                if (v != 0) ++nonZeroTerms[t];
            }
            ASSERT_EQ(sum, s.score) << s.text;
            ++moves;
        }
    }
    EXPECT_GT(moves, 10000);
    // Every term but the two always logged as 0 and the new attacks has been exercised.
    for (size_t t = 0; t < std::size(kTermNames); ++t) {
        const std::string name = kTermNames[t];
        // These three are skipped; the other terms must be nonzero in at least one move over all
        // rounds.
        if (name == "利" || name == "取" || name == "利2") continue;
        EXPECT_GT(nonZeroTerms[t], 0) << name;
    }
}

// The position seen from the other side: every square turned half round, every owner swapped.
using test::Flipped;
using test::FlippedKey;
using test::KeyOf;
using test::MoveKey;

TEST(OrderingScore, BothSidesScoreTheSameMoveAlike) {
    std::mt19937 rng(5);
    int compared = 0;
    for (int round = 0; round < 120; ++round) {
        CBoard b;
        test::RandomPositionShape shape;
        shape.nearKingRows = round % 2 == 0 ? 2 : -1;
        test::RandomPosition(b, rng, shape);
        b.m_nProgress = static_cast<int>(rng() % 200);
        // Only the form and the ply are set, so no analysis, history or last move can break the
        // symmetry.
        auto f = Flipped(b);
        const CForm form = RandomForm(rng);
        COrderingInput in;
        in.m_pForm = &form;
        in.m_nPly = round % 3;
        CSSTList600 mine, theirs;
        GenerateSearchMoves(b, mine);
        GenerateSearchMoves(*f, theirs);
        ASSERT_EQ(mine.Size(), theirs.Size());
        for (const CSST& m : mine) {
            const CSST* other = nullptr;
            // A linear search for the move whose key equals m's flipped key; if several match, the
            // last one wins.
            for (const CSST& o : theirs) {
                if (KeyOf(o) == FlippedKey(m)) other = &o;
            }
            ASSERT_NE(other, nullptr);
            const Scored a = Score(b, m, in), c = Score(*f, *other, in);
            // Text and score must match exactly, so any term that depends on the side shows up
            // here.
            ASSERT_EQ(a.text, c.text) << "side " << b.m_nSide;
            ASSERT_EQ(a.score, c.score);
            ++compared;
        }
    }
    EXPECT_GT(compared, 5000);
}

// ---------------------------------------------------------------------------------------------
// The generator with the real score: what its phases mean still holds.

bool LeavesOwnKingSafe(CBoard& b, const CSST& m) {
    // The saved undo restores the board before returning, so the caller sees the position
    // unchanged.
    const CUndoInfo u = b.SaveUndo();
    b.Move(m);
    const bool safe = b.Oute(b.m_nSide) == 0;
    b.Undo(u, m);
    return safe;
}

// Positions for the generator: random placements (some with a king under fire) and random games
// from every handicap, the latter with the move that led to them.
template <typename F>
void ForGeneratorPositions(F&& visit) {
    COutputCapture quiet;
    std::mt19937 rng(31);
    // 120 random placements; every third puts pieces near a king, and hand share alternates
    // between 35 and 10 percent. They are visited with no previous moves.
    for (int i = 0; i < 120; ++i) {
        auto b = std::make_unique<CBoard>();
        test::RandomPositionShape shape;
        shape.nearKingRows = i % 3 == 0 ? 2 : -1;
        shape.handPercent = i % 2 == 0 ? 35 : 10;
        test::RandomPosition(*b, rng, shape);
        visit(*b, static_cast<const CSST*>(nullptr), static_cast<const CSST*>(nullptr));
    }
    // Games from handicaps 0 to 10, up to 90 plies each. Up to three redraws favour captures, and
    // the game stops early when there is no legal move.
    for (int g = 0; g < 11; ++g) {
        auto b = std::make_unique<CBoard>();
        SetHandicap(*b, g);
        std::vector<CSST> played;
        for (int ply = 0; ply < 90; ++ply) {
            CSSTList600 moves;
            GenerateLegalMoves(*b, moves);
            if (moves.Size() == 0) break;
            int pick = static_cast<int>(rng() % moves.Size());
            for (int tries = 0; tries < 3 && !moves[pick].IsCapture(); ++tries)
                pick = static_cast<int>(rng() % moves.Size());
            b->Move(moves[pick]);
            b->CommitMoves();
            played.push_back(moves[pick]);
            // Every sixth ply, progress is recomputed and the position visited with the last two
            // moves. The pointers into played are valid only during the call, since a later
            // push_back may move the vector's storage.
            if (ply % 6 == 5) {
                CalcProgress(*b);
                visit(*b, &played.back(), played.size() > 1 ? &played[played.size() - 2] : nullptr);
            }
        }
    }
}

struct Handed {
    std::vector<CSST> moves;
    std::vector<int> recomputed;  // the score worked out again with the generator's inputs
};

// Pulls moves until the generator returns an invalid one. Each move is scored again on a copy with
// the generator's analysis, the last move and the ply; the previous move is not passed.
Handed Drain(CSSTGen& gen, CBoard& b, const CSSTGenParam& p) {
    Handed h;
    for (CSST m = gen.Next(&b); m.IsValid(); m = gen.Next(&b)) {
        CSST copy = m;
        COrderingInput in;
        in.m_pLastSST = p.m_pLastSST;
        in.m_pAnalysis = &gen.Analysis();
        in.m_nPly = p.m_nPly;
        SetOrderingScore(copy, b, in);
        h.moves.push_back(m);
        h.recomputed.push_back(copy.m_nScore);
    }
    return h;
}

// Keys of the policy-legal moves, compared as a set so order and duplicates do not matter.
std::set<MoveKey> PolicyLegalKeys(CBoard& b) {
    CSSTList600 legal;
    GeneratePolicyLegalMoves(b, legal);
    std::set<MoveKey> keys;
    for (const CSST& m : legal) keys.insert(KeyOf(m));
    return keys;
}

TEST(OrderingScore, RootGeneratorHandsOutEveryLegalMoveOnceWithItsScoreAndCost) {
    int positions = 0, scored = 0, positive = 0;
    ForGeneratorPositions([&](CBoard& b, const CSST* last, const CSST* before) {
        ++positions;
        // m_nLevel, m_bPV and m_nRestPoint together define the root settings these checks expect.
        CSSTGenParam p;  // the root of the order command
        p.m_bInCheck = b.InCheck();
        p.m_nRestPoint = 125;
        p.m_bPV = true;
        p.m_nLevel = 24;
        p.m_pLastSST = last;
        p.m_pLastLastSST = before;
        auto gen = std::make_unique<CSSTGen>(b, p);
        const Handed h = Drain(*gen, b, p);
        std::set<MoveKey> seen, legal;
        int phase = -1, previous = 0;
        bool firstOfPhase = true;
        for (size_t i = 0; i < h.moves.size(); ++i) {
            const CSST& m = h.moves[i];
            // A move's key may appear only once in a run.
            ASSERT_TRUE(seen.insert(KeyOf(m)).second) << "handed out twice";
            CSST copy = m;
            ASSERT_TRUE(IsValidInPosition(b, copy));
            if (LeavesOwnKingSafe(b, m)) legal.insert(KeyOf(m));
            firstOfPhase = m.m_nGenPhase != phase;
            // Within a phase, scores must not rise from one move to the next, except in phases 5
            // and 6.
            if (!firstOfPhase && m.m_nGenPhase != 5 && m.m_nGenPhase != 6) {
                ASSERT_LE(m.m_nScore, previous) << "a phase hands out its best first";
            }
            phase = m.m_nGenPhase;
            previous = m.m_nScore;
            ASSERT_EQ(m.m_nScore, h.recomputed[i]) << "phase " << phase;
            // The first move of phase 3 costs 15 if it scores above 0; every other move costs
            // DeductPointFor(m, 55).
            const int cost = phase == 3 && firstOfPhase && m.m_nScore > 0 ? 15 : DeductPointFor(m, 55);
            ASSERT_EQ(m.m_nDeductPoint, cost) << "phase " << phase << " score " << m.m_nScore;
            ++scored;
            if (m.m_nScore > 0) ++positive;
        }
        // At the root, the moves that leave the king safe must be exactly the policy-legal moves,
        // so none is left out.
        ASSERT_EQ(legal, PolicyLegalKeys(b));
    });
    EXPECT_GT(positions, 250);
    // Over a tenth of the moves must score above 0, otherwise the ordering tells little apart.
    EXPECT_GT(positive, scored / 10) << "the score should tell the moves apart";
}

TEST(OrderingScore, CutNodeDropsOnlyMovesBelowItsThreshold) {
    int cutNodes = 0, cutMoves = 0;
    ForGeneratorPositions([&](CBoard& b, const CSST* last, const CSST* before) {
        // Ply 5 with rest point 10; neither PV nor level is set here.
        CSSTGenParam p;  // an ordinary node far from the root with little depth left
        p.m_bInCheck = b.InCheck();
        p.m_nPly = 5;
        p.m_nRestPoint = 10;
        p.m_pLastSST = last;
        p.m_pLastLastSST = before;
        auto gen = std::make_unique<CSSTGen>(b, p);
        const Handed h = Drain(*gen, b, p);
        const int cut = gen->CutScore();
        std::set<MoveKey> seen;
        for (const CSST& m : h.moves) {
            ASSERT_TRUE(seen.insert(KeyOf(m)).second) << "handed out twice";
            CSST copy = m;
            ASSERT_TRUE(IsValidInPosition(b, copy));
        }
        // Every legal move missing was cut: the last phases list them all, scored as here.
        CSSTList600 legal;
        GeneratePolicyLegalMoves(b, legal);
        int missing = 0;
        for (CSST m : legal) {
            if (seen.count(KeyOf(m)) != 0) continue;
            // In check, a legal move left out must be an interposition that is not a king move or
            // capture, with under 1 own attacker on the square for a drop and under 2 for a board
            // move.
            if (b.InCheck()) {
                // Away from the root only supported interpositions are tried.
                ASSERT_TRUE(m.m_nSrcKind != kKing && !m.IsCapture());
                ASSERT_LT(b.m_pKiki[b.m_nSide][m.m_nAfterPos], m.IsDrop() ? 1 : 2);
                continue;
            }
            COrderingInput in;
            in.m_pLastSST = last;
            in.m_pAnalysis = &gen->Analysis();
            in.m_nPly = p.m_nPly;
            // Other missing moves are rescored with the same inputs as Drain. Each must fall below
            // CutScore.
            SetOrderingScore(m, b, in);
            ASSERT_LT(m.m_nScore, cut) << "not handed out although it scores at the threshold";
            ++missing;
        }
        // Out of check the threshold must be a real cut, above kNoCut.
        if (!b.InCheck()) {
            ASSERT_GT(cut, CSSTGen::kNoCut);
        }
        if (missing > 0) ++cutNodes;
        cutMoves += missing;
    });
    // Cuts must happen often enough, over 100 nodes and over 1000 moves, for the checks above to
    // mean something.
    EXPECT_GT(cutNodes, 100);
    EXPECT_GT(cutMoves, 1000);
}

}  // namespace
}  // namespace marovan
