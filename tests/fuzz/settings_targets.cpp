// The settings file and the evaluation parameter files.
#include <algorithm>
#include <memory>
#include <string>

#include "board/handicap.h"
#include "board/progress.h"
#include "eval/evaluate.h"
#include "eval/param.h"
#include "fuzz/fuzztargets.h"
#include "platform/inifile.h"
#include "platform/text.h"

namespace marovan::fuzz {

void FuzzIni(std::string_view bytes) {
    std::string text;
    if (!DecodeText(bytes, text, "ini")) return;
    CIniFile ini;
    ini.Parse(text);
    ini.GetString("SETTING", "HASH_SIZE", "40", 10);
    ini.SetString("GAME", "SENTE_NAME", "先手\r\n名前");
    ini.DeleteKey("SETTING", "POS_X");
    // A profile as written reads back as the same profile.
    const std::string written = ini.Text();
    CIniFile back;
    back.Parse(written);
    Require(back.Text() == written, "a written profile reads back");
    Require(back.GetString("GAME", "SENTE_NAME", "") == "先手  名前", "a value set is read back");
}

void FuzzParam(std::string_view bytes) {
    // One manager and board for every run: a position set is over a megabyte.
    static auto* manager = new CShogiParamManager("");
    static auto* start = [] {
        auto* board = new CBoard;
        SetHandicap(*board, 0);
        CalcProgress(*board);
        return board;
    }();
    // A run writes the values its bytes cover, from the start of a set: only those need zeroing.
    static size_t written = 0;
    for (int set = 0; set <= CShogiParamManager::kPositionSet; ++set) {
        const std::span<int16_t> values = manager->Values(set);
        std::fill_n(values.begin(), std::min(written, values.size()), int16_t{0});
        manager->ReadParamBytes(set, bytes);
    }
    written = bytes.size() / 2;
    // Whatever the file holds, the evaluation stays within its arithmetic.
    CEvalContext ctx;
    ctx.m_pParam = manager;
    auto board = std::make_unique<CBoard>(*start);
    Evaluate(ctx, *board, nullptr, nullptr, false);
}

}  // namespace marovan::fuzz
