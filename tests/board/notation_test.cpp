/*
 * Checks how moves are written and read back: the internal text, the marked text, KIF, KI2 and CSA
 * writers, and the CSA and internal-text readers. ReadKI2Back is a reader local to these tests
 * that parses a KI2 text and filters the legal moves by it. That lets the tests check that each
 * written text picks out exactly one move, for hand-built cases, for every arrangement of like
 * pieces around a square, and for every legal move in random positions and random games. The
 * refusal and garbage tests also check that a failed read leaves the board's hash and journal as
 * they were.
 */
#include "board/notation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/handicap.h"
#include "board/legalmoves.h"
#include "platform/infowindow.h"
#include "platform/text.h"
#include "support/board_fixture.h"
#include "support/brute_moves.h"
#include "support/random_position.h"

namespace marovan {
namespace {

using test::Sq;

// Builds a board from piece tokens with the given side to move. EXPECT rather than ASSERT is used
// so that a refused setup is reported while the test still gets a board back.
std::unique_ptr<CBoard> Board(const std::string& tokens, int side = 0) {
    auto b = std::make_unique<CBoard>();
    EXPECT_EQ(test::SetupFromTokens(*b, tokens, side), 1) << tokens;
    return b;
}

// Handicap code 0 is the even-game start that the refusal cases use when their tokens are nullptr.
std::unique_ptr<CBoard> StartBoard() {
    auto b = std::make_unique<CBoard>();
    EXPECT_EQ(SetHandicap(*b, 0), 1);
    return b;
}

// The move as the fields that say what is played and what is taken.
auto Key(const CSST& m) {
    // Compared with ==, the tuple leaves out fields such as m_nScore, m_nDeductPoint and
    // m_nGenPhase. A move read back from text therefore matches the generated move on what is
    // played alone.
    return std::make_tuple(m.m_nSrcOwner, m.m_nStatus, m.m_nSrcIndex, m.m_nSrcKind, m.m_nSrcPos, m.m_bSrcNari,
                           m.m_nAfterPos, m.m_bAfterNari, m.m_nGetIndex, m.m_nGetKind, m.m_bGetNari);
}

// A KI2 reader after the rules of the record reader, over the legal moves: the movement words filter
// the pieces that can go to the square, then 右/左 take the one furthest that way. Returns the moves
// the text can mean (exactly one for a good text).
std::vector<CSST> ReadKI2Back(std::string_view text, const CBoard& b, const CSSTBase& legal,
                              const CSST& previous) {
    // Returned for any text that breaks off before the movement words are checked.
    std::vector<CSST> none;
    // Consumes head only when the text starts with it. On a mismatch the text is left untouched,
    // so the next alternative can be tried.
    auto eat = [&](std::string_view head) {
        if (text.substr(0, head.size()) != head) return false;
        text.remove_prefix(head.size());
        return true;
    };
    // The mark must belong to the side to move: ▲ for side 0, △ for side 1.
    if (!eat(b.m_nSide == 0 ? "▲" : "△")) return none;
    int to = -1;
    // 同 takes its square from the previous move. The full-width blank after it is optional because
    // two-character names follow 同 directly, as in "△同成銀".
    if (eat("同")) {
        eat("　");
        to = previous.m_nAfterPos;
    } else {
        // The file is a full-width digit and the rank a kanji numeral; i + 1 turns the index into
        // 1..9. For example "７六" gives x = 7, y = 6, so to = Sq(7, 6).
        static const char* const kFull[9] = {"１", "２", "３", "４", "５", "６", "７", "８", "９"};
        static const char* const kKanji[9] = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};
        int x = 0, y = 0;
        for (int i = 0; i < 9 && !x; ++i) x = eat(kFull[i]) ? i + 1 : 0;
        for (int i = 0; i < 9 && !y; ++i) y = eat(kKanji[i]) ? i + 1 : 0;
        if (!x || !y) return none;
        to = Sq(x, y);
    }
    // Two-character names first.
    static const std::pair<const char*, int> kNames[] = {
        {"成銀", 12}, {"成桂", 13}, {"成香", 14}, {"玉", 0}, {"飛", 1}, {"角", 2},  {"金", 3},
        {"銀", 4},    {"桂", 5},    {"香", 6},    {"歩", 7}, {"龍", 9}, {"馬", 10}, {"と", 15}};
    // A class is the piece kind, plus 8 when the piece is promoted. For example 龍 is 9 = rook 1 +
    // 8, and 成銀 is 12 = silver 4 + 8, which matches cls & 7 and cls >= 8 further down.
    int cls = -1;
    // The cls < 0 guard stops any further name from being consumed once one has matched.
    for (const auto& [name, c] : kNames) {
        if (cls < 0 && eat(name)) cls = c;
    }
    if (cls < 0) return none;
    // The words are consumed in a fixed order: 右, 左, 寄, 引, 上, 直, then 成, then 打. Words written in
    // any other order leave text behind, and the check below then refuses it.
    const bool right = eat("右"), left = eat("左"), yori = eat("寄"), hiki = eat("引"), ue = eat("上"),
               sugu = eat("直");
    const bool promote = eat("成");
    const bool drop = eat("打");
    // The remainder must be exactly the single ASCII blank that ends every unpadded KI2 text.
    if (text != " ") return none;

    std::vector<CSST> kept;
    const int side = b.m_nSide;
    auto row = [&](int sq) { return FarRow(side, sq); };
    // Keeps the legal moves with the same square, class and drop flag. The promotion test means a
    // text without 成 matches only the non-promoting choice of a move that could promote.
    for (const CSST& m : legal) {
        if (m.m_nAfterPos != to || MoveClass(m.m_bSrcNari, m.m_nSrcKind) != cls || m.IsDrop() != drop ||
            (m.m_bAfterNari != 0) != promote) {
            continue;
        }
        // A drop has no source square, so the movement words put no further limit on it.
        if (!drop) {
            const int from = m.m_nSrcPos;
            // 寄 needs the same row, 引 needs row(from) < row(to), and 上 needs row(from) > row(to).
            // 直 needs the same file and an upward step. For side 0, 5七 to 5八 passes the 引 test, as
            // in the "▲５八金引" case.
            if (yori && row(from) != row(to)) continue;
            if (hiki && row(from) >= row(to)) continue;
            if (ue && row(from) <= row(to)) continue;
            if (sugu && (SquareX(from) != SquareX(to) || row(from) <= row(to))) continue;
        }
        kept.push_back(m);
    }
    // With at most one candidate left, or no 右 or 左 in the text, the candidates are returned as
    // they stand. More than one means the text is ambiguous, and the callers' size check catches
    // that.
    if (kept.size() <= 1 || !(right || left)) return kept;
    // Larger is further to the mover's left.
    auto leftness = [&](const CSST& m) {
        // For example, side 0 golds on 6九, 4九 and 4八 score 6, 4 and 4, so 左 keeps only 6九. For
        // side 1, a piece on file 1 scores 9.
        return side == 0 ? SquareX(m.m_nSrcPos) : 10 - SquareX(m.m_nSrcPos);
    };
    // The start value lies beyond any file score, so the first candidate always replaces it.
    int best = left ? -100 : 100;
    for (const CSST& m : kept) best = left ? std::max(best, leftness(m)) : std::min(best, leftness(m));
    // Every move tied at the extreme is kept. Two candidates on the same file therefore both
    // survive 右 or 左 and are reported as ambiguous.
    std::vector<CSST> extreme;
    for (const CSST& m : kept) {
        if (leftness(m) == best) extreme.push_back(m);
    }
    return extreme;
}

// Returns m even when the read fails; the expectation records the failure along with the text.
CSST Csa(CBoard& b, const std::string& text) {
    CSST m;
    EXPECT_EQ(ReadCSAMove(text, b, m), CsaReadResult::kOk) << text;
    return m;
}

// Unpadded KI2 ends in one blank, while the padded form adds blanks after the same text.
TEST(Notation, TextsOfTheFirstPawnMove) {
    auto b = StartBoard();
    const CSST m = Csa(*b, "+7776FU");
    EXPECT_EQ(GetString(m), "歩76-77  ");
    EXPECT_EQ(GetMarkedString(m), "▲歩76-77 ");
    EXPECT_EQ(GetKIFString(m), "７６歩(77)  ");
    EXPECT_EQ(cp932Width(GetKIFString(m)), 12);
    EXPECT_EQ(GetKI2String(m, *b, CSST::Invalid(), false), "▲７六歩 ");
    EXPECT_EQ(GetKI2String(m, *b, CSST::Invalid(), true), "▲７六歩    ");
    EXPECT_EQ(GetCSA(m), "+7776FU");
}

// In the internal text a drop shows 打 where the source goes, and in CSA it shows 00.
TEST(Notation, TextsOfASilverDropBySide1) {
    auto b = Board("+OU59 -OU51 -GI00", 1);
    const CSST m = Csa(*b, "-0055GI");
    EXPECT_TRUE(m.IsDrop());
    EXPECT_EQ(GetString(m), "銀55-打  ");
    EXPECT_EQ(GetMarkedString(m), "△銀55-打 ");
    EXPECT_EQ(GetKIFString(m), "５５銀打    ");
    EXPECT_EQ(GetKI2String(m, *b, CSST::Invalid(), false), "△５五銀打 ");
    EXPECT_EQ(GetCSA(m), "-0055GI");
}

TEST(Notation, PromotionsAndPromotedPieces) {
    auto b = Board("+OU59 -OU51 +HI28 +GI43 +NG66 -FU22");
    // The rook takes the pawn on 2二 and promotes, so the CSA piece name is RY and KIF and KI2 add
    // 成.
    const CSST rook = Csa(*b, "+2822RY");
    EXPECT_EQ(rook.m_bAfterNari, 1);
    EXPECT_TRUE(rook.IsCapture());
    EXPECT_EQ(GetString(rook), "飛22-28成");
    EXPECT_EQ(GetKIFString(rook), "２２飛成(28)");
    EXPECT_EQ(GetKI2String(rook, *b, CSST::Invalid(), false), "▲２二飛成 ");
    EXPECT_EQ(GetCSA(rook), "+2822RY");
    // An already promoted silver is 全 in the internal and KIF texts, 成銀 in KI2, NG in CSA.
    const CSST ng = Csa(*b, "+6656NG");
    EXPECT_EQ(GetString(ng), "全56-66  ");
    EXPECT_EQ(GetKIFString(ng), "５６全(66)  ");
    EXPECT_EQ(GetKI2String(ng, *b, CSST::Invalid(), false), "▲５六成銀 ");
    // A silver that may promote and does not gets no word.
    const CSST stay = Csa(*b, "+4352GI");
    EXPECT_EQ(stay.m_bAfterNari, 0);
    EXPECT_EQ(GetKI2String(stay, *b, CSST::Invalid(), false), "▲５二銀 ");
}

TEST(Notation, RecaptureOnTheSameSquareIsWrittenDou) {
    auto b = Board("+OU59 -OU51 +FU56 +GI66 +HI15 -GI54 -NG64", 1);
    // Side 1's silver moves into 5五; the next three moves all land on 5五 and so can be written 同.
    const CSST take = Csa(*b, "-5455GI");
    b->Move(take);
    const CSST pawn = Csa(*b, "+5655FU");
    EXPECT_EQ(GetKI2String(pawn, *b, take, false), "▲同　歩 ");
    // Without a previous move, the same pawn move gets the full square.
    EXPECT_EQ(GetKI2String(pawn, *b, CSST::Invalid(), false), "▲５五歩 ");
    EXPECT_EQ(GetKI2String(Csa(*b, "+6655GI"), *b, take, false), "▲同　銀 ");
    EXPECT_EQ(GetKI2String(Csa(*b, "+1555HI"), *b, take, true), "▲同　飛    ");
    // Playing the pawn makes it the previous move for side 1's recapture by the promoted silver.
    b->Move(pawn);
    // Two-character names follow 同 without a blank.
    EXPECT_EQ(GetKI2String(Csa(*b, "-6455NG"), *b, pawn, false), "△同成銀 ");
}

// A position and side to move, a move in CSA, and the KI2 text expected for it.
struct Ki2Case {
    const char* tokens;
    int side;
    const char* csa;
    const char* ki2;
};

TEST(Notation, KI2RelativeWords) {
    const Ki2Case cases[] = {
        // Two golds to 5八: the one from 4九 is on the right, the one from 5九 goes straight up.
        {"+OU99 -OU11 +KI59 +KI49", 0, "+4958KI", "▲５八金右 "},
        {"+OU99 -OU11 +KI59 +KI49", 0, "+5958KI", "▲５八金直 "},
        // Three golds: a lone sideways mover is 寄, pieces tied on the right file take a movement word.
        {"+OU99 -OU11 +KI69 +KI49 +KI48", 0, "+6958KI", "▲５八金左 "},
        {"+OU99 -OU11 +KI69 +KI49 +KI48", 0, "+4958KI", "▲５八金右上 "},
        {"+OU99 -OU11 +KI69 +KI49 +KI48", 0, "+4858KI", "▲５八金寄 "},
        {"+OU99 -OU11 +KI69 +KI68 +KI49", 0, "+6958KI", "▲５八金左上 "},
        {"+OU99 -OU11 +KI69 +KI68 +KI49", 0, "+6858KI", "▲５八金寄 "},
        {"+OU99 -OU11 +KI69 +KI68 +KI49", 0, "+4958KI", "▲５八金右 "},
        // The only piece moving up says 上 even when it moves straight.
        {"+OU99 -OU11 +KI68 +KI59 +KI48", 0, "+5958KI", "▲５八金上 "},
        {"+OU99 -OU11 +KI68 +KI59 +KI48", 0, "+6858KI", "▲５八金左 "},
        {"+OU99 -OU11 +KI68 +KI57 +KI48", 0, "+5758KI", "▲５八金引 "},
        // Four silvers round 5五.
        {"+OU99 -OU11 +GI66 +GI64 +GI46 +GI44", 0, "+6455GI", "▲５五銀左引 "},
        {"+OU99 -OU11 +GI66 +GI64 +GI46 +GI44", 0, "+6655GI", "▲５五銀左上 "},
        {"+OU99 -OU11 +GI66 +GI64 +GI46 +GI44", 0, "+4655GI", "▲５五銀右上 "},
        {"+OU99 -OU11 +GI66 +GI64 +GI46 +GI44", 0, "+4455GI", "▲５五銀右引 "},
        // Two dragons.
        {"+OU99 -OU38 +RY51 +RY44", 0, "+5155RY", "▲５五龍左 "},
        {"+OU99 -OU38 +RY51 +RY44", 0, "+4455RY", "▲５五龍右 "},
        {"+OU99 -OU38 +RY95 +RY15", 0, "+9555RY", "▲５五龍左 "},
        {"+OU99 -OU38 +RY95 +RY15", 0, "+1555RY", "▲５五龍右 "},
        {"+OU99 -OU38 +RY51 +RY59", 0, "+5955RY", "▲５五龍上 "},
        {"+OU99 -OU38 +RY51 +RY59", 0, "+5155RY", "▲５五龍引 "},
        // Two horses; a horse stepping straight up is not 直.
        {"+OU89 -OU39 +UM91 +UM11", 0, "+9155UM", "▲５五馬左 "},
        {"+OU89 -OU39 +UM91 +UM11", 0, "+1155UM", "▲５五馬右 "},
        {"+OU89 -OU39 +UM56 +UM37", 0, "+5655UM", "▲５五馬左 "},
        {"+OU89 -OU39 +UM56 +UM37", 0, "+3755UM", "▲５五馬右 "},
        {"+OU89 -OU39 +UM11 +UM99", 0, "+9955UM", "▲５五馬上 "},
        // Side 1 sees file 1 as its left.
        {"+OU99 -OU19 -KI41 -KI51", 1, "-4152KI", "△５二金左 "},
        {"+OU99 -OU19 -KI41 -KI51", 1, "-5152KI", "△５二金直 "},
        {"+OU99 -OU19 -KI41 -KI61 -KI42", 1, "-6152KI", "△５二金右 "},
        {"+OU99 -OU19 -KI41 -KI61 -KI42", 1, "-4152KI", "△５二金左上 "},
        // Relative words come before 成.
        {"+OU99 -OU11 +GI64 +GI44", 0, "+6453NG", "▲５三銀左成 "},
        // Pieces of another promoted state are not candidates; a backed attack is not one either.
        {"+OU99 -OU11 +KI69 +NG49", 0, "+6958KI", "▲５八金 "},
        {"+OU99 -OU11 +HI58 +HI59", 0, "+5855HI", "▲５五飛 "},
    };
    // The written text must equal the expected one, and reading it back over all legal moves must
    // single out that move.
    for (const Ki2Case& c : cases) {
        auto b = Board(c.tokens, c.side);
        CSST m;
        ASSERT_EQ(ReadCSAMove(c.csa, *b, m), CsaReadResult::kOk) << c.tokens << " " << c.csa;
        EXPECT_EQ(GetKI2String(m, *b, CSST::Invalid(), false), c.ki2) << c.tokens << " " << c.csa;
        CSSTList600 legal;
        GenerateLegalMoves(*b, legal);
        const std::vector<CSST> back = ReadKI2Back(c.ki2, *b, legal, CSST::Invalid());
        ASSERT_EQ(back.size(), 1u) << c.ki2;
        EXPECT_EQ(Key(back[0]), Key(m)) << c.ki2;
    }
}

// Every arrangement of up to four like pieces (two for rooks, bishops, dragons and horses) that can
// reach one square: each of their moves there gets its own KI2 text, which names that move alone.
TEST(Notation, KI2WordsSingleOutEveryPieceOfEveryArrangement) {
    // Each class gives its kind in the low three bits, and cls >= 8 sets the promoted flag of the
    // pieces placed.
    const int classes[] = {MoveClass(0, kRook),   MoveClass(0, kBishop), MoveClass(0, kGold),
                           MoveClass(0, kSilver), MoveClass(0, kKnight), MoveClass(1, kRook),
                           MoveClass(1, kBishop), MoveClass(1, kSilver), MoveClass(1, kPawn)};
    auto b = std::make_unique<CBoard>();
    int arrangements = 0;
    for (int side = 0; side < 2; ++side) {
        for (const int dest : {Sq(5, 5), Sq(1, 5), Sq(5, 3), Sq(9, 8)}) {
            for (const int cls : classes) {
                const int kind = cls & 7;
                // Squares from which one such piece alone reaches dest.
                std::vector<int> from;
                // Only geometric reach is tested here; a step of power 1 goes one square, any
                // other power up to eight. Pieces that block one another are left for the legal
                // move generator to sort out.
                for (int sq = 0; sq < 256; ++sq) {
                    if (!IsBoardSquare(sq) || sq == dest) continue;
                    for (int d = 0; d < kDirectionNum; ++d) {
                        const int power = kMovePower[cls][d], off = DirOffset(d, side);
                        for (int n = 1; power && n <= (power == 1 ? 1 : 8); ++n) {
                            if (sq + n * off == dest) from.push_back(sq);
                        }
                    }
                }
                // A subset is capped at the full-set count for its kind, and at four pieces
                // overall.
                const int most = std::min(kFullSetCount[kind], 4);
                const int count = static_cast<int>(from.size());
                // Every subset of the reaching squares is a bitmask. Those with fewer than two
                // pieces, or more than most, are skipped before any board is built.
                for (unsigned subset = 0; subset < (1u << count); ++subset) {
                    const int pieces = __builtin_popcount(subset);
                    if (pieces < 2 || pieces > most) continue;
                    // The same board is refilled for each subset by resetting the piece count and
                    // writing the pieces anew.
                    b->m_nKomaNum = 0;
                    for (int i = 0; i < count; ++i) {
                        if (subset & (1u << i)) {
                            b->m_Koma[b->m_nKomaNum++] =
                                CKoma{static_cast<uint8_t>(kind), static_cast<uint8_t>(side),
                                      static_cast<uint8_t>(from[i]), static_cast<uint8_t>(cls >= 8)};
                        }
                    }
                    // Kings where they neither stand in the way nor are attacked.
                    int placed = 0;
                    // The candidate squares are tried in order. The first free one takes the
                    // mover's king and the second the opponent's; squares held by a piece or equal
                    // to dest are passed over.
                    for (const int k :
                         {Sq(9, 1), Sq(8, 9), Sq(2, 1), Sq(9, 4), Sq(7, 9), Sq(3, 7), Sq(1, 2)}) {
                        if (placed == 2) break;
                        bool used = k == dest;
                        for (int i = 0; i < b->m_nKomaNum; ++i) used |= b->m_Koma[i].m_nPos == k;
                        if (!used) {
                            b->m_Koma[b->m_nKomaNum++] =
                                CKoma{kKing, static_cast<uint8_t>(placed == 0 ? side : side ^ 1),
                                      static_cast<uint8_t>(k), 0};
                            ++placed;
                        }
                    }
                    b->m_nSide = side;
                    // Arrangements that Setup refuses, or that either check test flags, are
                    // skipped without being counted.
                    if (b->Setup() != 1 || b->Oute(side) != 0 || b->InCheck()) continue;
                    ++arrangements;
                    CSSTList600 legal;
                    GenerateLegalMoves(*b, legal);
                    // An insertion that fails means two moves to dest got the same KI2 text.
                    std::set<std::string> texts;
                    for (const CSST& m : legal) {
                        if (m.m_nAfterPos != dest) continue;
                        const std::string ki2 = GetKI2String(m, *b, CSST::Invalid(), false);
                        EXPECT_TRUE(texts.insert(ki2).second) << ki2 << " twice";
                        const std::vector<CSST> read = ReadKI2Back(ki2, *b, legal, CSST::Invalid());
                        ASSERT_EQ(read.size(), 1u) << ki2 << " from " << GetCSA(m);
                        EXPECT_EQ(Key(read[0]), Key(m)) << ki2 << " from " << GetCSA(m);
                    }
                }
            }
        }
    }
    RecordProperty("arrangements", arrangements);
}

// Every special status is written in each format and read back from CSA. KI2 writes both the
// entering-king win and the draw as 持将棋.
TEST(Notation, SpecialRecordsInEveryText) {
    struct Case {
        SSTStatus status;
        const char* internal;
        const char* kif;
        const char* ki2;
        const char* csa;
    } cases[] = {
        {kStatusPass, "パス     ", "パス        ", "▲パス ", "%PASS"},
        {kStatusResign, "投了     ", "投了        ", "▲投了 ", "%TORYO"},
        {kStatusSuspend, "中断     ", "中断        ", "▲中断 ", "%CHUDAN"},
        {kStatusJishogi, "持将棋   ", "持将棋      ", "▲持将棋 ", "%JISHOGI"},
        {kStatusSennichite, "千日手   ", "千日手      ", "▲千日手 ", "%SENNICHITE"},
        {kStatusTsumi, "詰み     ", "詰み        ", "▲詰み ", "%TSUMI"},
        {kStatusTimeUp, "切れ負け ", "切れ負け    ", "▲切れ負け ", "%TIME_UP"},
        {kStatusFoulWin, "反則勝ち ", "反則勝ち    ", "▲反則勝ち ", "%ERROR"},
        {kStatusNyuugyoku, "入玉勝ち ", "入玉勝ち    ", "▲持将棋 ", "%KACHI"},
        {kStatusDraw, "引き分け ", "引き分け    ", "▲持将棋 ", "%HIKIWAKE"},
        {kStatusFoulLose, "反則負け ", "反則負け    ", "▲反則負け ", "%ILLEGAL_MOVE"},
    };
    auto b = StartBoard();
    for (const Case& c : cases) {
        const CSST m = c.status == kStatusPass ? CSST::Pass(0) : CSST::Special(0, c.status);
        EXPECT_EQ(GetString(m), c.internal);
        // The internal text has a fixed width of 9 and KIF a fixed width of 12.
        EXPECT_EQ(cp932Width(GetString(m)), 9);
        EXPECT_EQ(GetKIFString(m), c.kif);
        EXPECT_EQ(cp932Width(GetKIFString(m)), 12);
        EXPECT_EQ(GetKI2String(m, *b, CSST::Invalid(), false), c.ki2);
        EXPECT_EQ(GetCSA(m), c.csa);
        CSST back;
        ASSERT_EQ(ReadCSAMove(c.csa, *b, back), CsaReadResult::kOk) << c.csa;
        EXPECT_EQ(back.m_nStatus, c.status);
        EXPECT_EQ(back.m_nSrcOwner, 0);
    }
    EXPECT_EQ(GetString(CSST::Invalid()), "無効     ");
    EXPECT_EQ(GetMarkedString(CSST::Invalid()), "△無効 ");
    EXPECT_EQ(GetMarkedString(CSST::Pass(0)), "▲パス ");
    EXPECT_EQ(GetKIFString(CSST::Invalid()), "無効        ");

    // Status 12 is not among the codes above. Each writer returns an empty string and reports the
    // code through the captured output.
    COutputCapture capture;
    CSST odd = CSST::Special(0, kStatusFoulLose);
    odd.m_nStatus = 12;
    EXPECT_EQ(GetString(odd), "");
    EXPECT_EQ(GetKIFString(odd), "");
    EXPECT_EQ(GetCSA(odd), "");
    EXPECT_TRUE(capture.Contains("GetString:想定していないm_nStatus:12\r\n"));
    EXPECT_TRUE(capture.Contains("GetKIFString:想定していないコード\r\n"));
    EXPECT_TRUE(capture.Contains("GetCSA:想定していないコード\r\n"));
}

TEST(Notation, InternalTextOptions) {
    auto b = StartBoard();
    CSST m = Csa(*b, "+2726FU");
    m.m_nScore = 5;
    m.m_nDeductPoint = 57;
    m.m_nGenPhase = 3;
    // The options append the score, the deduction and the generation phase, each after a comma;
    // kNoScore is printed as "--".
    EXPECT_EQ(GetString(m, true, true, true), "歩26-27   , 5 ,57 ,3");
    m.m_nScore = kNoScore;
    EXPECT_EQ(GetString(m, true), "歩26-27   ,--");
    EXPECT_EQ(GetString(CSST::Pass(1), false, true), "パス      ,0");
    // Game-ending records take no options.
    EXPECT_EQ(GetString(CSST::Special(1, kStatusResign), true, true, true), "投了     ");
}

// The moves are played on a copy so that GetLineString starts from the untouched board.
TEST(Notation, LineTextSeparatesMovesByTwoBlanksAndWritesDou) {
    auto b = StartBoard();
    auto work = std::make_unique<CBoard>(*b);
    CSSTList64 line;
    for (const char* t : {"+7776FU", "-3334FU", "+8822UM", "-3122GI"}) {
        const CSST m = Csa(*work, t);
        line.Add(m);
        work->Move(m);
    }
    EXPECT_EQ(GetLineString(line, *b), "▲７六歩  △３四歩  ▲２二角成  △同　銀  ");
    // Writing the line must leave the board's move count where it was.
    EXPECT_EQ(b->m_nTesuu, 0);
}

TEST(Notation, CSAMoveWithTime) {
    auto b = StartBoard();
    CSST m;
    int seconds = -1;
    // A time given after ",T" is stored in seconds; a move without one sets seconds to 0, and a
    // comment after "'" is accepted.
    EXPECT_EQ(ReadCSAMove("+7776FU,T12", *b, m, &seconds), CsaReadResult::kOk);
    EXPECT_EQ(seconds, 12);
    EXPECT_EQ(GetCSA(m), "+7776FU");
    EXPECT_EQ(ReadCSAMove("+7776FU\r\n", *b, m, &seconds), CsaReadResult::kOk);
    EXPECT_EQ(seconds, 0);
    EXPECT_EQ(ReadCSAMove("+7776FU,'* 30 -3334FU", *b, m, &seconds), CsaReadResult::kOk);
    EXPECT_EQ(ReadCSAMove("%TORYO,T5", *b, m, &seconds), CsaReadResult::kOk);
    EXPECT_EQ(seconds, 5);
    EXPECT_EQ(m.m_nStatus, kStatusResign);
}

// The position (the start when nullptr), the side to move, the CSA text, and the refusal expected
// for it.
struct RefusalCase {
    const char* tokens;  // nullptr: the even-game start
    int side;
    const char* text;
    CsaReadResult expected;
};

TEST(Notation, CSAReaderRefusesWhatNoLegalMoveCanBe) {
    const RefusalCase cases[] = {
        {nullptr, 0, "", CsaReadResult::kBadSign},
        {nullptr, 0, "7776FU", CsaReadResult::kBadSign},
        {nullptr, 0, "+7776F", CsaReadResult::kTooShort},
        {nullptr, 0, "+7776fu", CsaReadResult::kBadPieceName},
        {nullptr, 0, "+5958--", CsaReadResult::kBadPieceName},  // a promoted king
        {nullptr, 0, "+6958--", CsaReadResult::kBadPieceName},  // a promoted gold
        {nullptr, 0, "+7706FU", CsaReadResult::kBadSquare},
        {nullptr, 0, "+7A76FU", CsaReadResult::kBadSquare},
        {nullptr, 0, "+0776FU", CsaReadResult::kBadSquare},
        {nullptr, 0, "+7776FUX", CsaReadResult::kBadTrailer},
        {nullptr, 0, "+7776FU,Tx", CsaReadResult::kBadTrailer},
        {nullptr, 0, "-3334FU", CsaReadResult::kWrongSide},
        {nullptr, 0, "+5554FU", CsaReadResult::kNoPiece},  // empty source
        {nullptr, 0, "+3334FU", CsaReadResult::kNoPiece},  // the other side's pawn
        {nullptr, 0, "+7776KI", CsaReadResult::kNameMismatch},
        {nullptr, 0, "+7776TO", CsaReadResult::kIllegal},  // promotion outside the zone
        {nullptr, 0, "+7775FU", CsaReadResult::kIllegal},  // a pawn cannot go there
        {nullptr, 0, "+0055FU", CsaReadResult::kNotInHand},
        {nullptr, 0, "%FOO", CsaReadResult::kBadKeyword},
        {nullptr, 0, "%TORYOX", CsaReadResult::kBadKeyword},
        {"+OU59 -OU51 +RY22", 0, "+2221HI", CsaReadResult::kNameMismatch},   // a dragon written as a rook
        {"+OU59 -OU51 +KI00", 0, "+0055NK", CsaReadResult::kNotInHand},      // a promoted drop
        {"+OU59 -OU51 +KI00", 0, "+0055OU", CsaReadResult::kNotInHand},      // a king drop
        {"+OU59 -OU51 +KI58 -HI52", 0, "+5848KI", CsaReadResult::kIllegal},  // leaves the king in check
        {"+OU59 -OU51 +FU12", 0, "+1211FU", CsaReadResult::kIllegal},        // must promote
        {"+OU59 -OU51 +KE34", 0, "+3422KE", CsaReadResult::kIllegal},        // must promote
        {"+OU59 -OU51 +FU57 +FU00", 0, "+0055FU", CsaReadResult::kIllegal},  // two pawns on a file
        {"+OU59 -OU51 +FU00", 0, "+0051FU", CsaReadResult::kIllegal},        // onto a piece
        {"+OU59 -OU51 +FU00", 0, "+0011FU", CsaReadResult::kIllegal},        // a pawn that could never move
        {"+OU59 -OU11 -KY21 -KE22 +KI23 +FU00", 0, "+0012FU", CsaReadResult::kPawnDropMate},
    };
    // m is preset to a valid pass, so each refusal must also clear it. The hash and journal checks
    // show that the reader restored the board, and every result code must have a description.
    for (const RefusalCase& c : cases) {
        auto b = c.tokens ? Board(c.tokens, c.side) : StartBoard();
        const uint64_t hash = b->m_nHash;
        const int journal = b->JournalLength();
        CSST m = Csa(*b, "%PASS");
        EXPECT_EQ(ReadCSAMove(c.text, *b, m), c.expected)
            << c.text << " in " << (c.tokens ? c.tokens : "start");
        EXPECT_FALSE(m.IsValid()) << c.text;
        EXPECT_EQ(b->m_nHash, hash);
        EXPECT_EQ(b->JournalLength(), journal);
        EXPECT_STRNE(CsaReadResultText(c.expected), "");
    }
}

TEST(Notation, InternalTextReaderRefusesWhatWouldBreakTheBoard) {
    auto b = Board("+OU59 -OU51 +KI58 +FU57 +GI43 -FU52 +FU00");
    CSST m;
    // The internal text gives the destination first and the source after the dash, so "金48-58" is
    // the gold going from 5八 to 4八.
    ASSERT_TRUE(ReadMoveString("金48-58", *b, m));
    EXPECT_EQ(Key(m), Key(Csa(*b, "+5848KI")));
    // Text after the move, such as blanks and ",12", is accepted.
    ASSERT_TRUE(ReadMoveString("銀52-43成  ,12", *b, m));
    EXPECT_EQ(m.m_bAfterNari, 1);
    EXPECT_TRUE(m.IsCapture());
    ASSERT_TRUE(ReadMoveString("パス     ", *b, m));
    EXPECT_TRUE(m.IsPass());
    for (const char* bad : {"香48-58", "金48-57", "金57-58", "歩56-57成", "歩57-打", "玉51-59", "金48-99",
                            "歩55-打", "歩55-打成", "王48-59", "xx", "金4-58", "金48-5八"}) {
        // Each bad text must fail, leave m invalid, and log "指し手が不正:" followed by the text.
        COutputCapture capture;
        EXPECT_FALSE(ReadMoveString(bad, *b, m)) << bad;
        EXPECT_FALSE(m.IsValid());
        EXPECT_TRUE(capture.Contains(std::string("指し手が不正:") + bad)) << bad;
    }
}

TEST(Notation, ReadersSurviveGarbage) {
    // Texts stitched from the readers' own vocabulary, so that many get far into the parse.
    const char* const parts[] = {"+",  "-",  "%",  "0",  "1",  "5",    "9",     "7", "6",  "FU",
                                 "OU", "--", "RY", ",T", ",",  "'",    "x",     " ", "歩", "金",
                                 "と", "王", "-",  "打", "成", "パス", "TORYO", "\r"};
    std::mt19937 rng(77);
    auto b = StartBoard();
    b->Move(Csa(*b, "+7776FU"));
    b->CommitMoves();
    const uint64_t hash = b->m_nHash;
    COutputCapture quiet;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // Each text has zero to seven parts, so the empty string is among those tried.
        const int n = static_cast<int>(rng() % 8);
        for (int k = 0; k < n; ++k) text += parts[rng() % std::size(parts)];
        CSST m;
        int seconds = 0;
        // Any ordinary move the CSA reader accepts must pass the legality check.
        if (ReadCSAMove(text, *b, m, &seconds) == CsaReadResult::kOk && m.IsOrdinary()) {
            CSST legal = m;
            EXPECT_TRUE(IsLegalMove(*b, legal)) << text;
        }
        ReadMoveString(text, *b, m);
        ASSERT_EQ(b->m_nHash, hash) << text;
    }
}

// Every legal move of many random positions: the internal and the CSA text read back to the same
// move, and the KI2 texts of one position differ and read back to their own move.
void CheckAllTexts(CBoard& b, const CSST& previous, int& moves) {
    // The caller's counter is raised once for each legal move checked.
    CSSTList600 legal;
    GenerateLegalMoves(b, legal);
    std::set<std::string> ki2Texts;
    for (const CSST& m : legal) {
        ++moves;
        CSST back;
        ASSERT_EQ(ReadCSAMove(GetCSA(m), b, back), CsaReadResult::kOk) << GetCSA(m);
        EXPECT_EQ(Key(back), Key(m)) << GetCSA(m);
        ASSERT_TRUE(ReadMoveString(GetString(m), b, back)) << GetString(m);
        EXPECT_EQ(Key(back), Key(m)) << GetString(m);
        // previous lets the writer choose 同, and the same previous is passed to the reader.
        const std::string ki2 = GetKI2String(m, b, previous, false);
        EXPECT_TRUE(ki2Texts.insert(ki2).second) << ki2 << " twice";
        const std::vector<CSST> read = ReadKI2Back(ki2, b, legal, previous);
        ASSERT_EQ(read.size(), 1u) << ki2 << " from " << GetCSA(m);
        EXPECT_EQ(Key(read[0]), Key(m)) << ki2;
        EXPECT_EQ(cp932Width(GetKIFString(m)), 12);
    }
}

TEST(Notation, EveryLegalMoveOfRandomPositionsReadsBackAndHasItsOwnKI2Text) {
    std::mt19937 rng(5);
    auto b = std::make_unique<CBoard>();
    int moves = 0, positions = 0;
    // Scattered positions with many promoted pieces bring the crowded KI2 cases.
    for (int i = 0; i < 600; ++i, ++positions) {
        // Few pieces in hand and many promoted pieces make crowded KI2 cases more likely.
        test::RandomPosition(*b, rng, {.handPercent = 10, .promotePercent = 60});
        CheckAllTexts(*b, CSST::Invalid(), moves);
    }
    // Positions of play, where 同 comes in.
    for (int game = 0; game < 6; ++game) {
        // game % 3 cycles through handicap codes 0, 1 and 2.
        SetHandicap(*b, game % 3);
        CSST previous = CSST::Invalid();
        for (int ply = 0; ply < 120; ++ply, ++positions) {
            CheckAllTexts(*b, previous, moves);
            const std::vector<CSST> legal = test::BruteLegalMoves(*b);
            // A position without legal moves ends that game early.
            if (legal.empty()) break;
            // Captures twice as likely, so that recaptures happen.
            std::vector<CSST> pick = legal;
            for (const CSST& m : legal) {
                if (m.IsCapture()) pick.push_back(m);
            }
            // The move played here becomes the previous move for the next position, so recaptures
            // get written with 同.
            previous = pick[rng() % pick.size()];
            b->Move(previous);
            b->CommitMoves();
        }
    }
    // At least 10000 moves must have been checked across all positions.
    EXPECT_GE(moves, 10000);
    RecordProperty("moves", moves);
    RecordProperty("positions", positions);
}

}  // namespace
}  // namespace marovan
