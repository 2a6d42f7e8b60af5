// marovan-cli position [--sfen SFEN | --diagram FILE | --csa FILE] [--moves M1 M2 ...]
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "board/positiontext.h"
#include "board/sfen.h"
#include "cli/args.h"
#include "cli/command.h"
#include "platform/text.h"

namespace marovan::cli {

namespace {

constexpr const char* kUsage =
    "usage: marovan-cli position [--sfen SFEN | --diagram FILE | --csa FILE] [--moves M1 M2 ...]\n";
// A position file is a few hundred bytes; anything this large is not one.
constexpr size_t kMaxPositionFile = 1 << 20;

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// On failure the reader's message is printed, or the file name alone when the reader gave none.
bool ReadPositionFile(const std::string& name, std::string& text) {
    std::string error;
    if (!ReadTextFile(name, text, &error, false, kMaxPositionFile)) {
        std::fprintf(stderr, "marovan-cli: %s\n", error.empty() ? name.c_str() : error.c_str());
        return false;
    }
    return true;
}

int Position(const std::vector<std::string>& args) {
    CPositionArgs position;
    std::string file;
    bool haveFile = false, csa = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // One source of the position: --sfen, --diagram or --csa.
        const bool source = a == "--sfen" || a == "--diagram" || a == "--csa";
        if (source && (position.m_bHaveSfen || haveFile)) return Usage();
        bool bad = false;
        if (TakePositionOption(args, i, position, bad)) {
            if (bad) return Usage();
        } else if (TakeValue(args, i, "--diagram", file) || TakeValue(args, i, "--csa", file)) {
            haveFile = true;
            csa = a == "--csa";
        } else {
            return Usage();
        }
    }

    auto board = std::make_unique<CBoard>();
    // Without a file, the start comes from --sfen or the starting position. In both cases --moves
    // is played afterwards.
    if (!haveFile) {
        if (!SetUpStart(position, *board)) return kExitRefused;
    } else {
        std::string text;
        if (!ReadPositionFile(file, text)) return kExitRefused;
        // The reader has written its one error line.
        if (!(csa ? ReadCSABoard(*board, text) : BoardInit(*board, text))) return kExitRefused;
    }
    if (!PlayUsiMoves(*board, position.m_Moves)) return kExitRefused;

    std::fputs(WithoutCarriageReturns(GetBoardDiagram(*board, true)).c_str(), stdout);
    std::printf("sfen %s\n", GetStandardSFEN(*board).c_str());
    // After the diagram and SFEN come the board hash (16 hex digits), the packed hand (8 hex
    // digits) and the side to move.
    std::printf("hash %016" PRIx64 "\n", board->m_nHash);
    std::printf("hand %08" PRIx32 "\n", board->m_nMochigomaPack);
    std::printf("side %d\n", board->m_nSide);
    return kExitOk;
}

CliCommand reg("position",
               "position [--sfen SFEN | --diagram FILE | --csa FILE] [--moves M1 M2 ...]   show a position",
               &Position);

}  // namespace

}  // namespace marovan::cli
