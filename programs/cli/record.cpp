// marovan-cli record FILE: the main line of a game record as USI moves, its result and its headers.
#include <cstdio>
#include <string>

#include "board/notation.h"
#include "board/sfen.h"
#include "cli/command.h"
#include "records/recordcommon.h"
#include "records/recordfile.h"

namespace marovan::cli {

namespace {

// Exactly one file argument is accepted; a read error prints the file name and the reader's
// message.
int Record(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: marovan-cli record FILE\n");
        return kExitUsage;
    }
    auto rec = NewGameRecord();
    std::string error;
    if (!ReadRecordFile(args[0], *rec, &error)) {
        std::fprintf(stderr, "marovan-cli record: %s: %s\n", args[0].c_str(), error.c_str());
        return kExitRefused;
    }
    std::string line = "moves";
    // Moves that are not ordinary are skipped rather than ending the line, so the moves line may
    // be just "moves".
    for (const CSST& m : rec->m_Moves) {
        if (!m.IsOrdinary()) continue;
        line += ' ';
        line += GetUsiMove(m);
    }
    std::printf("%s\n", line.c_str());
    // With no end record there is no result line. A sealed move prints as 封じ手 instead of its move
    // text.
    if (const CSST* end = rec->EndRecord()) {
        std::string text = end->m_nStatus == kStatusSealed ? "封じ手" : GetString(*end);
        std::printf("result %s\n", std::string(records::TrimRight(text)).c_str());
    }
    // Header lines with an empty value are left out.
    auto field = [](const char* name, const std::string& value) {
        if (!value.empty()) std::printf("%s: %s\n", name, value.c_str());
    };
    field("棋戦", rec->m_Event);
    field("開始日時", rec->m_StartDate);
    field("終了日時", rec->m_EndDate);
    field("手合割", HandicapNameOfIndex(rec->m_nStartIdx));
    field("先手", rec->m_SenteName);
    field("後手", rec->m_GoteName);
    field("開始局面", GetStandardSFEN(rec->m_StartBoard));
    return kExitOk;
}

CliCommand reg("record", "record FILE   print a game record's main line as USI moves, its result and headers",
               &Record);

}  // namespace

}  // namespace marovan::cli
