// The position readers: SFEN with USI moves after it, board diagrams and CSA position lines.
#include <algorithm>
#include <memory>
#include <string>

#include "board/positiontext.h"
#include "board/sfen.h"
#include "fuzz/fuzztargets.h"
#include "platform/text.h"

namespace marovan::fuzz {

namespace {

// The first line and the rest.
std::pair<std::string_view, std::string_view> FirstLine(std::string_view text) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return {text, {}};
    return {text.substr(0, end), text.substr(end + 1)};
}

bool SamePosition(const CBoard& a, const CBoard& b) {
    return a.m_nHash == b.m_nHash && a.m_nMochigomaPack == b.m_nMochigomaPack && a.m_nSide == b.m_nSide;
}

// A position file's bytes, decoded as the program reads the file; the position read must read back
// from what the writer makes of it.
void ReadPositionFile(std::string_view bytes, int (*read)(CBoard&, std::string_view),
                      std::string (*write)(const CBoard&), const char* promise) {
    std::string text;
    if (!DecodeText(bytes, text, "position")) return;
    auto board = std::make_unique<CBoard>();
    if (!read(*board, text)) return;
    auto back = std::make_unique<CBoard>();
    Require(read(*back, write(*board)) && SamePosition(*back, *board), promise);
}

}  // namespace

void FuzzSfen(std::string_view bytes) {
    // Line one: the position; then USI moves separated by blanks or line ends.
    const auto [sfen, moves] = FirstLine(bytes);
    auto board = std::make_unique<CBoard>();
    if (!ReadSFEN(*board, sfen)) return;
    size_t i = 0;
    while (i < moves.size()) {
        const size_t end = std::min(moves.find_first_of(" \n", i), moves.size());
        CSST m;
        if (!ReadUsiMove(*board, moves.substr(i, end - i), m)) break;
        board->Move(m);
        board->CommitMoves();
        i = end + 1;
    }
    auto back = std::make_unique<CBoard>();
    const std::string written = GetStandardSFEN(*board);
    Require(ReadSFEN(*back, written) && GetStandardSFEN(*back) == written, "a written SFEN reads back");
}

void FuzzDiagram(std::string_view bytes) {
    ReadPositionFile(
        bytes, &BoardInit, [](const CBoard& b) { return GetBoardDiagram(b, false); },
        "a written diagram reads back");
}

void FuzzCsaPosition(std::string_view bytes) {
    ReadPositionFile(
        bytes, &ReadCSABoard, [](const CBoard& b) { return GetCSABoard(b, false); },
        "written position lines read back");
}

}  // namespace marovan::fuzz
