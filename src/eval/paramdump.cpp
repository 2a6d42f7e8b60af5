// "評価関数パラメータ表示": every parameter set as text for the output window.
#include "eval/param.h"
#include "platform/strformat.h"

namespace marovan {

namespace {

// The dashed line frames the whole dump at its start and end in DumpText; kRule comes before each
// parameter set and each heading.
constexpr const char* kDashes = "-----------------------------------------------------\r\n";
constexpr const char* kRule = "============================================\r\n";

// Row labels of the hand-value table, king first; each kind's row holds 18 values.
constexpr const char* kKindNames[8] = {"玉", "飛", "角", "金", "銀", "桂", "香", "歩"};
// The 13 piece classes, unpromoted first and then promoted; kClassNames[c] labels the class index
// c of the position-set tables.
constexpr const char* kClassNames[13] = {"飛", "角", "金",   "銀",   "桂",   "香", "歩",
                                         "龍", "馬", "成銀", "成桂", "成香", "と"};
// The king plus the 13 classes, printed as a header line above the 14-value knight-target rows.
constexpr const char* kKnightTargetNames[14] = {"玉", "飛", "角", "金",   "銀",   "桂",   "香",
                                                "歩", "龍", "馬", "成銀", "成桂", "成香", "と"};
// One label for each 81-value board of kKakoiOuPos, in group order.
constexpr const char* kCastleGroups[6] = {"矢倉", "美濃囲い", "穴熊", "船囲い", "居飛車穴熊", "左美濃"};
// Nine labels, one for each kKakoiAttack value in List order; they also name the 9 columns of the
// per-score table.
constexpr const char* kCastleAttackNames[9] = {
    "[美濃]1段目に自飛車",    "[美濃]61に相手の金がない", "[美濃]玉頭の位",
    "[矢倉]1・2段目に自飛車", "[矢倉]32に相手の金がない", "[矢倉]61に自角",
    "[矢倉]41に自馬",         "[穴熊]1段目に自飛車",      "[船]1段目に自飛車"};
// Attack states indexing the last dimension of kKpRelEnemy and kKomaPosKiki.
constexpr const char* kKikiStates4[4] = {"利きなし", "自分の利き", "相手の利き", "両方の利き"};
// kHandStates and kEmptyStates are combined into 3 x 3 row labels for the tables of attacked empty
// squares around the king.
constexpr const char* kHandStates[3] = {"相手が金を持つ", "相手が銀を持つ", "相手が金銀を持たない"};
constexpr const char* kEmptyStates[3] = {"相手の利きが多い空きあり", "相手の利きが等しい空きあり",
                                         "どちらでもない"};
constexpr const char* kTurnStates[2] = {"★玉側の手番", "★相手の手番"};

// Values of phase sets print with one decimal, those of the position set as integers.
class CDumpWriter {
public:
    // The writer holds a reference, so `out` must outlive it; the dump functions also append to
    // `out` directly, and the text stays in order only because both write into the same string.
    CDumpWriter(std::string& out, bool phase) : m_Out(out), m_bPhase(phase) {}

    void Line(std::string_view text) {
        m_Out += text;
        m_Out += "\r\n";
    }
    void Heading(std::string_view heading) {
        m_Out += kRule;
        Line(heading);
    }
    // Each value takes 6 characters plus a space. Phase sets print 12 as "  12.0 " and the
    // position set prints "    12 "; the value is an integer cast to double, so its decimal is
    // always zero.
    void Value(int v) { m_Out += m_bPhase ? Format("%6.1f ", static_cast<double>(v)) : Format("%6d ", v); }
    void Row(std::string_view label, const int16_t* v, int n) {
        // With an empty label the values start the line with no label and no separating space.
        if (!label.empty()) {
            m_Out += label;
            m_Out += ' ';
        }
        for (int i = 0; i < n; ++i) Value(v[i]);
        m_Out += "\r\n";
    }
    // A table of rows x cols with the row number as label.
    void Grid(const int16_t* v, int rows, int cols) {
        // Row r starts at v + r * cols; for example with 17 columns, row 2 starts at offset 34 and
        // is labelled " 2:".
        for (int r = 0; r < rows; ++r) Row(Format("%2d:", r), v + r * cols, cols);
    }
    // A list: one labelled value a line.
    void List(const int16_t* v, int n, const char* const* labels = nullptr) {
        for (int i = 0; i < n; ++i) {
            // Without labels the index and a colon are printed, e.g. "3:"; given labels must have
            // at least n entries.
            m_Out += labels ? std::string(labels[i]) : Format("%d:", i);
            // Unlike Value, each list value ends its own line.
            m_Out += m_bPhase ? Format("  %6.1f\r\n", static_cast<double>(v[i])) : Format("  %6d\r\n", v[i]);
        }
    }

private:
    std::string& m_Out;
    bool m_bPhase;
};

void DumpPhase(std::string& out, const CShogiParamPhase& p) {
    using namespace param;
    CDumpWriter w(out, true);
    out += kRule;
    out += Format("■パラメータ名 : %s\r\n", p.m_strName.c_str());
    // The named scalar values print as "name:value" with one decimal and no padding, before the
    // first heading.
    for (int i = 0; i < kNamedCount; ++i) {
        out += Format("%s:%.1f\r\n", kNamedNames[i], static_cast<double>(p.m_Values[i]));
    }

    w.Heading("■持ち駒の価値(MOCHIGOMA_VAL)");
    // Kind k occupies 18 values starting at k * 18.
    for (int k = 0; k < 8; ++k) w.Row(kKindNames[k], p.Data(kMochigomaVal) + k * 18, 18);

    w.Heading("■互いの持ち駒の歩の数(MOCHIGOMA_FU_COUNT)");
    for (int a = 0; a < 4; ++a) {
        // Rows 0 to 2 are exact pawn counts in the first player's hand; row 3 covers three or
        // more. Each row holds 4 values.
        w.Row(a < 3 ? Format("先手%d枚:", a) : std::string("先手3枚以上:"), p.Data(kMochigomaFuCount) + a * 4,
              4);
    }

    w.Heading("■持ち駒の種類の数(MOCHIGOMA_TYPE_COUNT)");
    static constexpr const char* kTypeRows[3] = {"○歩を持ってない場合", "○歩を持っている場合", "○歩込み"};
    for (int r = 0; r < 3; ++r) w.Row(kTypeRows[r], p.Data(kMochigomaTypeCount) + r * 8, 8);

    w.Heading("■玉のY位置");
    w.List(p.Data(kOuY), 9);

    w.Heading("■相手側に歩がない筋(Y毎)(FU_RANK_ONE_SIDE)");
    w.List(p.Data(kFuRankOneSide), 9);

    w.Heading("■戦型(囲い)グループごとの玉の位置");
    for (int g = 0; g < 6; ++g) {
        w.Line(std::string("★") + kCastleGroups[g]);
        // Group g occupies 81 values from g * 81, printed as a 9 x 9 grid.
        w.Grid(p.Data(kKakoiOuPos) + g * 81, 9, 9);
    }

    w.Heading("■守りの金銀の総和");
    w.List(p.Data(kKinGinSum), 9);

    w.Heading("■飛べない桂馬 (Y毎)");
    w.List(p.Data(kKeimaCantJump), 9);

    w.Heading("■桂馬の飛び先にある相手駒種類(玉含む)");
    {
        std::string names = "  ";
        // Header naming the 14 target columns of the rows below.
        for (const char* n : kKnightTargetNames) names += Format(" %s", n);
        w.Line(names);
        static constexpr const char* kRows[4] = {"★自分の手番", "★自分の手番 ★相手の利き有", "★相手の手番",
                                                 "★相手の手番 ★相手の利き有"};
        for (int r = 0; r < 4; ++r) {
            w.Line(kRows[r]);
            w.Row("", p.Data(kKeimaTarget) + r * 14, 14);
        }
    }

    w.Heading("●玉の周り(29近傍)の自分と相手の利き数の総和(max31)の組み合わせ (縦軸：自分、横軸：相手)");
    // The sums are capped at 31, so each axis has 32 indices, 0 to 31, and each grid holds 1024
    // values.
    w.Grid(p.Data(kKikiSumOwnEnemy), 32, 32);
    w.Heading("●玉の周り(29近傍)の自分の利き数の総和(max31)の組み合わせ (縦軸：先手、横軸：後手)");
    w.Grid(p.Data(kKikiSumOwn), 32, 32);
    w.Heading("●玉の周り(29近傍)の相手の利き数の総和(max31)の組み合わせ (縦軸：先手、横軸：後手)");
    w.Grid(p.Data(kKikiSumEnemy), 32, 32);

    w.Heading("●相手の囲いに対応した攻め");
    w.List(p.Data(kKakoiAttack), 9, kCastleAttackNames);
    w.Heading("●相手の囲いに対応した攻め(囲いスコア毎)");
    // Eight score bands labelled m * 32 (0, 32, ... 224); each row holds the 9 castle-attack
    // values for that band.
    for (int m = 0; m < 8; ++m) w.Row(Format("スコア%3d:", m * 32), p.Data(kKakoiAttackScore) + m * 9, 9);

    w.Heading("●相手が矢倉の場合に31の自分の利きの総数");
    static constexpr const char* kAttackCounts[6] = {
        "利き1:", "利き2:", "利き3:", "利き4:", "利き5:", "利き6以上:"};
    w.List(p.Data(kYagura31), 6, kAttackCounts);
    w.Heading("●相手が矢倉の場合に31の自分の利きの総数(囲いスコア毎)");
    // The same eight bands, each with the 6 attack-count values in the order of kAttackCounts.
    for (int m = 0; m < 8; ++m) w.Row(Format("スコア%3d:", m * 32), p.Data(kYagura31Score) + m * 6, 6);
}

// A 9 x 9 board of values seen by the owner, row 0 at the top; `marked` (own-view square) shows as
// the king.
void Board(std::string& out, const int16_t* v, int marked) {
    for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < 9; ++c) {
            // The marked square prints "[玉]" in place of its value; for example marked = 9 * (0 +
            // 5) + 3 = 48 replaces row 5, column 3.
            const int sq = 9 * r + c;
            out += sq == marked ? std::string("  [玉] ") : Format("%6d ", v[sq]);
        }
        out += "\r\n";
    }
}

void DumpPosition(std::string& out, const CShogiParamPosition& p) {
    using namespace param;
    CDumpWriter w(out, false);
    out += kRule;
    out += Format("■パラメータ名 : %s\r\n", p.m_strName.c_str());

    out += "\r\n■駒の価値\r\n";
    for (int promoted = 0; promoted < 2; ++promoted) {
        // The king column is the literal 999; kinds 1 to 7 come from Get(kKomaVal, kind,
        // promoted). Row 0 holds board pieces and row 1 promoted ones, each tagged by the trailing
        // "//" text.
        out +=
            Format(" 999, %4d, %4d, %4d, %4d, %4d, %4d, %4d,  ", p.Get(kKomaVal, 1, promoted),
                   p.Get(kKomaVal, 2, promoted), p.Get(kKomaVal, 3, promoted), p.Get(kKomaVal, 4, promoted),
                   p.Get(kKomaVal, 5, promoted), p.Get(kKomaVal, 6, promoted), p.Get(kKomaVal, 7, promoted));
        out += promoted ? "// 成\r\n" : "// 盤駒\r\n";
    }

    w.Heading("■KP相対(自駒)");
    for (int c = 0; c < 13; ++c) {
        w.Line(std::string("★") + kClassNames[c]);
        // Each class has a 9 x 17 block, so class c starts at c * 153.
        w.Grid(p.Data(kKpRelOwn) + c * 9 * 17, 9, 17);
    }

    w.Heading("■KP相対(相手駒)");
    static constexpr const char* kTurnBlocks[3] = {"★自分(駒側)の手番", "★相手(玉側)の手番", "★手番考慮なし"};
    for (int t = 0; t < 3; ++t) {
        w.Line(kTurnBlocks[t]);
        for (int c = 0; c < 13; ++c) {
            for (int k = 0; k < 4; ++k) {
                w.Line(std::string("★") + kClassNames[c] + " " + kKikiStates4[k]);
                for (int x = 0; x < 9; ++x) {
                    out += Format("%2d:", x);
                    // Values are read through Get with the index order turn, class, x, y, attack
                    // state. Each x row prints 17 y values, repeated for the three turn blocks.
                    for (int y = 0; y < 17; ++y) w.Value(p.Get(kKpRelEnemy, t, c, x, y, k));
                    out += "\r\n";
                }
            }
        }
    }

    w.Heading("■KP絶対(自駒)");
    for (int kr = 0; kr < 4; ++kr) {
        for (int kc = 0; kc < 9; ++kc) {
            // Only king rows kr 0 to 3 are dumped, meaning own-view rows 5 to 8. The label shows
            // file 9 - kc and rank kr + 6, so kr = 0, kc = 0 prints "96".
            out += Format("●玉位置: %d%d\r\n", 9 - kc, kr + 5 + 1);
            for (int c = 0; c < 13; ++c) {
                w.Line(std::string("★") + kClassNames[c]);
                // ParamIndex with (kr, kc, c, 0) gives the start of that class's 81-value board;
                // the king's own square 9 * (kr + 5) + kc is marked.
                Board(out, p.m_Values.data() + ParamIndex(kPositionArrays[kKpAbsOwn], kr, kc, c, 0),
                      9 * (kr + 5) + kc);
            }
        }
    }

    w.Heading("■KK絶対");
    for (int kr = 0; kr < 4; ++kr) {
        for (int kc = 0; kc < 9; ++kc) {
            out += Format("●先手玉位置: %d%d\r\n", 9 - kc, kr + 5 + 1);
            for (int r = 0; r < 9; ++r) {
                for (int c = 0; c < 9; ++c) {
                    // Only rows 0 to 3 are read from kKkAbs; rows 4 to 8 print "・".
                    out += r < 4 ? Format("%6d ", p.Get(kKkAbs, kr, kc, r, c)) : std::string("   ・  ");
                }
                out += "\r\n";
            }
        }
    }

    w.Heading("■歩の位取り評価表");
    static constexpr const char* kFuStates[4] = {"★利きなし 前が空いていない", "★利きなし 前が空いている",
                                                 "★利きあり 前が空いていない", "★利きあり 前が空いている"};
    static constexpr const char* kFuFiles[3] = {"端  ", "中心", "その他"};
    for (int s = 0; s < 4; ++s) {
        w.Line(kFuStates[s]);
        // Blocks of 9 at (s * 3 + f) * 9; for example s = 1, f = 2 starts at 45.
        for (int f = 0; f < 3; ++f) w.Row(kFuFiles[f], p.Data(kFuKurai) + (s * 3 + f) * 9, 9);
    }

    w.Heading("■銀の前進");
    w.Line("●前の３マスで利きが勝って:");
    // The first 9 values are for "not winning", the next 9 for "winning"; kGinRetreat uses the
    // same layout.
    w.Row("いない", p.Data(kGinAdvance), 9);
    w.Row("いる  ", p.Data(kGinAdvance) + 9, 9);
    w.Heading("■銀の後退");
    w.Line("●後ろの２マスで利きが勝って:");
    w.Row("いない", p.Data(kGinRetreat), 9);
    w.Row("いる  ", p.Data(kGinRetreat) + 9, 9);

    w.Heading("■王の守り");
    w.Line("●玉の周りの壁");
    w.Row("", p.Data(kOuWall), 6);
    w.Line("●玉の周りの相手の利きがない空き");
    w.Row("内側", p.Data(kOuSafeEmptyInner), 6);
    w.Row("外側", p.Data(kOuSafeEmptyOuter), 6);
    w.Line("●玉の開放度");
    // 32 values: the first 16 are for non-corner squares, the next 16 for corner squares.
    w.Row("隅以外", p.Data(kOuOpen), 16);
    w.Row("隅    ", p.Data(kOuOpen) + 16, 16);

    w.Line("●玉の周りの相手の利きがある空き");
    for (int t = 0; t < 2; ++t) {
        w.Line(kTurnStates[t]);
        for (int h = 0; h < 3; ++h) {
            for (int a = 0; a < 3; ++a) {
                w.Row(std::string(kHandStates[h]) + " " + kEmptyStates[a],
                      p.Data(kOuAttackedEmptyTurn) + ((t * 3 + h) * 3 + a) * 5, 5);
            }
        }
    }
    w.Line("★手番考慮なし");
    for (int h = 0; h < 3; ++h) {
        for (int a = 0; a < 3; ++a) {
            w.Row(std::string(kHandStates[h]) + " " + kEmptyStates[a],
                  p.Data(kOuAttackedEmpty) + (h * 3 + a) * 5, 5);
        }
    }

    w.Line("●玉の周りに空きがあっても移動できない場合");
    for (int t = 0; t < 2; ++t) {
        w.Line(kTurnStates[t]);
        // Three values per turn and hand state, at (t * 3 + h) * 3.
        for (int h = 0; h < 3; ++h) w.Row(kHandStates[h], p.Data(kOuNoEscapeTurn) + (t * 3 + h) * 3, 3);
    }
    w.Line("★手番考慮なし");
    for (int h = 0; h < 3; ++h) w.Row(kHandStates[h], p.Data(kOuNoEscape) + h * 3, 3);

    w.Line("●玉の周りの相手の利きの数");
    static constexpr const char* kKikiRows[3] = {"逃げ場なし", "利き負け", "利き同数"};
    for (int t = 0; t < 2; ++t) {
        w.Line(kTurnStates[t]);
        for (int r = 0; r < 3; ++r) w.Row(kKikiRows[r], p.Data(kOuKikiCountTurn) + (t * 3 + r) * 5, 5);
    }
    w.Line("★手番考慮なし");
    for (int r = 0; r < 3; ++r) w.Row(kKikiRows[r], p.Data(kOuKikiCount) + r * 5, 5);

    w.Line("●玉が左右に動けない(玉のX座標別)");
    w.Row("左", p.Data(kOuSideLeft), 9);
    w.Row("右", p.Data(kOuSideRight), 9);

    w.Line("●玉8近傍の相手の利きパターン");
    // 16 x 16 grid of 256 pattern values.
    w.Grid(p.Data(kOuKikiPattern), 16, 16);

    w.Line("●玉の周り(29近傍)の自分の利き");
    for (int n = 0; n < 6; ++n) {
        w.Line(Format("利き%d", n));
        // Each attack count n has a 5 x 3 box of 15 values at n * 15; kBoxEnemyKiki has the same
        // layout.
        w.Grid(p.Data(kBoxOwnKiki) + n * 15, 5, 3);
    }
    w.Line("●玉の周り(29近傍)の相手の利き");
    for (int n = 0; n < 6; ++n) {
        w.Line(Format("利き%d", n));
        w.Grid(p.Data(kBoxEnemyKiki) + n * 15, 5, 3);
    }
    w.Line("●玉の周り(29近傍)の利き状態 ※相手の利きがある場合");
    for (int j = 0; j < 16; ++j) {
        w.Line(Format("[%d]", j));
        w.Grid(p.Data(kBoxKikiState) + j * 15, 5, 3);
    }
    for (int i = 0; i < 2; ++i) {
        for (int h = 0; h < 4; ++h) {
            w.Line(Format("[歩%d][%d]", i, h));
            // 15-value boxes at (i * 4 + h) * 15 for the 2 x 4 pawn variants.
            w.Grid(p.Data(kBoxKikiStateFu) + (i * 4 + h) * 15, 5, 3);
        }
    }

    w.Heading("■盤上の駒位置、その駒への相手と自分の利き有無");
    for (int c = 0; c < 13; ++c) {
        for (int k = 0; k < 4; ++k) {
            w.Line(std::string("★") + kClassNames[c] + " " + kKikiStates4[k]);
            for (int r = 0; r < 9; ++r) {
                out += Format("%2d:", r);
                // Index order is class, square 9 * r + col, attack state.
                for (int col = 0; col < 9; ++col) w.Value(p.Get(kKomaPosKiki, c, 9 * r + col, k));
                out += "\r\n";
            }
        }
    }

    // Column header appended to each class line; each row below holds five relation values in this
    // order.
    static constexpr const char* kRelations = "     斜め前     前     横   後ろ 斜め後ろ";
    w.Heading("■隣接する２駒関係(自駒)");
    for (int c = 0; c < 13; ++c) {
        w.Line(std::string("★") + kClassNames[c] + kRelations);
        // c is the piece whose line is printed and d the neighbour class labelling the row; offset
        // (c * 13 + d) * 5.
        for (int d = 0; d < 13; ++d) w.Row(kClassNames[d], p.Data(kAdjOwn) + (c * 13 + d) * 5, 5);
    }
    w.Heading("■隣接する２駒関係(相手駒)");
    static constexpr const char* kAdjTurns[2] = {"★駒側の手番", "★相手の手番"};
    for (int t = 0; t < 2; ++t) {
        w.Line(kAdjTurns[t]);
        for (int c = 0; c < 13; ++c) {
            w.Line(std::string("★") + kClassNames[c] + kRelations);
            for (int d = 0; d < 13; ++d)
                w.Row(kClassNames[d], p.Data(kAdjEnemy) + ((t * 13 + c) * 13 + d) * 5, 5);
        }
    }

    w.Heading("■駒の種類ごとの利き状態");
    for (int c = 0; c < 13; ++c) w.Row(kClassNames[c], p.Data(kKikiState) + c * 5, 5);
    w.Heading("■駒の種類ごとの利き状態(Y毎)");
    for (int c = 0; c < 13; ++c) {
        w.Line(std::string("★") + kClassNames[c]);
        // Five states per class, each with 9 values, at (c * 5 + s) * 9.
        for (int s = 0; s < 5; ++s) w.Row(Format("状態%d:", s), p.Data(kKikiStateY) + (c * 5 + s) * 9, 9);
    }

    w.Heading("■歩を打てる筋の玉とのX軸の相対位置");
    w.Row("自玉  ", p.Data(kFuDropOwnKing), 9);
    w.Row("相手玉", p.Data(kFuDropEnemyKing), 9);
}

}  // namespace

// The phase sets are dumped first, in m_Phase order, then the single position set, all inside one
// pair of dashed lines.
std::string CShogiParamManager::DumpText() const {
    std::string out;
    out += kDashes;
    out += "■思考ルーチンパラメータ\r\n";
    for (const CShogiParamPhase& p : m_Phase) DumpPhase(out, p);
    DumpPosition(out, m_Pos);
    out += kDashes;
    return out;
}

}  // namespace marovan
