/*
 * Reads the marovan-cli options that several subcommands share and turns the position options into
 * a board. SetUpPosition runs SetUpStart, which loads the SFEN or the even-game start, and then
 * PlayUsiMoves, which plays and commits each USI move in order.
 */
#include "cli/args.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "board/handicap.h"
#include "board/sfen.h"

namespace marovan::cli {

bool ReadInt(const std::string& text, int low, int high, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // An end pointer still at the start rejects an empty or non-numeric text, and a non-null *end
    // rejects trailing characters such as "12x". The range test comes before the cast, so a long
    // outside int is refused and never narrowed.
    if (end == text.c_str() || *end != '\0' || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

std::vector<std::string> TakeWords(const std::vector<std::string>& args, size_t& i) {
    std::vector<std::string> words;
    while (i + 1 < args.size() && !args[i + 1].starts_with("--")) words.push_back(args[++i]);
    return words;
}

bool TakeValue(const std::vector<std::string>& args, size_t& i, const char* name, std::string& value) {
    if (args[i] != name || i + 1 >= args.size()) return false;
    value = args[++i];
    return true;
}

bool TakePositionOption(const std::vector<std::string>& args, size_t& i, CPositionArgs& out, bool& bad) {
    bad = false;
    if (args[i] == "--sfen") {
        if (out.m_bHaveSfen || i + 1 >= args.size()) {
            bad = true;
            return true;
        }
        out.m_bHaveSfen = true;
        out.m_Sfen = args[++i];
        // An unquoted SFEN such as "... b - 1" arrives as several arguments. The words up to the
        // next option are joined back with single spaces.
        for (const std::string& word : TakeWords(args, i)) out.m_Sfen += ' ' + word;
        return true;
    }
    if (args[i] == "--moves") {
        for (std::string& word : TakeWords(args, i)) out.m_Moves.push_back(std::move(word));
        return true;
    }
    return false;
}

bool SetUpStart(const CPositionArgs& args, CBoard& board) {
    // ReadSFEN and SetHandicap report failure with 0, which becomes false here.
    return args.m_bHaveSfen ? ReadSFEN(board, args.m_Sfen) != 0 : SetHandicap(board, 0) != 0;
}

bool PlayUsiMoves(CBoard& board, const std::vector<std::string>& texts, std::vector<CSST>* played) {
    for (const std::string& text : texts) {
        CSST m;
        if (!ReadUsiMove(board, text, m)) {
            std::fprintf(stderr, "marovan-cli: move %d '%s' is not a legal move in this position\n",
                         board.m_nTesuu + 1, text.c_str());
            return false;
        }
        board.Move(m);
        board.CommitMoves();
        // A move is pushed only after it has been played and committed, so `played` never holds
        // the rejected move.
        if (played != nullptr) played->push_back(m);
    }
    return true;
}

bool SetUpPosition(const CPositionArgs& args, CBoard& board, std::vector<CSST>* played) {
    return SetUpStart(args, board) && PlayUsiMoves(board, args.m_Moves, played);
}

std::string WithoutCarriageReturns(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\r') out += c;
    }
    return out;
}

}  // namespace marovan::cli
