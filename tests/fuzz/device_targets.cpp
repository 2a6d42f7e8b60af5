// What the external thinking library answers and what arrives on a serial line.
#include <cstring>
#include <memory>
#include <string>

#include "board/notation.h"
#include "board/sfen.h"
#include "fuzz/fuzztargets.h"
#include "net/serialline.h"
#include "search/sikouadapter.h"

namespace marovan::fuzz {

// An SFEN line (the position the library was asked about), then answers of 16 bytes each: the return
// code, i_moto, i_saki and i_naru.
void FuzzSikouAnswer(std::string_view bytes) {
    const size_t end = bytes.find('\n');
    auto board = std::make_unique<CBoard>();
    if (end == std::string_view::npos || !ReadSFEN(*board, bytes.substr(0, end)))
        ReadSFEN(*board, kStartSFEN);
    bytes.remove_prefix(end == std::string_view::npos ? 0 : end + 1);
    const uint64_t hash = board->m_nHash;
    for (; bytes.size() >= 16; bytes.remove_prefix(16)) {
        CSikouAnswer a;
        std::memcpy(&a, bytes.data(), 16);
        const CSikouReply r = ConvertSikouAnswer(*board, a);
        Require(board->m_nHash == hash, "the board is left as it was");
        Require(r.m_nEval >= -30000 && r.m_nEval <= 30000, "the evaluation is a score");
        if (!r.m_Error.empty() || r.m_Text.starts_with("%")) continue;
        CSST move;
        auto check = std::make_unique<CBoard>(*board);
        Require(ReadCSAMove(r.m_Text, *check, move) == CsaReadResult::kOk,
                "an accepted answer is a legal move");
    }
}

void FuzzSerialLine(std::string_view bytes) {
    CSerialLineAssembler lines;
    for (char c : bytes) {
        if (lines.Add(c) != CSerialLineAssembler::Result::kLine) continue;
        Require(lines.Line().size() <= CSerialLineAssembler::kMaxLine, "a line stays within its bound");
        Require(lines.Line().find_first_of("\r\n") == std::string::npos, "a line has no line end in it");
    }
}

}  // namespace marovan::fuzz
