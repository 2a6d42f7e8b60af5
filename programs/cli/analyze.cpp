// marovan-cli analyze RECORD: the game-record analysis of the research menu, headless. Every recorded
// move is searched at the level and compared with the best move; one line per move
// "PLY MOVE u v MARK" (u the move's score, v the best score, both in Black's view, "-" when not
// searched; MARK 悪手, 疑問, 定跡, 1手のみ, 手が無い or "-"), then the closing line with the benchmark.
// With --out the analysed record is written (its notes in the comments).
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/gameengine.h"
#include "app/kifanalysis.h"
#include "app/marovandoc.h"
#include "board/sfen.h"
#include "cli/command.h"
#include "cli/consolegame.h"
#include "cli/searchsetup.h"
#include "eval/param.h"
#include "platform/datafolder.h"
#include "platform/scheduler.h"
#include "platform/strformat.h"
#include "platform/uiqueue.h"

namespace marovan::cli {

namespace {

const char* const kUsage =
    "usage: marovan-cli analyze RECORD [--level L] [--from-ply N] [--out FILE] [--threads N] [--hash MB]\n"
    "                           [--data DIR]\n"
    "  analyses the record's moves at level L (1..30, 7 by default) from ply N (0 by default); prints\n"
    "  'PLY MOVE u v MARK' per move and the closing line; --out writes the analysed record\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// Parses the arguments, reads the record, and builds a search thread with a view around it. It
// then starts the analysis form and waits for it to finish, and saves the record only after the
// analysis completed.
int Analyze(const std::vector<std::string>& args) {
    CSearchSetupArgs setup;
    std::string record, out;
    int level = 7, fromPly = 0, threads = 1;
    for (size_t i = 0; i < args.size(); ++i) {
        bool bad = false;
        // --sfen and --moves are kept out of the setup options because the position comes from the
        // record. They reach the last branch and give the usage.
        if (args[i] != "--sfen" && args[i] != "--moves" && TakeSetupOption(args, i, setup, bad)) {
            if (bad) return Usage();
            continue;
        }
        const bool levelOption = args[i] == "--level", plyOption = args[i] == "--from-ply",
                   threadOption = args[i] == "--threads";
        // An option with no value after it falls through: it is not --out and it starts with "--",
        // so it ends in the usage.
        if ((levelOption || plyOption || threadOption) && i + 1 < args.size()) {
            const std::string& value = args[++i];
            // Each value is read with its own bounds: the level with the form's limits, the start
            // ply from 0 up to the record capacity, and the threads from 1 to the search maximum.
            const bool ok =
                levelOption ? ReadInt(value, CKifAnalysisForm::kMinLevel, CKifAnalysisForm::kMaxLevel, level)
                : plyOption ? ReadInt(value, 0, kRecordCapacity, fromPly)
                            : ReadInt(value, 1, kMaxSearchThreads, threads);
            if (!ok) {
                std::fprintf(stderr, "marovan-cli analyze: bad value for %s: %s\n", args[i - 1].c_str(),
                             value.c_str());
                return kExitUsage;
            }
        } else if (TakeValue(args, i, "--out", out)) {
        } else if (record.empty() && args[i].rfind("--", 0) != 0) {
            record = args[i];
        } else {
            return Usage();
        }
    }
    if (record.empty()) return Usage();

    auto doc = std::make_unique<CMarovanDoc>();
    if (!doc->ReadFile(record)) {
        std::fprintf(stderr, "marovan-cli analyze: %s: %s\n", record.c_str(),
                     doc->LastError().empty() ? "cannot read the record" : doc->LastError().c_str());
        return kExitRefused;
    }
    // A start ply may equal the record's last ply but not exceed it.
    if (fromPly > doc->LastPly()) {
        std::fprintf(stderr, "marovan-cli analyze: the record has %d plies\n", doc->LastPly());
        return kExitUsage;
    }

    auto params = std::make_unique<CShogiParamManager>(DataFolder(setup.m_Data));
    params->Load();
    CManualUiQueue queue;
    CSearchThreadConfig config;
    config.m_nHashMB = setup.m_nHashMB;
    config.m_nThreads = threads;
    CSearchThread thread(params.get(), config, &queue);
    CThinkDriverEngine engine(thread);
    CVirtualScheduler noTimers;  // the console shows no dialog
    CConsoleGameUi ui(doc->m_Cond);
    CNoLinks links;
    const CViewServices services{ui, queue, noTimers, engine, links, nullptr, {}};
    CMarovanView view(*doc, services);
    CKifAnalysis analysis(*doc, view, services, [] { return int64_t{0}; });
    // Prints one line per analysed move. Both scores become "-" when the move was not searched,
    // and the flush makes each line appear as soon as it is written.
    analysis.m_OnMove = [](const CAnalysedMove& m) {
        const std::string u = m.m_bScored ? Format("%d", m.m_nScore) : "-";
        const std::string v = m.m_bScored ? Format("%d", m.m_nBest) : "-";
        std::printf("%d %s %s %s %s\n", m.m_nPly, GetUsiMove(m.m_Move).c_str(), u.c_str(), v.c_str(),
                    m.m_Mark.empty() ? "-" : m.m_Mark.c_str());
        std::fflush(stdout);
    };
    bool completed = false;
    // The closing line is the only signal that the analysis ran to its end.
    analysis.m_OnClosingLine = [&completed](const std::string& line) {
        std::printf("%s\n", line.c_str());
        completed = true;
    };

    // The view is moved to the start ply before the form starts, and starting from the current
    // position is requested only when that ply is above 0.
    view.Navigate(kNavRowBase + fromPly);
    CKifAnalysisForm& form = analysis.Form();
    form.SetLevel(level);
    form.SetStartFromCurrent(fromPly > 0);
    form.Start();
    // The call waits until the form stops running, for at most 24 hours.
    queue.pumpUntil([&form] { return !form.Running(); }, std::chrono::hours(24));
    if (!completed) return kExitRefused;  // nothing to analyse; the reason is on stderr
    if (!out.empty()) {
        std::string error;
        // Saving is reached only after a completed analysis, and a failure prints the error and
        // returns the refused code.
        if (!doc->SaveFile(out, &error)) {
            std::fprintf(stderr, "marovan-cli analyze: %s\n", error.c_str());
            return kExitRefused;
        }
    }
    return kExitOk;
}

CliCommand reg("analyze",
               "analyze RECORD [--level L] [--from-ply N] [--out FILE]   analyse a game record's moves",
               &Analyze);

}  // namespace

}  // namespace marovan::cli
