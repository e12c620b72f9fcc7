#pragma once

// Busy fraction (0 to 1) of the whole machine between two calls of any of
// these functions, from idle and total tick counts (all processors together).

// From counters the caller read; 1.0 when the total did not advance.
float CalculateCPULoad(unsigned long long idleTicks, unsigned long long totalTicks);
// Reads /proc/stat itself; -1.0 when it cannot be read.
float GetCPULoad();
