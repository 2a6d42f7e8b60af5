// marovan-cli opening-table build [DIR] [--out FILE] [--data DIR]
// marovan-cli opening-table show [--sfen SFEN] [--moves M ...] [--table FILE] [--data DIR]
// marovan-cli opening-table coverage DIR [--table FILE] [--data DIR]
#include "eval/openingtable.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/progress.h"
#include "cli/args.h"
#include "cli/command.h"
#include "eval/evaluate.h"
#include "eval/param.h"
#include "platform/datafolder.h"
#include "platform/infowindow.h"
#include "records/openingbuild.h"
#include "records/record.h"
#include "records/recordfile.h"

namespace marovan::cli {

namespace {

// Printed by Usage for each of the three subcommands' argument errors and for an unknown
// subcommand.
constexpr const char* kUsage =
    "usage: marovan-cli opening-table build [DIR] [--out FILE] [--data DIR]\n"
    "         builds the opening position table from the KIF and KI2 records of DIR (default: BOOK2\n"
    "         beside the data folder) and saves it to FILE (default: OpeningDB.dat of the data folder);\n"
    "         the log goes to standard error\n"
    "       marovan-cli opening-table show [--sfen SFEN] [--moves M1 M2 ...] [--table FILE] [--data DIR]\n"
    "         loads the table (default: OpeningDB.dat of the data folder) and prints both sides'\n"
    "         formation keys, their cells and the two parts of the evaluation's opening-table term\n"
    "       marovan-cli opening-table coverage DIR [--table FILE] [--data DIR]\n"
    "         over the game records of DIR (KIF, KI2, CSA), the share of the positions with progress\n"
    "         30..89 where each side's formation is in the table\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// args[0] is "build". At most one records folder is accepted, defaulting through
// DefaultOpeningRecordFolder, and the table is saved to --out or to the data folder's kFileName.
int Build(const std::vector<std::string>& args) {
    std::string data, out, folder;
    for (size_t i = 1; i < args.size(); ++i) {
        if (TakeValue(args, i, "--data", data) || TakeValue(args, i, "--out", out)) continue;
        if (args[i].starts_with("--") || !folder.empty()) return Usage();
        folder = args[i];
    }
    const std::filesystem::path dataFolder = DataFolder(data);
    const std::filesystem::path records =
        folder.empty() ? DefaultOpeningRecordFolder(dataFolder) : std::filesystem::path(folder);
    const std::filesystem::path target =
        out.empty() ? dataFolder / COpeningTable::kFileName : std::filesystem::path(out);
    // The records folder must exist before anything is allocated or built.
    if (!std::filesystem::is_directory(records)) {
        std::fprintf(stderr, "marovan-cli opening-table: no folder %s\n", records.string().c_str());
        return kExitRefused;
    }
    // Build and Coverage both set the info window's output level to 1 before their work.
    TheInfoWindow().SetOutputLevel(1);
    auto table = std::make_unique<COpeningTable>();
    if (!table->Init()) return kExitRefused;
    const COpeningBuildResult r = BuildOpeningTable(*table, records, target);
    std::printf("%d files, %d not read; %s\n%s\n", r.m_nFiles, r.m_nFailed, table->StatsText().c_str(),
                r.m_strMessage.c_str());
    // Success needs both a saved table and no unreadable record files. The counts and message are
    // printed either way.
    return r.m_bSaved && r.m_nFailed == 0 ? kExitOk : kExitRefused;
}

// Returns null when Init or Load fails. The data value is used only when no table file is named.
std::unique_ptr<COpeningTable> LoadTable(const std::string& data, const std::string& file) {
    auto table = std::make_unique<COpeningTable>();
    if (!table->Init()) return nullptr;
    const std::filesystem::path path =
        file.empty() ? DataFolder(data) / COpeningTable::kFileName : std::filesystem::path(file);
    if (!table->Load(path)) return nullptr;
    return table;
}

// Each word must be a position option, --data or --table. A stray word prints the usage, unlike
// Build and Coverage, which take one folder.
int Show(const std::vector<std::string>& args) {
    CPositionArgs position;
    std::string data, file;
    for (size_t i = 1; i < args.size(); ++i) {
        bool bad = false;
        if (TakePositionOption(args, i, position, bad)) {
            if (bad) return Usage();
        } else if (!TakeValue(args, i, "--data", data) && !TakeValue(args, i, "--table", file)) {
            return Usage();
        }
    }
    auto board = std::make_unique<CBoard>();
    if (!SetUpPosition(position, *board)) return kExitRefused;
    // The progress must be computed before evaluating, because it is printed below and decides
    // whether the opening-table term counts.
    CalcProgress(*board);

    const std::filesystem::path dataFolder = DataFolder(data);
    const auto table = LoadTable(data, file);
    if (!table) return kExitRefused;
    CShogiParamManager params(dataFolder);
    params.Load();

    std::printf("table: %s\n", table->StatsText().c_str());
    // Side 0 is printed as 先手 and side 1 as 後手. A key of 0 means that side has no formation. A
    // missing cell and an empty cell are both reported as "not in the table", with the key as 16
    // hex digits.
    for (int side = 0; side < 2; ++side) {
        const char* name = side == 0 ? "先手" : "後手";
        const uint64_t key = board->KingAreaKeyOwn(side);
        if (key == 0) {
            std::printf("%s: no formation\n", name);
            continue;
        }
        const COpeningCell* cell = table->Find(key, side);
        if (cell == nullptr || cell->Empty()) {
            std::printf("%s: key %016" PRIx64 " not in the table\n", name, key);
        } else {
            std::printf("%s: key %016" PRIx64 " 先手 %d 後手 %d\n", name, key, cell->m_nBlack,
                        cell->m_nWhite);
        }
    }
    // EvaluateBreakdown gets the loaded parameters and table and fills terms; the text it produces
    // is not printed.
    CEvalContext ctx;
    ctx.m_pParam = &params;
    ctx.m_pOpening = table.get();
    CEvalTerms terms;
    std::string text;
    EvaluateBreakdown(ctx, *board, nullptr, nullptr, text, &terms);
    // The note beside the progress marks positions at 90 or above, where the opening-table term no
    // longer counts.
    std::printf("progress %d%s\n", board->m_nProgress,
                board->m_nProgress >= 90 ? " (the term counts below 90)" : "");
    std::printf("序盤局面表:%lld (先手：%lld  後手: %lld)  序盤局面表出現頻度:%lld\n",
                static_cast<long long>(terms.m_nT18Score), static_cast<long long>(terms.m_nO[0]),
                static_cast<long long>(terms.m_nO[1]), static_cast<long long>(terms.m_nT18Freq));
    return kExitOk;
}

// args[0] is "coverage", and the records folder is required. Only regular files whose kind
// RecordKindFromPath recognises are read.
int Coverage(const std::vector<std::string>& args) {
    std::string data, file, folder;
    for (size_t i = 1; i < args.size(); ++i) {
        if (TakeValue(args, i, "--data", data) || TakeValue(args, i, "--table", file)) continue;
        if (args[i].starts_with("--") || !folder.empty()) return Usage();
        folder = args[i];
    }
    if (folder.empty()) return Usage();
    TheInfoWindow().SetOutputLevel(1);
    const auto table = LoadTable(data, file);
    if (!table) return kExitRefused;
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // The error_code form stops at the first error instead of throwing, and any such error ends
    // the command before counting.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && RecordKindFromPath(it->path())) files.push_back(it->path());
    }
    if (ec) {
        std::fprintf(stderr, "marovan-cli opening-table: cannot read %s\n", folder.c_str());
        return kExitRefused;
    }
    // Sorting fixes the reading order, so the per-file error lines come out the same on each run.
    std::sort(files.begin(), files.end());
    COpeningCoverage coverage;
    // One record is reused and cleared before each file. A file that fails to read is reported,
    // counted and skipped.
    auto rec = NewGameRecord();
    int failed = 0;
    for (const auto& path : files) {
        rec->Clear();
        std::string error;
        if (!ReadRecordFile(path, *rec, &error)) {
            std::fprintf(stderr, "%s: %s\n", path.string().c_str(), error.c_str());
            ++failed;
            continue;
        }
        AddOpeningCoverage(*table, *rec, coverage);
    }
    // Percent of all positions counted. For example, 250 found of 1000 gives 25.0; with no
    // positions the share is 0, not a division by zero.
    const auto share = [&](int n) { return coverage.m_nPositions ? 100.0 * n / coverage.m_nPositions : 0.0; };
    std::printf("games %d (not read %d) positions %d 先手 found %d (%.1f%%) 後手 found %d (%.1f%%)\n",
                coverage.m_nGames, failed, coverage.m_nPositions, coverage.m_nFound[0],
                share(coverage.m_nFound[0]), coverage.m_nFound[1], share(coverage.m_nFound[1]));
    // Any unreadable file makes the exit code kExitRefused, even though its totals are still
    // printed.
    return failed == 0 ? kExitOk : kExitRefused;
}

// The subcommand word stays in args, so each handler starts parsing at index 1.
int OpeningTable(const std::vector<std::string>& args) {
    if (args.empty()) return Usage();
    if (args[0] == "build") return Build(args);
    if (args[0] == "show") return Show(args);
    if (args[0] == "coverage") return Coverage(args);
    return Usage();
}

// Binds the name "opening-table" and its help line to OpeningTable through CliCommand.
CliCommand reg(
    "opening-table",
    "opening-table build [DIR] [--out FILE] | show [--sfen S] [--moves M ...]   the opening position table",
    &OpeningTable);

}  // namespace

}  // namespace marovan::cli
