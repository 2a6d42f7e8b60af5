/*
 * Reports machine size from sysconf and the scheduler, and times the processor's time-stamp
 * counter against the steady clock.
 */
#include "platform/sysinfo.h"

#include <sched.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <thread>

namespace marovan {

int InstalledMemoryMB() {
    // Any failed query gives 1.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 1;
    // The product is taken in 64 bits so that it cannot overflow a 32-bit long. Example: 4,194,304
    // pages of 4096 bytes is 16384 MB. The result is then clamped to 1..INT_MAX.
    const int64_t mb = static_cast<int64_t>(pages) * pageSize / (1024 * 1024);
    return static_cast<int>(std::clamp<int64_t>(mb, 1, INT_MAX));
}

int LogicalProcessorCount() {
    // The affinity mask, not the machine's count: under taskset or a container limit the rest are not ours.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(std::min<long>(online, INT_MAX)) : 1;
}

int MeasureCpuClockMHz() {
#if defined(__x86_64__) || defined(__i386__)
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const uint64_t ticks = __rdtsc();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const uint64_t elapsedTicks = __rdtsc() - ticks;
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    // Ticks per microsecond equals MHz: 150,000,000 ticks over 50,000 µs gives 3000. The elapsed
    // time is measured rather than assumed, so a sleep that overruns does not skew the result.
    return micros > 0 ? static_cast<int>(elapsedTicks / static_cast<uint64_t>(micros)) : 0;
#else
    return 0;
#endif
}

}  // namespace marovan
