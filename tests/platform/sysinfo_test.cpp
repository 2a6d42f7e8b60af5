/*
 * Checks InstalledMemoryMB and LogicalProcessorCount against plausible bounds and the configured
 * processor count.
 */
#include "platform/sysinfo.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <thread>

namespace marovan {
namespace {

TEST(SysInfo, ReportsMemoryAndProcessors) {
    EXPECT_GT(InstalledMemoryMB(), 64);
    EXPECT_GE(LogicalProcessorCount(), 1);
    EXPECT_LE(LogicalProcessorCount(), sysconf(_SC_NPROCESSORS_CONF));
}

TEST(SysInfo, ProcessorCountFollowsTheAffinityMask) {
    int seen = 0;
    // Pinning happens in a thread of its own, so only that thread is restricted. If an affinity
    // call fails, seen stays 0 and the test fails.
    std::thread([&seen] {
        cpu_set_t one;
        CPU_ZERO(&one);
        if (sched_getaffinity(0, sizeof one, &one) != 0) return;
        int first = 0;
        while (!CPU_ISSET(first, &one)) ++first;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0) seen = LogicalProcessorCount();
    }).join();
    EXPECT_EQ(seen, 1);
}

}  // namespace
}  // namespace marovan
