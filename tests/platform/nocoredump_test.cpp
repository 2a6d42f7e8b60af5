#include "platform/nocoredump.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace marovan {
namespace {

// In a child, so that the test process itself stays as it was.
TEST(NoCoreDump, AProcessHoldingAPasswordWritesNoCoreAndCannotBeRead) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit core{};
        const bool ok = KeepSecretsOutOfCoreDumps() && ::getrlimit(RLIMIT_CORE, &core) == 0 &&
                        core.rlim_cur == 0 && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace marovan
