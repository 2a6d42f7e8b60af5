// marovan-cli measure [--level L] [--count N] [--all | NAME] [--dir DIR] [--comment TEXT] [--threads N]
//                     [--hash MB] [--data DIR]: the performance measurement over problem files.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/gameengine.h"
#include "app/measurement.h"
#include "cli/args.h"
#include "cli/command.h"
#include "eval/formlist.h"
#include "eval/openingtable.h"
#include "eval/param.h"
#include "platform/datafolder.h"
#include "platform/scheduler.h"
#include "platform/uiqueue.h"
#include "search/searchlimits.h"
#include "search/searchthread.h"

namespace marovan::cli {

namespace {

// Printed by Usage for a bad option, a bad number, a second NAME, or --all together with NAME.
constexpr const char* kUsage =
    "usage: marovan-cli measure [--level L] [--count N] [--all | NAME] [--dir DIR] [--comment TEXT]\n"
    "                           [--threads N] [--hash MB] [--data DIR]\n"
    "  runs the engine at level L (default 21, ベース) over the first N problems (default 150) of\n"
    "  NAME_pat.txt (default Analysis00) or of Analysis00 .. Analysis11 with --all, read from DIR\n"
    "  (default: the data folder, where they ship); appends the result line to NAME_rst.txt in DIR\n"
    "  (default: beside the data folder) and prints it\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// Parsing starts at index 0 because measure has no subcommand. The level is 1-based on the command
// line and becomes an index below, so the default kBaseLevelIndex + 1 maps back to the base level.
int Measure(const std::vector<std::string>& args) {
    std::string data, dir, name, comment, number;
    int level = CMeasurement::kBaseLevelIndex + 1;
    int count = 150;
    int threads = 1;
    int hashMB = 64;
    bool all = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (TakeValue(args, i, "--data", data) || TakeValue(args, i, "--dir", dir) ||
            TakeValue(args, i, "--comment", comment))
            continue;
        // Every numeric option reads through the same number string and its own range. An
        // out-of-range value prints the usage at once.
        if (TakeValue(args, i, "--level", number)) {
            if (!ReadInt(number, kLevelMin, kLevelMax, level)) return Usage();
        } else if (TakeValue(args, i, "--count", number)) {
            if (!ReadInt(number, 1, 1000000, count)) return Usage();
        } else if (TakeValue(args, i, "--threads", number)) {
            if (!ReadInt(number, 1, kMaxSearchThreads, threads)) return Usage();
        } else if (TakeValue(args, i, "--hash", number)) {
            if (!ReadInt(number, 1, 65536, hashMB)) return Usage();
        } else if (args[i] == "--all") {
            all = true;
        } else if (args[i].starts_with("--") || !name.empty()) {
            return Usage();
        } else {
            name = args[i];
        }
    }
    // --all measures every file, so a NAME given together with it is refused.
    if (all && !name.empty()) return Usage();

    const std::filesystem::path dataFolder = DataFolder(data);
    auto params = std::make_unique<CShogiParamManager>(dataFolder);
    // The results of the loads are not checked here. The opening table is loaded only when its
    // Init succeeds.
    params->Load();
    auto forms = std::make_unique<CFormList>();
    forms->Load(dataFolder / "Form.dat");
    auto opening = std::make_unique<COpeningTable>();
    if (opening->Init()) opening->Load(dataFolder / COpeningTable::kFileName);
    CManualUiQueue queue;
    CSearchThreadConfig config;
    config.m_nThreads = threads;
    config.m_nHashMB = hashMB;
    // The thread, forms, opening table and parameters are owned by this function. They stay alive
    // until the pump loop below ends, which is after the measurement stops running.
    auto thread = std::make_unique<CSearchThread>(params.get(), config, &queue);
    thread->SetForms(forms.get());
    thread->SetOpeningTable(opening.get());
    CThinkDriverEngine engine(*thread);
    CVirtualScheduler scheduler;  // no status line on the command line

    const auto start = std::chrono::steady_clock::now();
    CMeasurementHooks hooks;
    hooks.m_Message = [](const std::string& text) { std::printf("%s\n", text.c_str()); };
    // Every question the measurement asks is answered no.
    hooks.m_Question = [](const std::string&) { return false; };
    // Milliseconds since the start time captured just above.
    hooks.m_NowMs = [start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    };
    // Results go to --dir, or else to the parent of the data folder. Problems are read from the
    // data folder only when no --dir is given. With --dir, m_ProblemFolder stays as CMeasurement
    // sets it.
    CMeasurement measurement(engine, scheduler,
                             dir.empty() ? dataFolder.parent_path() : std::filesystem::path(dir), hooks);
    if (dir.empty()) measurement.m_ProblemFolder = dataFolder;
    // Level 21 becomes index 20.
    measurement.m_nLevelIndex = level - 1;
    measurement.m_nTestCount = count;
    measurement.m_Comment = comment;
    if (!name.empty()) measurement.m_FileName = name;
    if (all) {
        measurement.MeasureAll();
    } else {
        measurement.MeasureOne();
    }
    while (measurement.Running()) queue.waitAndPump(std::chrono::milliseconds(100));
    std::printf("%s\n", measurement.ResultLine().c_str());
    std::printf("solved %d of %d\n", measurement.TotalCorrect(), measurement.TotalProblems());
    // A run that measured no problems at all exits with kExitRefused.
    return measurement.TotalProblems() > 0 ? kExitOk : kExitRefused;
}

CliCommand reg(
    "measure",
    "measure [--level L] [--count N] [--all | NAME] [--dir DIR] [--data DIR]   solve rates on problem files",
    &Measure);

}  // namespace

}  // namespace marovan::cli
