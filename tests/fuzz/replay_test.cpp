// Every seed and every input that once found a fault, run again through its fuzz target.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/fuzztargets.h"
#include "support/temp_folder.h"

namespace marovan::fuzz {
namespace {

namespace fs = std::filesystem;

const fs::path kFuzzDir = fs::path(MAROVAN_SOURCE_DIR) / "tests" / "fuzz";

TEST(FuzzReplay, SeedsAndFoundFaultsRunCleanThroughTheirTargets) {
    for (const char* kind : {"seeds", "regressions"}) {
        for (const fs::directory_entry& folder : fs::directory_iterator(kFuzzDir / kind)) {
            const FuzzTarget* target = FindFuzzTarget(folder.path().filename().string());
            ASSERT_NE(target, nullptr) << "no target for " << folder.path();
            for (const fs::directory_entry& input : fs::directory_iterator(folder.path())) {
                SCOPED_TRACE(input.path().string());
                target->m_pRun(test::ReadBytes(input.path()));
            }
        }
    }
}

}  // namespace
}  // namespace marovan::fuzz
