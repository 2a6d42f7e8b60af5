#include "eval/paramdefaults.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace marovan {

// Scale: a pawn is about 100 in the middle game, the unit the search's margins assume. Board
// material is scaled by the evaluation itself (x1.2 in the opening down to x1.0 in the endgame),
// so board values are set so that they come out near that unit around the middle game.
// Where there is no clear shogi reason for a value it stays 0, for learning to fill.

namespace {

using namespace param;

// Board values, unpromoted and promoted, by kind (king, rook, bishop, gold, silver, knight, lance,
// pawn). Gold has no promoted form; its pair repeats the value.
constexpr int kBoardValue[8][2] = {
    {0, 0}, {820, 1050}, {680, 900}, {520, 520}, {450, 480}, {290, 470}, {250, 460}, {90, 480},
};

// Values by piece class (rook .. と), for terms that scale with what a piece is worth.
constexpr int kClassValue[13] = {820, 680, 520, 450, 290, 250, 90, 1050, 900, 480, 470, 460, 480};

// What each further piece of a kind in hand adds, on the board-value scale. A piece in hand can go
// anywhere, so the first one is worth a little more than on the board; more of the same kind add
// less and less (the sixth pawn rarely matters as much as the first).
constexpr int kHandStep[8][18] = {
    {},
    {880, 800},
    {720, 650},
    {560, 520, 480, 440},
    {480, 440, 400, 360},
    {310, 280, 250, 220},
    {280, 250, 220, 190},
    {100, 95, 85, 75, 65, 55, 45, 40, 35, 30, 25, 20, 20, 15, 15, 10, 10, 10},
};
constexpr int kHandMax[8] = {0, 2, 2, 4, 4, 4, 4, 18};

// Hand values per phase, in percent: matches the board's own x1.2 .. x1.0 scaling in the opening
// and middle game, and keeps a 10% premium for hand pieces in the endgame, where drops decide.
constexpr int kHandPercent[3] = {120, 110, 110};

// Phase weights of the named parameters: opening, middle game, endgame. Signs follow the terms:
// every term is from 先手's view, so a feature bad for the side it describes gets a negative weight.
struct NamedDefault {
    Named name;
    int value[3];
};
constexpr NamedDefault kNamedDefaults[] = {
    // Best capture of the side to move, in exchange units (a pawn is 12 there, and capturing one
    // swings about 210 here): about 60% of it, as the capture is not made yet.
    {KOMA_KOKAN_K, {10, 10, 10}},
    // In check, and how few replies there are: worse the fewer, and worse as the game goes on.
    {OUTE, {-10, -20, -30}},
    {OUTE_AVOID1, {-30, -60, -90}},
    {OUTE_AVOID2, {-20, -40, -60}},
    {OUTE_AVOID3, {-10, -20, -30}},
    {OUTE_AVOID4, {-5, -10, -15}},
    {OUTE_AVOID_MANY, {0, 0, 0}},
    {OUTE_KOMA_CAN_GET, {15, 30, 45}},
    {OUTE_TOBI_KOMA, {5, 10, 15}},
    // A promotion threat of gain 20 (pawn, rook) by the side to move comes to 20 x weight: ~120.
    {NARI_K, {5, 6, 6}},
    // Castle score 256 = complete: worth ~750 in the opening, fading as the fight starts. A fifth
    // of that left the wanted castle unbuilt at level 16: the search always found a pawn push or an
    // exchange worth more than one step of it.
    {KAKOI_K, {750, 500, 250}},
    {KAKOI_BASE, {2, 1, 0}},
    // Opening table (counts only below progress 90). Frequency part: a formation found is worth its
    // frequency f (32 at the table's average count, 128 at four times it and above) x weight, so a
    // common castle against a shape no game had comes to 32..128 at the start, fading with the
    // opening weight. Score part: d x win ratio x 256 (256 for an average formation that wins as
    // often as it loses) x weight / 256, a few points usually and at most ~120 for a formation far
    // more common and far more successful than the rest.
    {OPENING_TPT_K, {4, 2, 0}},
    {OPENING_TPT_FREQ, {1, 0, 0}},
    // Enemy attacks on both sides of the king, and stronger ones there.
    {OU_DIFFENCE_HASAMI1, {-10, -25, -40}},
    {OU_DIFFENCE_HASAMI2, {-20, -40, -70}},
    // A pawn at the king's head shields it.
    {OU_DIFFENCE_EXIST_FU, {20, 25, 15}},
    // The move: worth more the sharper the position.
    {TEBAN_K, {20, 40, 60}},
    // Drop threats against the side to move.
    {KEIMA_OUTE, {-10, -30, -50}},
    {GYOKUTOU_KIN_OUTE, {-20, -50, -80}},
    {FU_KIRE_KYOSHA, {-10, -20, -30}},
    // Mobility, per free square.
    {HISHA_FREE_FORW, {3, 3, 4}},
    {HISHA_FREE_HORZ, {2, 2, 3}},
    {HISHA_FREE_BACK, {1, 1, 1}},
    {HISHA_CANT_MOVE, {-20, -30, -40}},
    {KAKU_POS, {2, 2, 1}},
    {KAKU_FREE_FORW, {3, 3, 4}},
    {KAKU_FREE_BACK, {1, 1, 1}},
    {KAKU_CANT_MOVE, {-10, -20, -30}},
    {KAKU_HEAD_DIFFENCE, {2, 2, 1}},
    {KYOSHA_FREE_K, {3, 3, 3}},
    // A pin wins roughly the smaller piece's exchange value (silver 22 -> ~130 in the middle game).
    {KYOSHA_PIN_K, {4, 6, 8}},
    // The king on an enemy slider's line (values -16 .. 0, lance -12 .. 0).
    {OU_KAKU_SUJI_K, {2, 3, 4}},
    {OU_HISHA_SUJI_K, {2, 3, 4}},
    {OU_KYOSHA_SUJI_K, {2, 3, 4}},
    // Keep the rook away from the king (玉飛接近すべからず); meaningless once the fight is on.
    {OU_HISHA_KYORI_K, {4, 3, 0}},
    {OU_KIN_GIN_K, {3, 3, 2}},
    // Entering king: only read from progress 120 on.
    {NYUGYOKU_DEF_HARD, {0, 6, 10}},
    {NYUGYOKU_DEF_SOFT, {0, 10, 16}},
    {NYUGYOKU_OU_Y, {0, 2, 4}},
    {OU_SUJI_UCHI_FU, {0, 1, 2}},
    {FU_KIRE, {-20, -30, -30}},
    // A dragon or horse against an unpromoted rook or bishop still at home: the initiative.
    {ONE_SIDE_RYU, {20, 40, 50}},
    {ONE_SIDE_UMA, {20, 40, 50}},
    {KEIMA_NOT_MOVABLE, {-5, -5, -5}},
};

int Round(double v) { return static_cast<int>(std::lround(v)); }
int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// The same attack patterns by how far the enemy castle stands (castle score / 32): against a
// castle barely begun they matter half as much, against a finished one a third more.
void MakeCastleAttackByScore(CShogiParamPhase& p) {
    for (int m = 0; m < 8; ++m) {
        const int percent = -50 + m * 12;  // -50 .. +34
        for (int k = 0; k < 9; ++k)
            p.At(kKakoiAttackScore, m, k) = Clamp16(p.Get(kKakoiAttack, k) * percent / 100);
        for (int n = 0; n < 6; ++n) p.At(kYagura31Score, m, n) = Clamp16(p.Get(kYagura31, n) * percent / 100);
    }
}

void MakePhase(CShogiParamPhase& p, int phase) {
    p.Clear();
    for (const NamedDefault& d : kNamedDefaults) p.Named(d.name) = Clamp16(d.value[phase]);

    // Hand material: the value of holding n pieces is the sum of the first n steps. Counts beyond
    // what the set has keep the last value.
    for (int kind = 1; kind < 8; ++kind) {
        int sum = 0;
        for (int n = 0; n < 18; ++n) {
            if (n < kHandMax[kind]) sum += kHandStep[kind][n] * kHandPercent[phase] / 100;
            p.At(kMochigomaVal, kind, n) = Clamp16(sum);
        }
    }

    // 歩切れ against a side that has pawns: [先手's count][後手's count], antisymmetric.
    {
        constexpr int kFuCount[4][4] = {
            {0, -15, -25, -30},
            {15, 0, -5, -10},
            {25, 5, 0, -5},
            {30, 10, 5, 0},
        };
        constexpr int kPercent[3] = {50, 100, 150};
        for (int a = 0; a < 4; ++a) {
            for (int b = 0; b < 4; ++b)
                p.At(kMochigomaFuCount, a, b) = Clamp16(kFuCount[a][b] * kPercent[phase] / 100);
        }
    }

    // Variety in hand (pawns included): more kinds, more ways to attack; more so later.
    {
        constexpr int kVariety[3][8] = {
            {0, 0, 0, 5, 10, 15, 20, 25},
            {0, 0, 5, 10, 20, 30, 40, 50},
            {0, 0, 10, 20, 35, 50, 65, 80},
        };
        for (int j = 0; j < 8; ++j) p.At(kMochigomaTypeCount, 2, j) = Clamp16(kVariety[phase][j]);
    }

    // King's own-view row: at home in the opening and middle game; the endgame tolerates a king
    // that has walked up (entering is valued by its own terms).
    {
        constexpr int kRows[3][9] = {
            {-150, -150, -150, -150, -120, -70, -30, 0, 0},
            {-100, -100, -100, -100, -80, -50, -20, 0, 0},
            {0, 0, 0, -20, -20, -15, -10, 0, 0},
        };
        for (int r = 0; r < 9; ++r) p.At(kOuY, r) = Clamp16(kRows[phase][r]);
    }

    // A pawn on a file the enemy has no pawn on, close to promoting.
    {
        constexpr int kRank[3][9] = {
            {0, 10, 10, 5, 0, 0, 0, 0, 0},
            {0, 20, 15, 10, 5, 0, 0, 0, 0},
            {0, 20, 15, 10, 5, 0, 0, 0, 0},
        };
        for (int r = 0; r < 9; ++r) p.At(kFuRankOneSide, r) = Clamp16(kRank[phase][r]);
    }

    // The king's home square of each castle group, and the squares next to it.
    {
        // Own-view squares (9 x row + column, column 0 = file 9): 矢倉 8八, 美濃囲い 2八, 穴熊 1九,
        // 船囲い 7八, 居飛車穴熊 9九, 左美濃 8八.
        constexpr int kHome[6][2] = {{7, 1}, {7, 7}, {8, 8}, {7, 2}, {8, 0}, {7, 1}};
        constexpr int kAtHome[6] = {60, 60, 80, 60, 80, 60};
        constexpr int kPercent[3] = {100, 60, 0};
        for (int g = 0; g < 6; ++g) {
            for (int r = 0; r < 9; ++r) {
                for (int c = 0; c < 9; ++c) {
                    const int d = std::max(std::abs(r - kHome[g][0]), std::abs(c - kHome[g][1]));
                    const int v = d == 0 ? kAtHome[g] : d == 1 ? 30 : d == 2 ? 10 : 0;
                    p.At(kKakoiOuPos, g, 9 * r + c) = Clamp16(v * kPercent[phase] / 100);
                }
            }
        }
    }

    // Golds and silvers within two squares of the own king.
    {
        constexpr int kSum[9] = {-60, -30, 0, 20, 35, 45, 50, 55, 55};
        constexpr int kPercent[3] = {50, 100, 120};
        for (int i = 0; i < 9; ++i) p.At(kKinGinSum, i) = Clamp16(kSum[i] * kPercent[phase] / 100);
    }

    // A knight that cannot jump: harmless at home, a target once it has jumped up (桂の高跳び).
    {
        constexpr int kStuck[9] = {0, 0, -20, -30, -20, -10, -5, -5, 0};
        for (int r = 0; r < 9; ++r) p.At(kKeimaCantJump, r) = Clamp16(kStuck[r]);
    }

    // Enemy pieces on a knight's jump squares: a share of their value, more when the knight's side
    // is to move and the target is undefended. The king column stays 0 (a check is valued elsewhere).
    {
        constexpr int kTargetValue[14] = {0, 820, 680, 520, 450, 290, 250, 90, 1050, 900, 480, 470, 460, 480};
        constexpr int kPermille[4] = {100, 50, 60, 30};
        for (int row = 0; row < 4; ++row) {
            for (int t = 0; t < 14; ++t)
                p.At(kKeimaTarget, row, t) = Clamp16(kTargetValue[t] * kPermille[row] / 1000);
        }
    }

    // Attack totals around one king: own defence helps, enemy attacks hurt, and an attack that
    // outgrows the defence hurts more than in proportion.
    {
        constexpr double kScale[3] = {0.5, 1.0, 1.5};
        for (int own = 0; own < 32; ++own) {
            for (int enemy = 0; enemy < 32; ++enemy) {
                const double excess = std::max(0.0, enemy - own / 3.0);
                const double v = 1.5 * own - 4.0 * enemy - 0.25 * excess * excess;
                p.At(kKikiSumOwnEnemy, own, enemy) = Clamp16(Round(v * kScale[phase]));
            }
        }
    }

    // Attack patterns against the enemy castle.
    {
        constexpr int kAttack[9] = {40, 20, 30, 40, 20, 30, 50, 40, 40};
        constexpr int kOn31[6] = {10, 20, 30, 40, 45, 50};
        constexpr int kPercent[3] = {50, 100, 100};
        for (int k = 0; k < 9; ++k) p.At(kKakoiAttack, k) = Clamp16(kAttack[k] * kPercent[phase] / 100);
        for (int n = 0; n < 6; ++n) p.At(kYagura31, n) = Clamp16(kOn31[n] * kPercent[phase] / 100);
    }
    MakeCastleAttackByScore(p);
}

// Defenders near the own king, attackers near the enemy king.
void MakeKingDistance(CShogiParamPosition& p) {
    // Classes: rook 0, bishop 1, gold 2, silver 3, knight 4, lance 5, pawn 6, dragon 7, horse 8,
    // promoted silver 9, promoted knight 10, promoted lance 11, と 12.
    constexpr int kDefendPercent[13] = {0, 0, 100, 80, 0, 0, 0, 0, 0, 100, 100, 100, 100};
    constexpr int kAttackPercent[13] = {0, 0, 100, 100, 60, 30, 30, 120, 100, 100, 100, 100, 100};
    // Attack state on the attacker's square: none, own only (supported), enemy only (hanging), both.
    constexpr int kStatePercent[4] = {80, 120, 30, 90};
    for (int c = 0; c < 13; ++c) {
        for (int dx = 0; dx < 9; ++dx) {
            for (int dy = 0; dy < 17; ++dy) {
                const int d = std::max(dx, std::abs(dy - 8));
                const int defend = d == 1 ? 40 : d == 2 ? 20 : 0;
                p.At(kKpRelOwn, c, dx, dy) = Clamp16(defend * kDefendPercent[c] / 100);
                const int attack = d == 1 ? 40 : d == 2 ? 25 : d == 3 ? 10 : 0;
                for (int k = 0; k < 4; ++k) {
                    // Only the block that ignores the side to move: the turn is valued elsewhere.
                    p.At(kKpRelEnemy, 2, c, dx, dy, k) =
                        Clamp16(attack * kAttackPercent[c] / 100 * kStatePercent[k] / 100);
                }
            }
        }
    }
}

void MakeKingSafety(CShogiParamPosition& p) {
    // Safe empty squares next to the king are escape squares.
    constexpr int kInner[6] = {0, 5, 10, 12, 15, 15};
    constexpr int kOuter[6] = {0, 10, 20, 25, 30, 30};
    for (int n = 0; n < 6; ++n) {
        p.At(kOuSafeEmptyInner, n) = Clamp16(kInner[n]);
        p.At(kOuSafeEmptyOuter, n) = Clamp16(kOuter[n]);
    }
    // An open king is reachable from afar.
    for (int corner = 0; corner < 2; ++corner) {
        for (int o = 0; o < 16; ++o) p.At(kOuOpen, corner, o) = Clamp16(-5 * o);
    }
    // Attacked empty squares next to the king: worse when the enemy holds a gold (h 0) or a silver
    // (h 1), and when the enemy's attacks there are more (a 0) or equal (a 1).
    constexpr int kHandPercent[3] = {150, 120, 100};
    constexpr int kEmptyPercent[3] = {150, 120, 50};
    for (int h = 0; h < 3; ++h) {
        for (int a = 0; a < 3; ++a) {
            const int f = kHandPercent[h] * kEmptyPercent[a];  // percent x percent
            for (int n = 1; n <= 5; ++n) {
                p.At(kOuAttackedEmpty, h, a, n - 1) = Clamp16(-15 * n * f / 10000);
                // The attacker to move makes it worse.
                p.At(kOuAttackedEmptyTurn, 1, h, a, n - 1) = Clamp16(-8 * n * f / 10000);
            }
            p.At(kOuNoEscape, h, a) = Clamp16(-40 * f / 10000);
            p.At(kOuNoEscapeTurn, 1, h, a) = Clamp16(-30 * f / 10000);
        }
    }
    // Squares next to the king where the enemy's attacks win, with no escape or with one. Ties
    // stay 0: they include every quiet square nobody attacks.
    constexpr int kPerSquare[3] = {-15, -10, 0};
    for (int r = 0; r < 3; ++r) {
        for (int n = 1; n <= 5; ++n) {
            p.At(kOuKikiCount, r, n - 1) = Clamp16(kPerSquare[r] * n);
            p.At(kOuKikiCountTurn, 1, r, n - 1) = Clamp16(kPerSquare[r] * n / 2);
        }
    }
    for (int pattern = 0; pattern < 256; ++pattern) {
        p.At(kOuKikiPattern, pattern) = Clamp16(-5 * std::popcount(static_cast<unsigned>(pattern)));
    }

    // The 5 x 5 box: rows from two in front of the king to two behind, columns by file distance.
    // The squares just in front of and beside the king matter most.
    constexpr int kRowWeight[5] = {1, 3, 3, 2, 1};
    constexpr int kColWeight[3] = {3, 2, 1};
    for (int n = 0; n < 6; ++n) {
        for (int k = 0; k < 5; ++k) {
            for (int x = 0; x < 3; ++x) {
                const int w = kRowWeight[k] * kColWeight[x];
                p.At(kBoxOwnKiki, n, k, x) = Clamp16(std::min(n, 3) * w / 2);
                p.At(kBoxEnemyKiki, n, k, x) = Clamp16(-(n * w * 3 / 4));
            }
        }
    }
    // Contested box squares, by who wins them: own by two or more, own, equal, enemy.
    constexpr int kStateValue[4] = {2, 0, -3, -8};
    for (int j = 0; j < 16; ++j) {
        const int h = j % 4;
        const bool enemyToMove = j / 8 == 1;
        for (int k = 0; k < 5; ++k) {
            for (int x = 0; x < 3; ++x) {
                int v = kStateValue[h] * kRowWeight[k] * kColWeight[x] / 3;
                if (enemyToMove) v = v * 4 / 3;
                p.At(kBoxKikiState, j, k, x) = Clamp16(v);
            }
        }
    }
}

void MakePieces(CShogiParamPosition& p) {
    for (int kind = 0; kind < 8; ++kind) {
        for (int promoted = 0; promoted < 2; ++promoted)
            p.At(kKomaVal, kind, promoted) = Clamp16(kBoardValue[kind][promoted]);
    }

    // Pawn ranks (位取り): an advanced pawn with support holds ground, the centre pawn most; an
    // advanced one without support is a target. [2 x defended + front clear][edge, centre, other][row]
    for (int defended = 0; defended < 2; ++defended) {
        for (int clear = 0; clear < 2; ++clear) {
            for (int f = 0; f < 3; ++f) {
                for (int row = 0; row < 9; ++row) {
                    int v = 0;
                    if (defended) {
                        constexpr int kRow4[3] = {10, 30, 15};
                        constexpr int kRow3[3] = {5, 20, 10};
                        if (row == 4) v = kRow4[f];
                        if (row == 3) v = kRow3[f];
                    } else if (row == 3) {
                        v = -10;
                    }
                    if (clear && row >= 2 && row <= 4) v += 5;
                    p.At(kFuKurai, 2 * defended + clear, f, row) = Clamp16(v);
                }
            }
        }
    }

    // Silvers: going forward with support is good, stranded up the board is not.
    constexpr int kAdvance[2][9] = {{0, 0, -10, -10, -10, 0, 0, 0, 0}, {0, 0, 15, 20, 20, 15, 10, 5, 0}};
    constexpr int kRetreat[2][9] = {{0, 0, -10, -10, -5, 0, 0, 0, 0}, {0, 0, 5, 5, 5, 5, 0, 0, 0}};
    for (int flag = 0; flag < 2; ++flag) {
        for (int row = 0; row < 9; ++row) {
            p.At(kGinAdvance, flag, row) = Clamp16(kAdvance[flag][row]);
            p.At(kGinRetreat, flag, row) = Clamp16(kRetreat[flag][row]);
        }
    }

    // A piece whose square the enemy attacks more often than its own side is in danger; one the
    // own side holds is a little safer. States: none, own only, equal, own more, enemy more.
    constexpr int kStatePermille[5] = {0, 10, -10, 10, -60};
    for (int c = 0; c < 13; ++c) {
        for (int s = 0; s < 5; ++s)
            p.At(kKikiState, c, s) = Clamp16(kClassValue[c] * kStatePermille[s] / 1000);
    }

    // Files where a pawn can be dropped: near the enemy king it is an attacking resource, near the
    // own king a defensive one.
    constexpr int kNearOwn[9] = {2, 2, 1, 0, 0, 0, 0, 0, 0};
    constexpr int kNearEnemy[9] = {6, 5, 3, 1, 0, 0, 0, 0, 0};
    for (int d = 0; d < 9; ++d) {
        p.At(kFuDropOwnKing, d) = Clamp16(kNearOwn[d]);
        p.At(kFuDropEnemyKing, d) = Clamp16(kNearEnemy[d]);
    }
}

// The king-feature tables the king-safety analysis reads besides those above.
void MakeKingFeatures(CShogiParamPosition& p) {
    // The board's edge is a wall no piece comes through: one or two shut off a side of attack.
    constexpr int kWall[6] = {0, 10, 18, 22, 24, 24};
    for (int n = 0; n < 6; ++n) p.At(kOuWall, n) = Clamp16(kWall[n]);
    // A king that cannot step aside is caught by a rook or a gold from the front. At the edge one
    // side is the wall already, counted there.
    for (int c = 0; c < 9; ++c) {
        p.At(kOuSideLeft, c) = Clamp16(c == 0 ? 0 : -8);
        p.At(kOuSideRight, c) = Clamp16(c == 8 ? 0 : -8);
    }
    // A contested box square in front of an own pawn: the pawn holds it and blocks the file. The
    // square is worth a little more while the own side holds it, a little less once it is lost.
    constexpr int kPawnState[4] = {3, 2, 1, -2};
    constexpr int kRowWeight[5] = {1, 3, 3, 2, 1};
    for (int h = 0; h < 4; ++h) {
        for (int k = 0; k < 5; ++k) {
            for (int x = 0; x < 3; ++x)
                p.At(kBoxKikiStateFu, 1, h, k, x) = Clamp16(kPawnState[h] * kRowWeight[k]);
        }
    }
}

}  // namespace

void MakeDefaultParams(CShogiParamManager& params) {
    for (int phase = 0; phase < 3; ++phase) {
        CShogiParamPhase& p = params.Phase(phase);
        p.m_strName = CShogiParamManager::kSetNames[phase];
        MakePhase(p, phase);
    }
    CShogiParamPosition& pos = params.Position();
    pos.m_strName = CShogiParamManager::kSetNames[CShogiParamManager::kPositionSet];
    pos.Clear();
    MakePieces(pos);
    MakeKingDistance(pos);
    MakeKingSafety(pos);
    MakeKingFeatures(pos);
}

bool WriteDefaultParams(const std::filesystem::path& dir) {
    CShogiParamManager params(dir);
    MakeDefaultParams(params);
    bool ok = true;
    for (int set = 0; set < 4; ++set) {
        if (!params.SaveParam(set, CShogiParamManager::kSetNames[set])) ok = false;
    }
    return ok;
}

}  // namespace marovan
