/*
 * Recognises and reads pasted USI position texts; only the first non-blank line counts.
 * RecogniseUsiPosition is a shape test. ReadUsiPosition drops a leading "position" word, reads the
 * text before " moves" into the start board, then plays each move on a copy so that each one is
 * checked in turn.
 */
#include "app/usiposition.h"

#include <algorithm>

#include "board/sfen.h"
#include "platform/output.h"

namespace marovan {

namespace {

std::string_view FirstLine(std::string_view text) {
    // Skips leading blanks and newlines, cuts at the line end and trims trailing spaces and tabs,
    // so "\n  startpos \r\n" gives "startpos".
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return {};
    text.remove_prefix(start);
    text = text.substr(0, text.find_first_of("\r\n"));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string_view WithoutWord(std::string_view text, std::string_view word) {
    // The word is removed only as a whole word, so "positions" stays as it is.
    if (text.starts_with(word) && (text.size() == word.size() || text[word.size()] == ' ')) {
        text.remove_prefix(std::min(text.size(), word.size() + 1));
        while (text.starts_with(' ')) text.remove_prefix(1);
    }
    return text;
}

}  // namespace

bool RecogniseUsiPosition(std::string_view text) {
    const std::string_view line = FirstLine(text);
    if (line.starts_with("position ") || line.starts_with("sfen ") || line == "startpos" ||
        line.starts_with("startpos ")) {
        return true;
    }
    // A bare SFEN: nine ranks separated by slashes, then the side to move.
    const std::string_view board = line.substr(0, line.find(' '));
    // Example: "lnsgkgsnl/... b - 1" passes, since its first word holds eight slashes and text
    // follows it. The board field alone fails.
    return std::count(board.begin(), board.end(), '/') == 8 && board.size() < line.size();
}

std::unique_ptr<CUsiPosition> ReadUsiPosition(std::string_view text) {
    std::string_view line = WithoutWord(FirstLine(text), "position");
    std::string_view moves;
    if (const size_t at = line.find(" moves"); at != std::string_view::npos) {
        moves = line.substr(at + 6);
        line = line.substr(0, at);
    }
    auto pos = std::make_unique<CUsiPosition>();
    pos->m_pStart = std::make_unique<CBoard>();
    if (ReadSFEN(*pos->m_pStart, line) != 1) return nullptr;
    auto work = std::make_unique<CBoard>(*pos->m_pStart);
    while (!moves.empty()) {
        const size_t start = moves.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        moves.remove_prefix(start);
        const std::string_view usi = moves.substr(0, moves.find(' '));
        moves.remove_prefix(usi.size());
        CSST m;
        if (!ReadUsiMove(*work, usi, m)) {
            OutputError("指し手が不正:" + std::string(usi) + "\r\n");
            return nullptr;
        }
        work->Move(m);
        // The copy advances for good, so its undo journal is emptied after every move.
        work->CommitMoves();
        pos->m_Moves.emplace_back(usi);
    }
    return pos;
}

}  // namespace marovan
