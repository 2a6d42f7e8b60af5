#pragma once
// The evaluation's numbers: three phase sets (P0 opening, P1 middle game, P2 endgame) with one
// layout, and the position set PC. Each set is a flat run of 16-bit values exactly as its file
// holds them; the tables below name every array in it, so the evaluation reads a value by array
// and indices, and a learner can walk every parameter by name without knowing the file layout.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marovan {

// One array of a parameter set.
struct CParamArray {
    const char* m_pszName;  // identifier for code, tools and learners
    int m_nBlock;           // arrays of one block are read and written with one call
    int m_nDimCount;
    int m_nDim[7];
    int m_nOffset = 0;  // first value, counted in values from the start of the set

    constexpr int Size() const {
        int n = 1;
        for (int i = 0; i < m_nDimCount; ++i) n *= m_nDim[i];
        return n;
    }
};

namespace param {

// The named parameters at the head of every phase set, in file order.
enum Named : int {
    KOMA_KOKAN_K,
    OUTE,
    OUTE_AVOID1,
    OUTE_AVOID2,
    OUTE_AVOID3,
    OUTE_AVOID4,
    OUTE_AVOID_MANY,
    OUTE_KOMA_CAN_GET,
    OUTE_TOBI_KOMA,
    NARI_K,
    KAKOI_K,
    KAKOI_BASE,
    OPENING_TPT_K,
    OPENING_TPT_FREQ,
    OU_DIFFENCE_HASAMI1,
    OU_DIFFENCE_HASAMI2,
    OU_DIFFENCE_EXIST_FU,
    TEBAN_K,
    KEIMA_OUTE,
    GYOKUTOU_KIN_OUTE,
    FU_KIRE_KYOSHA,
    HISHA_FREE_FORW,
    HISHA_FREE_HORZ,
    HISHA_FREE_BACK,
    HISHA_CANT_MOVE,
    KAKU_POS,
    KAKU_FREE_FORW,
    KAKU_FREE_BACK,
    KAKU_CANT_MOVE,
    KAKU_HEAD_DIFFENCE,
    KYOSHA_FREE_K,
    KYOSHA_PIN_K,
    OU_KAKU_SUJI_K,
    OU_HISHA_SUJI_K,
    OU_KYOSHA_SUJI_K,
    OU_HISHA_KYORI_K,
    OU_KIN_GIN_K,
    NYUGYOKU_DEF_HARD,
    NYUGYOKU_DEF_SOFT,
    NYUGYOKU_OU_Y,
    OU_SUJI_UCHI_FU,
    FU_KIRE,
    ONE_SIDE_RYU,
    ONE_SIDE_UMA,
    KEIMA_NOT_MOVABLE,
    kNamedCount
};

inline constexpr std::array<const char*, kNamedCount> kNamedNames = {
    "KOMA_KOKAN_K",
    "OUTE",
    "OUTE_AVOID1",
    "OUTE_AVOID2",
    "OUTE_AVOID3",
    "OUTE_AVOID4",
    "OUTE_AVOID_MANY",
    "OUTE_KOMA_CAN_GET",
    "OUTE_TOBI_KOMA",
    "NARI_K",
    "KAKOI_K",
    "KAKOI_BASE",
    "OPENING_TPT_K",
    "OPENING_TPT_FREQ",
    "OU_DIFFENCE_HASAMI1",
    "OU_DIFFENCE_HASAMI2",
    "OU_DIFFENCE_EXIST_FU",
    "TEBAN_K",
    "KEIMA_OUTE",
    "GYOKUTOU_KIN_OUTE",
    "FU_KIRE_KYOSHA",
    "HISHA_FREE_FORW",
    "HISHA_FREE_HORZ",
    "HISHA_FREE_BACK",
    "HISHA_CANT_MOVE",
    "KAKU_POS",
    "KAKU_FREE_FORW",
    "KAKU_FREE_BACK",
    "KAKU_CANT_MOVE",
    "KAKU_HEAD_DIFFENCE",
    "KYOSHA_FREE_K",
    "KYOSHA_PIN_K",
    "OU_KAKU_SUJI_K",
    "OU_HISHA_SUJI_K",
    "OU_KYOSHA_SUJI_K",
    "OU_HISHA_KYORI_K",
    "OU_KIN_GIN_K",
    "NYUGYOKU_DEF_HARD",
    "NYUGYOKU_DEF_SOFT",
    "NYUGYOKU_OU_Y",
    "OU_SUJI_UCHI_FU",
    "FU_KIRE",
    "ONE_SIDE_RYU",
    "ONE_SIDE_UMA",
    "KEIMA_NOT_MOVABLE",
};

// Arrays of a phase set, in file order.
enum PhaseArray : int {
    kNamed,               // [45] the named parameters above
    kMochigomaVal,        // [kind 0..7][count - 1]: value of holding that many; row 0 unused
    kMochigomaFuCount,    // [先手's hand pawns, 3 = three or more][後手's]
    kMochigomaTypeCount,  // [no pawn in hand, pawn in hand, pawns included][kinds held]
    kOuY,                 // [king's own-view row]
    kFuRankOneSide,       // [pawn's own-view row], file without an enemy pawn
    kKakoiOuPos,          // [castle group][king's own-view square]
    kKinGinSum,           // [golds and silvers near the king]
    kKeimaCantJump,       // [knight's own-view row]
    kKeimaTarget,         // [own turn 0 / enemy turn 2, +1 when defended][target: king, rook .. と]
    kKikiSumOwnEnemy,     // [own total][enemy total] around one king
    kKikiSumOwn,          // [先手's own total][後手's own total]
    kKikiSumEnemy,        // [enemy total around 後手's king][around 先手's king]
    kKakoiAttack,         // [pattern]
    kKakoiAttackScore,    // [castle score / 32][pattern]
    kYagura31,            // [attacks on 31 - 1]
    kYagura31Score,       // [castle score / 32][attacks on 31 - 1]
    kPhaseArrayCount
};

// Arrays of the position set, in file order. Piece classes: rook 0 .. と 12.
enum PositionArray : int {
    kKomaVal,     // [kind][unpromoted, promoted]
    kKpRelOwn,    // [class][file distance to own king][rank difference + 8]
    kKpRelEnemy,  // [owner to move, king side to move, either][class][file dist][rank diff + 8][attacks]
    kKpAbsOwn,    // [king row - 5][king column][class][own-view square]
    kKkAbs,       // [先手 king row - 5][column][後手 king row][column]
    kKpp24,       // [26][5][3][2][13][5][5]
    kFuKurai,     // [2 x defended + front clear][edge, centre, other][row]
    kGinAdvance,  // [front flag][row]
    kGinRetreat,  // [back flag][row]
    kOuWall,      // [walls]
    kOuSafeEmptyInner,     // [count]
    kOuSafeEmptyOuter,     // [count]
    kOuOpen,               // [corner][openness]
    kOuAttackedEmptyTurn,  // [not to move][hand state][attacked state][count - 1]
    kOuAttackedEmpty,      // [hand state][attacked state][count - 1]
    kOuNoEscapeTurn,       // [not to move][hand state][attacked state]
    kOuNoEscape,           // [hand state][attacked state]
    kOuKikiCountTurn,      // [not to move][no escape, losing, equal][count - 1]
    kOuKikiCount,          // [no escape, losing, equal][count - 1]
    kOuSideLeft,           // [king's own-view column]
    kOuSideRight,          // [king's own-view column]
    kOuKikiPattern,        // [8-bit pattern]
    kBoxOwnKiki,           // [attacks, max 5][box row][file distance]
    kBoxEnemyKiki,         // [attacks, max 5][box row][file distance]
    kBoxKikiState,         // [16][box row][file distance]
    kBoxKikiStateFu,       // [pawn behind][state][box row][file distance]
    kKomaPosKiki,          // [class][own-view square][own + 2 x enemy attack]
    kAdjOwn,               // [class][neighbour class][relation]
    kAdjEnemy,             // [owner to move 0 / not 1][class][neighbour class][relation]
    kKikiState,            // [class][state]
    kKikiStateY,           // [class][state][row]
    kFuDropOwnKing,        // [distance to own king's file]
    kFuDropEnemyKing,      // [distance to enemy king's file]
    kPositionArrayCount
};

}  // namespace param

namespace param_detail {
template <size_t N>
constexpr std::array<CParamArray, N> Laid(std::array<CParamArray, N> arrays) {
    int offset = 0;
    for (CParamArray& a : arrays) {
        a.m_nOffset = offset;
        offset += a.Size();
    }
    return arrays;
}
}  // namespace param_detail

inline constexpr std::array<CParamArray, param::kPhaseArrayCount> kPhaseArrays =
    param_detail::Laid<param::kPhaseArrayCount>({{
        {"NAMED", 0, 1, {45}},
        {"MOCHIGOMA_VAL", 1, 2, {8, 18}},
        {"MOCHIGOMA_FU_COUNT", 2, 2, {4, 4}},
        {"MOCHIGOMA_TYPE_COUNT", 3, 2, {3, 8}},
        {"OU_Y", 4, 1, {9}},
        {"FU_RANK_ONE_SIDE", 5, 1, {9}},
        {"KAKOI_OU_POS", 6, 2, {6, 81}},
        {"KIN_GIN_SUM", 7, 1, {9}},
        {"KEIMA_CANT_JUMP", 8, 1, {9}},
        {"KEIMA_TARGET", 9, 2, {4, 14}},
        {"KIKI_SUM_OWN_ENEMY", 10, 2, {32, 32}},
        {"KIKI_SUM_OWN", 11, 2, {32, 32}},
        {"KIKI_SUM_ENEMY", 12, 2, {32, 32}},
        {"KAKOI_ATTACK", 13, 1, {9}},
        {"KAKOI_ATTACK_SCORE", 14, 2, {8, 9}},
        {"YAGURA31", 15, 1, {6}},
        {"YAGURA31_SCORE", 16, 2, {8, 6}},
    }});

inline constexpr std::array<CParamArray, param::kPositionArrayCount> kPositionArrays =
    param_detail::Laid<param::kPositionArrayCount>({{
        {"KOMA_VAL", 0, 2, {8, 2}},
        {"KP_REL_OWN", 1, 3, {13, 9, 17}},
        {"KP_REL_ENEMY", 2, 5, {3, 13, 9, 17, 4}},
        {"KP_ABS_OWN", 3, 4, {4, 9, 13, 81}},
        {"KK_ABS", 4, 4, {4, 9, 4, 9}},
        {"KPP24", 5, 7, {26, 5, 3, 2, 13, 5, 5}},
        {"FU_KURAI", 6, 3, {4, 3, 9}},
        {"GIN_ADVANCE", 7, 2, {2, 9}},
        {"GIN_RETREAT", 8, 2, {2, 9}},
        {"OU_WALL", 9, 1, {6}},
        {"OU_SAFE_EMPTY_INNER", 10, 1, {6}},
        {"OU_SAFE_EMPTY_OUTER", 10, 1, {6}},
        {"OU_OPEN", 11, 2, {2, 16}},
        {"OU_ATTACKED_EMPTY_TURN", 12, 4, {2, 3, 3, 5}},
        {"OU_ATTACKED_EMPTY", 12, 3, {3, 3, 5}},
        {"OU_NO_ESCAPE_TURN", 13, 3, {2, 3, 3}},
        {"OU_NO_ESCAPE", 13, 2, {3, 3}},
        {"OU_KIKI_COUNT_TURN", 14, 3, {2, 3, 5}},
        {"OU_KIKI_COUNT", 14, 2, {3, 5}},
        {"OU_SIDE_LEFT", 15, 1, {9}},
        {"OU_SIDE_RIGHT", 15, 1, {9}},
        {"OU_KIKI_PATTERN", 16, 1, {256}},
        {"BOX_OWN_KIKI", 17, 3, {6, 5, 3}},
        {"BOX_ENEMY_KIKI", 18, 3, {6, 5, 3}},
        {"BOX_KIKI_STATE", 19, 3, {16, 5, 3}},
        {"BOX_KIKI_STATE_FU", 19, 4, {2, 4, 5, 3}},
        {"KOMA_POS_KIKI", 20, 3, {13, 81, 4}},
        {"ADJ_OWN", 21, 3, {13, 13, 5}},
        {"ADJ_ENEMY", 22, 4, {2, 13, 13, 5}},
        {"KIKI_STATE", 23, 2, {13, 5}},
        {"KIKI_STATE_Y", 24, 3, {13, 5, 9}},
        {"FU_DROP_OWN_KING", 25, 1, {9}},
        {"FU_DROP_ENEMY_KING", 25, 1, {9}},
    }});

namespace param_detail {
template <size_t N>
constexpr int Total(const std::array<CParamArray, N>& arrays) {
    return arrays[N - 1].m_nOffset + arrays[N - 1].Size();
}
}  // namespace param_detail

inline constexpr int kPhaseSetValues = param_detail::Total(kPhaseArrays);
inline constexpr int kPositionSetValues = param_detail::Total(kPositionArrays);
static_assert(kPhaseSetValues * 2 == 8028, "phase-set file size");
static_assert(kPositionSetValues * 2 == 654414, "position-set file size");

// Flat index of one value: the array's offset plus its row-major position.
template <class... I>
constexpr int ParamIndex(const CParamArray& a, I... idx) {
    assert(static_cast<int>(sizeof...(I)) == a.m_nDimCount);
    int v = 0;
    int k = 0;
    ((assert(static_cast<int>(idx) >= 0 && static_cast<int>(idx) < a.m_nDim[k]),
      v = v * a.m_nDim[k++] + static_cast<int>(idx)),
     ...);
    return a.m_nOffset + v;
}

// The array of that name in a phase set (position = false) or the position set; null when unknown.
const CParamArray* FindParamArray(bool position, std::string_view name);

// One phase set (P0, P1 or P2).
struct CShogiParamPhase {
    std::string m_strName;
    std::array<int16_t, kPhaseSetValues> m_Values{};

    int16_t Named(param::Named n) const { return m_Values[n]; }
    int16_t& Named(param::Named n) { return m_Values[n]; }
    template <class... I>
    int16_t Get(param::PhaseArray a, I... idx) const {
        return m_Values[ParamIndex(kPhaseArrays[a], idx...)];
    }
    template <class... I>
    int16_t& At(param::PhaseArray a, I... idx) {
        return m_Values[ParamIndex(kPhaseArrays[a], idx...)];
    }
    const int16_t* Data(param::PhaseArray a) const { return m_Values.data() + kPhaseArrays[a].m_nOffset; }
    void Clear() { m_Values.fill(0); }
};

// The position set PC.
struct CShogiParamPosition {
    std::string m_strName;
    std::vector<int16_t> m_Values = std::vector<int16_t>(kPositionSetValues, 0);

    template <class... I>
    int16_t Get(param::PositionArray a, I... idx) const {
        return m_Values[ParamIndex(kPositionArrays[a], idx...)];
    }
    template <class... I>
    int16_t& At(param::PositionArray a, I... idx) {
        return m_Values[ParamIndex(kPositionArrays[a], idx...)];
    }
    const int16_t* Data(param::PositionArray a) const {
        return m_Values.data() + kPositionArrays[a].m_nOffset;
    }
    void Clear() { std::fill(m_Values.begin(), m_Values.end(), int16_t{0}); }
};

// Owns the four sets for the life of the program; the search threads only read them.
class CShogiParamManager {
public:
    static constexpr int kPositionSet = 3;  // sets 0..2 are P0..P2
    static constexpr std::array<const char*, 4> kSetNames = {"P0", "P1", "P2", "PC"};

    explicit CShogiParamManager(std::filesystem::path dataDir);

    // Clears and reads P0, P1, P2 and then PC. True when all four were read completely.
    bool Load();
    // Clears set `set` (0..3) and reads it from the file of `name`; the set takes that name.
    // False when the file cannot be opened or is short; a short file keeps what it had.
    bool ReadParam(int set, std::string_view name);
    // The same, the set chosen by the name's first two characters ("P0", "P1", "P2", "PC").
    bool ReadParam(std::string_view name);
    // Fills set `set` (0..3) from the bytes of its file, block by block; false when a block is short.
    bool ReadParamBytes(int set, std::string_view bytes);
    // Writes set `set` to the file of `name`; the set takes that name.
    bool SaveParam(int set, std::string_view name);
    // Writes the four sets as "P0_", "P1_", "P2_", "PC_", so that the files in use stay untouched.
    bool SaveAll();

    // "評価関数パラメータ表示": the text of every set but the KPP table, and writing it to the output.
    std::string DumpText() const;
    void Dump() const;

    static std::filesystem::path ParamPath(const std::filesystem::path& dataDir, std::string_view name);

    const std::filesystem::path& DataDir() const { return m_DataDir; }
    const CShogiParamPhase& Phase(int i) const { return m_Phase[i]; }
    CShogiParamPhase& Phase(int i) { return m_Phase[i]; }
    const std::array<CShogiParamPhase, 3>& Phases() const { return m_Phase; }
    const CShogiParamPosition& Position() const { return m_Pos; }
    CShogiParamPosition& Position() { return m_Pos; }

    // A set's values and name, by set number, for code that treats all four alike.
    std::span<int16_t> Values(int set);
    std::span<const int16_t> Values(int set) const;
    const std::string& Name(int set) const;
    void Clear(int set);

private:
    std::filesystem::path m_DataDir;
    std::array<CShogiParamPhase, 3> m_Phase;
    CShogiParamPosition m_Pos;
};

}  // namespace marovan
