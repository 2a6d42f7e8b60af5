/*
 * Builds the request line for the external thinking library from the game record, and turns such a
 * line back into a board, moves and seconds for CSikouAdapter. SikouRequestLine and SendLine must
 * agree on the format: four SFEN fields, the word moves, USI moves, then the word seconds with one
 * integer per move. After Close, SendLine refuses and StopReceive does nothing.
 */
#include "app/sikoulink.h"

#include <charconv>
#include <memory>
#include <sstream>
#include <vector>

#include "app/marovandoc.h"
#include "board/sfen.h"
#include "platform/output.h"
#include "search/sikouadapter.h"

namespace marovan {

// A request can carry a full record, so the adapter's move list must hold at least that many
// moves.
static_assert(kRecordCapacity <= CSikouAdapter::kMaxMoves, "the library's kifu holds a whole record");

std::string SikouRequestLine(const CMarovanDoc& doc) {
    std::string line = "position sfen " + GetStandardSFEN(doc.StartBoard()) + " moves";
    std::string seconds = " seconds";
    // Ply i's seconds come from CumulativeTime(i + 1); with two plies played, the line ends "moves
    // M1 M2 seconds T1 T2".
    for (int i = 0; i < doc.CurrentPly(); ++i) {
        line += ' ' + GetUsiMove(doc.Record().m_Moves[i]);
        seconds += ' ' + std::to_string(doc.CumulativeTime(i + 1));
    }
    return line + seconds;
}

bool CSikouLink::SendLine(std::string_view line) {
    if (m_bClosed) return false;
    std::istringstream in{std::string(line)};
    std::string word, sfen;
    in >> word;
    bool ok = word == "position" && (in >> word) && word == "sfen";
    // Reads exactly four words after "sfen" and rejoins them with single spaces for ReadSFEN.
    for (int field = 0; ok && field < 4; ++field) {
        ok = static_cast<bool>(in >> word);
        sfen += (field ? " " : "") + word;
    }
    auto start = std::make_unique<CBoard>();
    ok = ok && (in >> word) && word == "moves" && ReadSFEN(*start, sfen);
    auto board = std::make_unique<CBoard>(*start);
    std::vector<CSST> moves;
    std::vector<int> seconds;
    while (ok && (in >> word) && word != "seconds") {
        CSST move;
        // Each move is checked against the board reached so far and then played, so board ends at
        // the position the library is to think on.
        ok = ReadUsiMove(*board, word, move);
        if (!ok) break;
        board->Move(move);
        board->CommitMoves();
        moves.push_back(move);
    }
    while (ok && (in >> word)) {
        int value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // A word with trailing characters, such as "12s", fails; the check below also requires one
        // value per move.
        ok = error == std::errc() && end == word.data() + word.size();
        seconds.push_back(value);
    }
    if (!ok || seconds.size() != moves.size()) {
        OutputError("【SIKOU.DLL】 思考開始の局面が読めません[" + std::string(line) + "]\r\n");
        return false;
    }
    // The callback reads m_Handler when an answer arrives, so a handler set after SendLine still
    // receives it.
    return m_Adapter.StartThinking(*board, moves, seconds, [this](const std::string& text, int eval) {
        if (m_Handler) m_Handler(text, eval);
    });
}

void CSikouLink::StopReceive() {
    if (!m_bClosed) m_Adapter.StopThinking();
}

void CSikouLink::Close() {
    if (m_bClosed) return;
    m_bClosed = true;
    m_Adapter.StopThinking();
    m_Adapter.EndGame();
}

}  // namespace marovan
