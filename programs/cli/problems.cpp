// marovan-cli problems LABELS [--tsume] [--out FILE]: a problem file of the measurement from a list of
// answered positions (scripts/analysis/label-problems writes them).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/problemfile.h"
#include "board/notation.h"
#include "board/sfen.h"
#include "cli/args.h"
#include "cli/command.h"
#include "platform/text.h"
#include "records/recordcommon.h"

namespace marovan::cli {

namespace {

constexpr const char* kUsage =
    "usage: marovan-cli problems LABELS [--tsume] [--out FILE]\n"
    "  LABELS holds one answered position a line: name, position (\"startpos moves ...\" or\n"
    "  \"sfen ... [moves ...]\"), the answer as a USI move, separated by tabs. Writes the problems\n"
    "  (NORMAL, or TSUME with --tsume) to FILE in CP932, or prints them. A normal problem without a\n"
    "  legal answer is left out; a mate problem keeps its position without <BEST>.\n";

// "startpos moves ..." or "sfen B S H N moves ...".
bool ReadPositionText(const std::string& text, CPositionArgs& out) {
    // Only the first word chooses the form, and anything other than "sfen" or "startpos" is
    // refused. For example, "sfen B S H N moves 7g7f" gives the SFEN "B S H N" and the moves
    // [7g7f]. An SFEN with fewer fields stops at "moves" or at the end of the text.
    std::istringstream words(text);
    std::string word;
    words >> word;
    if (word == "sfen") {
        out.m_bHaveSfen = true;
        for (int field = 0; field < 4 && words >> word && word != "moves"; ++field) {
            if (field > 0) out.m_Sfen += ' ';
            out.m_Sfen += word;
        }
    } else if (word != "startpos") {
        return false;
    }
    // When the SFEN loop did not stop at "moves", and after "startpos", the next word is skipped
    // as the keyword without being checked. Every word after it is taken as a move.
    if (word != "moves") words >> word;
    while (words >> word) out.m_Moves.push_back(word);
    return true;
}

int Problems(const std::vector<std::string>& args) {
    std::string labels, out;
    bool tsume = false;
    // --out takes a value, --tsume is a flag, and exactly one bare argument is the LABELS file.
    // Any other "--" option or a second bare argument prints the usage text.
    for (size_t i = 0; i < args.size(); ++i) {
        if (TakeValue(args, i, "--out", out)) continue;
        if (args[i] == "--tsume") {
            tsume = true;
        } else if (args[i].starts_with("--") || !labels.empty()) {
            std::fputs(kUsage, stderr);
            return kExitUsage;
        } else {
            labels = args[i];
        }
    }
    std::string text;
    std::string error;
    // With no LABELS the error text is empty, so the usage text is printed with the usage code. A
    // read failure prints the reader's error and returns the refused code.
    if (labels.empty() || !ReadTextFile(labels, text, &error)) {
        std::fprintf(stderr, "%s", error.empty() ? kUsage : (error + "\n").c_str());
        return labels.empty() ? kExitUsage : kExitRefused;
    }
    // The output begins with a comment line naming the labels file. Lines end in CRLF, and the
    // carriage returns are dropped only when printing to stdout.
    std::string problems = "# " + std::filesystem::path(labels).filename().string() + "\r\n";
    int written = 0;
    auto board = std::make_unique<CBoard>();
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        // The line is split on tabs, and fields after the third are ignored.
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        CPositionArgs position;
        // A line with fewer than three fields, an unreadable position or a position that cannot be
        // set up is reported and skipped.
        if (fields.size() < 3 || !ReadPositionText(fields[1], position) || !SetUpPosition(position, *board)) {
            std::fprintf(stderr, "marovan-cli problems: line refused: %s\n", line.c_str());
            continue;
        }
        CSST answer;
        std::vector<std::string> answers;
        // The answer is kept in internal notation with trailing spaces trimmed. An answer that is
        // not a legal move leaves `answers` empty.
        if (ReadUsiMove(*board, fields[2], answer))
            answers.emplace_back(records::TrimRight(GetString(answer)));
        // A normal problem needs an answer to be written; a mate problem is written without one.
        if (answers.empty() && !tsume) continue;
        problems += ProblemText(fields[0], answers, *board, tsume);
        ++written;
    }
    if (out.empty()) {
        std::fputs(WithoutCarriageReturns(problems).c_str(), stdout);
    } else if (!WriteTextFile(out, problems, false, false, &error)) {
        std::fprintf(stderr, "marovan-cli problems: %s\n", error.c_str());
        return kExitRefused;
    }
    std::fprintf(stderr, "problems %d\n", written);
    // Writing no problems returns the refused code, even when the file was written.
    return written > 0 ? kExitOk : kExitRefused;
}

CliCommand reg("problems",
               "problems LABELS [--tsume] [--out FILE]   a measurement problem file from answered positions",
               &Problems);

}  // namespace

}  // namespace marovan::cli
