// marovan-cli evenboard [--seed S] [--count N] [--out FILE] [--board FILE] [--data DIR]: the start
// positions of engine series from the even-game book (the analysis dialog's テスト).
#include "app/evenboard.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/command.h"
#include "platform/datafolder.h"
#include "platform/text.h"
#include "search/search.h"
#include "search/searchbooks.h"

namespace marovan::cli {

namespace {

constexpr const char* kUsage =
    "usage: marovan-cli evenboard [--seed S] [--count N] [--out FILE] [--board FILE] [--data DIR]\n"
    "  walks the even-game book (Book00.dat of the data folder) and collects every position with\n"
    "  先手 to move after at least 11 usable book moves, once each, shuffled by the shared random\n"
    "  generator seeded with S (default 1); writes EvenBoard.txt (diagrams, beside the data folder\n"
    "  unless --board) and, with --out, the first N positions as lines of USI moves from the start\n"
    "  position (the openings format of the match scripts)\n";

// Books are loaded into a CSearch so that collection and shuffling use its shared generator. The
// full list goes to stderr and to the board file. The first N positions go to --out, and stdout
// gets only the "positions" line.
int EvenBoard(const std::vector<std::string>& args) {
    std::string data, out, boardFile, number;
    int seed = 1;
    int count = CEvenBoard::kMaxPositions;
    for (size_t i = 0; i < args.size(); ++i) {
        // Path options are taken first and skip the numeric checks below.
        if (TakeValue(args, i, "--data", data) || TakeValue(args, i, "--out", out) ||
            TakeValue(args, i, "--board", boardFile))
            continue;
        // ok stays false for any other argument, a positional one included, which ends the command
        // with the usage text.
        bool ok = false;
        if (TakeValue(args, i, "--seed", number)) {
            // The range stops at the largest int, so the cast to uint32_t below never wraps.
            ok = ReadInt(number, 0, 2147483647, seed);
        } else if (TakeValue(args, i, "--count", number)) {
            ok = ReadInt(number, 1, CEvenBoard::kMaxPositions, count);
        }
        if (!ok) {
            std::fputs(kUsage, stderr);
            return kExitUsage;
        }
    }
    const std::filesystem::path dataFolder = DataFolder(data);
    // The search context holds the books and the shared generator, as in the program.
    auto search = std::make_unique<CSearch>(nullptr);
    // The books are sized before they are loaded from the data folder.
    InitBooks(search->m_Books, kDefaultBookMB);
    LoadBooks(search->m_Books, dataFolder);
    // Seeding before Shuffle makes the order repeatable: the same seed and book give the same
    // list.
    search->SeedRandom(static_cast<uint32_t>(seed));
    CEvenBoard even;
    // Only the first book is walked.
    even.Collect(search->m_Books[0]);
    even.Shuffle([&search] { return search->NextRandom(); });
    std::fputs(WithoutCarriageReturns(even.Text()).c_str(), stderr);

    // Without --board, the file goes into the parent of the data folder.
    const std::filesystem::path boardPath =
        boardFile.empty() ? dataFolder.parent_path() / kEvenBoardFile : std::filesystem::path(boardFile);
    std::string error;
    if (!WriteTextFile(boardPath, even.FileText(), false, false, &error)) {
        std::fprintf(stderr, "marovan-cli evenboard: %s\n", error.c_str());
        return kExitRefused;
    }
    if (!out.empty()) {
        // Keep trims a copy only, so the board file and the count below still cover every
        // position.
        CEvenBoard first = even;
        first.Keep(count);
        if (!WriteTextFile(out, first.OpeningsText(), true, false, &error)) {
            std::fprintf(stderr, "marovan-cli evenboard: %s\n", error.c_str());
            return kExitRefused;
        }
    }
    std::printf("positions %d\n", static_cast<int>(even.Positions().size()));
    // An empty collection is refused even though the board file has already been written.
    return even.Positions().empty() ? kExitRefused : kExitOk;
}

CliCommand reg("evenboard",
               "evenboard [--seed S] [--count N] [--out FILE]   start positions for engine series",
               &EvenBoard);

}  // namespace

}  // namespace marovan::cli
