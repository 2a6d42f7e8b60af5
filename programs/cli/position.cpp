// marovan-cli position [--sfen SFEN | --diagram FILE | --csa FILE] [--moves M1 M2 ...]
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "board/handicap.h"
#include "board/positiontext.h"
#include "board/sfen.h"
#include "cli/command.h"
#include "platform/text.h"

namespace marovan::cli {

namespace {

constexpr const char* kUsage = "usage: marovan-cli position [--sfen SFEN | --diagram FILE | --csa FILE] [--moves M1 M2 ...]\n";
// A position file is a few hundred bytes; anything this large is not one.
constexpr std::uintmax_t kMaxPositionFile = 1 << 20;

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

bool ReadPositionFile(const std::string& name, std::string& text) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(name, ec);
    if (!ec && size > kMaxPositionFile) {
        std::fprintf(stderr, "marovan-cli: %s: too large for a position file\n", name.c_str());
        return false;
    }
    std::string error;
    if (!ReadTextFile(name, text, &error)) {
        std::fprintf(stderr, "marovan-cli: %s\n", error.empty() ? name.c_str() : error.c_str());
        return false;
    }
    return true;
}

std::string WithoutCarriageReturns(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\r') out += c;
    }
    return out;
}

int Position(const std::vector<std::string>& args) {
    enum class Source { Start, Sfen, Diagram, Csa } source = Source::Start;
    std::string sourceText;
    std::vector<std::string> moves;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--sfen" || a == "--diagram" || a == "--csa") {
            if (source != Source::Start || i + 1 >= args.size()) return Usage();
            source = a == "--sfen" ? Source::Sfen : a == "--diagram" ? Source::Diagram : Source::Csa;
            sourceText = args[++i];
            // An unquoted SFEN arrives as several arguments: take them up to the next option.
            while (source == Source::Sfen && i + 1 < args.size() && !args[i + 1].starts_with("--")) {
                sourceText += ' ' + args[++i];
            }
        } else if (a == "--moves") {
            while (i + 1 < args.size() && !args[i + 1].starts_with("--")) moves.push_back(args[++i]);
        } else {
            return Usage();
        }
    }

    auto board = std::make_unique<CBoard>();
    int ok = 0;
    switch (source) {
        case Source::Start:
            ok = SetHandicap(*board, 0);
            break;
        case Source::Sfen:
            ok = ReadSFEN(*board, sourceText);
            break;
        case Source::Diagram:
        case Source::Csa: {
            std::string text;
            if (!ReadPositionFile(sourceText, text)) return kExitRefused;
            ok = source == Source::Diagram ? BoardInit(*board, text) : ReadCSABoard(*board, text);
            break;
        }
    }
    // The reader has written its one error line.
    if (!ok) return kExitRefused;

    for (const std::string& text : moves) {
        CSST m;
        if (!ReadUsiMove(*board, text, m)) {
            std::fprintf(stderr, "marovan-cli: move %d '%s' is not a legal move in this position\n", board->m_nTesuu + 1,
                         text.c_str());
            return kExitRefused;
        }
        board->Move(m);
        board->CommitMoves();
    }

    std::fputs(WithoutCarriageReturns(GetBoardDiagram(*board, true)).c_str(), stdout);
    std::printf("sfen %s\n", GetStandardSFEN(*board).c_str());
    std::printf("hash %016" PRIx64 "\n", board->m_nHash);
    std::printf("hand %08" PRIx32 "\n", board->m_nMochigomaPack);
    std::printf("side %d\n", board->m_nSide);
    return kExitOk;
}

CliCommand reg("position", "position [--sfen SFEN | --diagram FILE | --csa FILE] [--moves M1 M2 ...]   show a position",
               &Position);

}  // namespace

}  // namespace marovan::cli
