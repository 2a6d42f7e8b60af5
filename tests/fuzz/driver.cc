// libFuzzer's entry points for the fuzz build. The target is named by MAROVAN_FUZZ_TARGET; without a
// known name the program lists the targets. (A .cc file: the test suite takes only the .cpp files.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzztargets.h"

namespace {
const marovan::fuzz::FuzzTarget* target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* name = std::getenv("MAROVAN_FUZZ_TARGET");
    target = marovan::fuzz::FindFuzzTarget(name ? name : "");
    if (target) return 0;
    std::fprintf(stderr, "MAROVAN_FUZZ_TARGET must name one of:");
    for (const auto& t : marovan::fuzz::FuzzTargets()) std::fprintf(stderr, " %s", t.m_pszName);
    std::fprintf(stderr, "\n");
    std::exit(2);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    target->m_pRun(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
