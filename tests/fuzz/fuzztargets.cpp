/*
 * Keeps the table of fuzz targets by name, finds a target by exact name, and ends the run when a
 * promise fails. The driver looks up its target once through FindFuzzTarget and calls it for every
 * input.
 */
#include "fuzz/fuzztargets.h"

#include <cstdio>
#include <cstdlib>

namespace marovan::fuzz {

namespace {

constexpr FuzzTarget kTargets[] = {
    {"kif", &FuzzKif},
    {"ki2", &FuzzKi2},
    {"csa", &FuzzCsa},
    {"sfen", &FuzzSfen},
    {"diagram", &FuzzDiagram},
    {"csa-position", &FuzzCsaPosition},
    {"ini", &FuzzIni},
    {"param", &FuzzParam},
    {"usi", &FuzzUsi},
    {"form", &FuzzForm},
    {"csa-protocol", &FuzzCsaProtocol},
    {"book", &FuzzBookFile},
    {"book-tree", &FuzzBookTree},
    {"openingdb", &FuzzOpeningDb},
    {"mimeapps", &FuzzMimeapps},
    {"problems", &FuzzProblems},
    {"learn-data", &FuzzLearnData},
    {"sikou-answer", &FuzzSikouAnswer},
    {"serial-line", &FuzzSerialLine},
};

}  // namespace

std::span<const FuzzTarget> FuzzTargets() { return kTargets; }

// Walks the table in order and compares whole names exactly; a name that is no prefix or variant
// of a listed one gives nullptr.
const FuzzTarget* FindFuzzTarget(std::string_view name) {
    for (const FuzzTarget& t : kTargets) {
        if (name == t.m_pszName) return &t;
    }
    return nullptr;
}

void Require(bool promise, const char* what) {
    if (promise) return;
    std::fprintf(stderr, "fuzz: broken promise: %s\n", what);
    // abort, rather than a normal exit, makes the run end as a crash, so libFuzzer keeps the input
    // that broke the promise.
    std::abort();
}

}  // namespace marovan::fuzz
