#include "platform/sysinfo.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace marovan {

int InstalledMemoryMB() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 1;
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

}  // namespace marovan
