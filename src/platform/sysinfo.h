#pragma once
// What the machine offers: sizes tables and thread counts.

namespace marovan {

// Installed physical memory in MB (at least 1).
int InstalledMemoryMB();
// Logical processors this process may run on (its affinity mask), at least 1.
int LogicalProcessorCount();
// The processor's time-stamp clock in MHz, counted over a short wait; 0 where there is none.
int MeasureCpuClockMHz();

}  // namespace marovan
