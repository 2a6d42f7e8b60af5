// marovan-cli learn fit POSITIONS LABELS OUTDIR [--params DIR] [--forms FILE] [--opening FILE] [--lambda L]
//                       [--rho R] [--rate X] [--epochs N] [--batch N] [--seed N] [--keep NAME,...]
//                       [--max-score CP] [--move-weight W] [--move-temperature T] [--move-sample N]
//                       [--scale NAME=F,...]
#include "app/learnfit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/command.h"
#include "cli/learncommands.h"
#include "eval/formlist.h"
#include "eval/openingtable.h"
#include "eval/param.h"
#include "platform/datafolder.h"
#include "platform/infowindow.h"
#include "platform/strformat.h"

namespace marovan::cli {

namespace {

// strtod must use up the whole text, and the value must lie in [low, high]; out is left untouched
// on failure. For example, "0.5x" stops at 'x' and is refused. Written as !(v >= low && v <=
// high), the range test also refuses NaN, because both comparisons are then false.
bool ReadDouble(const std::string& text, double low, double high, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v >= low && v <= high)) return false;
    out = v;
    return true;
}

// "A,B,C" -> {"A", "B", "C"}.
std::vector<std::string> CommaList(const std::string& text) {
    // The loop runs while at <= size, so empty fields are kept. Tracing "A,": at 0 finds the comma
    // at 1 and pushes "A", then at 2 finds none (clamped to 2) and pushes "". An empty text gives
    // one empty item.
    std::vector<std::string> items;
    for (size_t at = 0; at <= text.size();) {
        const size_t comma = std::min(text.find(',', at), text.size());
        items.push_back(text.substr(at, comma - at));
        at = comma + 1;
    }
    return items;
}

// Shared exit for every parse or range error in LearnFit, including bad --keep and --scale items.
int FitUsage() {
    std::fputs(
        "usage: marovan-cli learn fit POSITIONS LABELS OUTDIR [--params DIR] [--forms FILE] [--opening "
        "FILE]\n"
        "                             [--lambda L] [--rho R] [--rate X] [--epochs N] [--batch N] [--seed N]\n"
        "                             [--keep NAME,...] [--max-score CP] [--move-weight W]\n"
        "                             [--move-temperature T] [--move-sample N] [--scale NAME=F,...]\n"
        "         fits every table of the parameter files of DIR (default: the data folder) to the labelled\n"
        "         positions and writes the four files to OUTDIR; each position gets the strategy forms of\n"
        "         FILE (default: Form.dat of the data folder; none: no forms) as the think driver chooses\n"
        "         them, and the opening position table (default: OpeningDB.dat there; none: none); the\n"
        "         tables and named values of --keep (KOMA_VAL, MOCHIGOMA_VAL, KOMA_KOKAN_K, ...) keep\n"
        "         their starting values; --max-score leaves out the positions whose teacher score is\n"
        "         beyond CP either way; --move-weight adds W times the mean of sigma((e_m - e_teacher) / T)\n"
        "         over N of the other moves (16; T 50), one ply deep from the mover's view, leaving out\n"
        "         the moves after which the opponent wins material at once; --scale multiplies the\n"
        "         starting values of the named tables and values by F before the fit\n",
        stderr);
    return kExitUsage;
}

}  // namespace

// args[0] is "fit". Each listed option takes the next word as its value. Every other word goes
// into files, which must end up holding exactly POSITIONS, LABELS and OUTDIR.
int LearnFit(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::string paramDir, formFile, openingFile, lambda, rho, rate, epochs, batch, seed, keep, maxScore,
        moveWeight, moveTemperature, moveSample, scale;
    for (size_t i = 1; i < args.size(); ++i) {
        if (TakeValue(args, i, "--params", paramDir) || TakeValue(args, i, "--forms", formFile) ||
            TakeValue(args, i, "--opening", openingFile) || TakeValue(args, i, "--lambda", lambda) ||
            TakeValue(args, i, "--rho", rho) || TakeValue(args, i, "--rate", rate) ||
            TakeValue(args, i, "--epochs", epochs) || TakeValue(args, i, "--batch", batch) ||
            TakeValue(args, i, "--seed", seed) || TakeValue(args, i, "--keep", keep) ||
            TakeValue(args, i, "--max-score", maxScore) || TakeValue(args, i, "--move-weight", moveWeight) ||
            TakeValue(args, i, "--move-temperature", moveTemperature) ||
            TakeValue(args, i, "--move-sample", moveSample) || TakeValue(args, i, "--scale", scale))
            continue;
        // An option word that none of the TakeValue calls above matched.
        if (args[i].starts_with("--")) return FitUsage();
        files.push_back(args[i]);
    }
    CFitOptions o;
    // ReadInt fills an int, so the seed goes through seedValue, starting from the CFitOptions
    // default. It is limited to 0..2^30 and cast back to uint32_t below.
    int seedValue = static_cast<int>(o.m_nSeed);
    // Options not given keep their CFitOptions defaults. The given ones must fall in these ranges:
    // lambda 0..1, rho 0..1e6, rate 1e-6..1e4, epochs 0..10000, batch 1..2^20.
    if (files.size() != 3 || (!lambda.empty() && !ReadDouble(lambda, 0, 1, o.m_fLambda)) ||
        (!rho.empty() && !ReadDouble(rho, 0, 1e6, o.m_fRho)) ||
        (!rate.empty() && !ReadDouble(rate, 1e-6, 1e4, o.m_fRate)) ||
        (!epochs.empty() && !ReadInt(epochs, 0, 10000, o.m_nEpochs)) ||
        (!batch.empty() && !ReadInt(batch, 1, 1 << 20, o.m_nBatch)) ||
        (!seed.empty() && !ReadInt(seed, 0, 1 << 30, seedValue)))
        return FitUsage();
    o.m_nSeed = static_cast<uint32_t>(seedValue);
    // --max-score must be at least 1 and --move-temperature at least 1. --move-sample takes 1 to
    // 600 moves.
    if ((!maxScore.empty() && !ReadDouble(maxScore, 1, 1e6, o.m_fMaxTeacher)) ||
        (!moveWeight.empty() && !ReadDouble(moveWeight, 0, 1e6, o.m_fMoveWeight)) ||
        (!moveTemperature.empty() && !ReadDouble(moveTemperature, 1, 1e6, o.m_fMoveTemperature)) ||
        (!moveSample.empty() && !ReadInt(moveSample, 1, 600, o.m_nMoveSample)))
        return FitUsage();
    if (!keep.empty()) {
        std::string error;
        // KeptParams turns the comma-separated names into o.m_Kept. On failure its error text is
        // printed before the usage.
        if (!KeptParams(CommaList(keep), o.m_Kept, error)) {
            std::fprintf(stderr, "marovan-cli learn fit: %s\n", error.c_str());
            return FitUsage();
        }
    }

    // The form list object is allocated whether or not it is used. "none" skips loading. An empty
    // value means Form.dat of the data folder, and a failed load ends the command with
    // kExitRefused.
    auto forms = std::make_unique<CFormList>();
    const bool withForms = formFile != "none";
    if (withForms &&
        !forms->Load(formFile.empty() ? DataFolder() / "Form.dat" : std::filesystem::path(formFile)))
        return kExitRefused;
    // The opening position table weighs T18 only when the engine has one: by default the data folder's.
    auto opening = std::make_unique<COpeningTable>();
    const std::filesystem::path openingPath =
        openingFile.empty() ? DataFolder() / COpeningTable::kFileName : std::filesystem::path(openingFile);
    // "none", or a path that does not exist (including one named by --opening), leaves
    // o.m_pOpening unset, and the fit runs without the table. A file that exists but fails Init or
    // Load ends the command with kExitRefused.
    if (openingFile != "none" && std::filesystem::exists(openingPath)) {
        if (!opening->Init() || !opening->Load(openingPath)) return kExitRefused;
        o.m_pOpening = opening.get();
    }
    std::vector<CFitSample> samples;
    std::string error;
    // o.m_nValidationEvery decides which samples LoadFitSamples sets aside for validation. A null
    // form list is passed when --forms is "none".
    if (!LoadFitSamples(files[0], files[1], o.m_nValidationEvery, withForms ? forms.get() : nullptr, samples,
                        error)) {
        std::fprintf(stderr, "marovan-cli learn fit: %s\n", error.c_str());
        return kExitRefused;
    }
    // The starting parameters come from --params or the data folder, and they must load before any
    // scaling.
    CShogiParamManager params(paramDir.empty() ? DataFolder() : std::filesystem::path(paramDir));
    if (!params.Load()) return kExitRefused;
    if (!scale.empty()) {
        // Each item is split at its first '=', and the factor must read as 0..1000. For example,
        // "KOMA_VAL=1.5" scales KOMA_VAL by 1.5. error is filled in beforehand so a missing '=' or
        // a bad factor has a message. ScaleParams receives the same string for its own failures.
        for (const std::string& item : CommaList(scale)) {
            const size_t eq = item.find('=');
            double factor = 0;
            std::string error = "--scale wants NAME=F, not " + item;
            if (eq == std::string::npos || !ReadDouble(item.substr(eq + 1), 0, 1000, factor) ||
                !ScaleParams(params, item.substr(0, eq), factor, error)) {
                std::fprintf(stderr, "marovan-cli learn fit: %s\n", error.c_str());
                return FitUsage();
            }
        }
    }
    // A copy of the parameters taken after --scale and before RunFit changes them. It scores the
    // "start" loss below.
    const CShogiParamManager start = params;
    const CFitReport r = RunFit(samples, params, o);
    const std::filesystem::path out = files[2];
    std::error_code ec;
    // With the error_code overload, a folder that cannot be created throws nothing here; the
    // failure surfaces as a SaveParam failure in the loop below.
    std::filesystem::create_directories(out, ec);
    CShogiParamManager written(out);
    // The four parameter sets are copied value by value into a manager rooted at OUTDIR and saved
    // under kSetNames. The copy expects each of written's Values(set) to hold at least as many
    // entries as params's. Any failed save stops with kExitRefused, and sets already saved stay on
    // disk.
    for (int set = 0; set < 4; ++set) {
        std::copy(params.Values(set).begin(), params.Values(set).end(), written.Values(set).begin());
        if (!written.SaveParam(set, CShogiParamManager::kSetNames[set])) return kExitRefused;
    }
    // The files as the engine will read them, scored by the evaluation itself.
    CShogiParamManager reread(out);
    // Reloading from OUTDIR makes the "after" loss reflect whatever saving and loading change,
    // rather than the in-memory result.
    if (!reread.Load()) return kExitRefused;
    // Both losses use the scales the fit reported, so the two numbers are comparable.
    const double before = EvaluatedLoss(samples, start, r.m_fScale, r.m_fTeacherScale, o);
    const double after = EvaluatedLoss(samples, reread, r.m_fScale, r.m_fTeacherScale, o);
    std::printf("positions %d train, %d validation; s %.1f, s_t %.1f; parameters read %d, clamped %d\n",
                r.m_nTrain, r.m_nValidation, r.m_fScale, r.m_fTeacherScale, r.m_nTouched, r.m_nClamped);
    // The start move share is printed only when the fit recorded move shares for validation.
    if (!r.m_ValidationMoveShare.empty())
        std::printf("start: teacher's move best in %.1f %% of the validation positions\n",
                    100 * r.m_fStartMoveShare);
    // One line per epoch. ValidationLoss is indexed as if it were as long as TrainLoss, and the
    // move-share suffix is added only for epochs it covers. The temporary string from Format lives
    // until the end of the full expression, so its c_str stays valid during printf.
    for (size_t e = 0; e < r.m_TrainLoss.size(); ++e)
        std::printf("epoch %zu: train %.6f validation %.6f%s\n", e + 1, r.m_TrainLoss[e],
                    r.m_ValidationLoss[e],
                    e < r.m_ValidationMoveShare.size()
                        ? Format(", teacher's move best in %.1f %% of the validation positions",
                                 100 * r.m_ValidationMoveShare[e])
                              .c_str()
                        : "");
    std::printf("kept the values of epoch %d\n", r.m_nBestEpoch);
    std::printf("validation loss through Evaluate: start %.6f, written files %.6f\n", before, after);
    // The exit code is kExitOk once the files are written and reread, whatever the two losses
    // show.
    return kExitOk;
}

}  // namespace marovan::cli
