#pragma once
// The USI option "Strategy": romaji names of the strategy forms the engine may be asked to build.
namespace marovan {

struct CUsiStrategy {
    const char* romaji;
    const char* name;  // the wanted name of the form choice
};

inline constexpr CUsiStrategy kUsiStrategies[] = {
    {"All", "全戦型"},       {"Ibisha", "居飛車"}, {"Furibisha", "振り飛車"}, {"Yagura", "矢倉"},
    {"Mino", "美濃囲い"},    {"Anaguma", "穴熊"},  {"Funagakoi", "船囲い"},   {"IbishaAnaguma", "居飛車穴熊"},
    {"HidariMino", "左美濃"}};

}  // namespace marovan
