/*
 * Computes the load from the growth of the tick counts since the previous call. Both functions
 * share the two counters below, so a call to either one starts a new interval for both.
 */
#include "CpuLoad.h"

#include "SysInfoLinuxImpl.h"

#include <QFile>

namespace {
unsigned long long previousTotalTicks = 0;
unsigned long long previousIdleTicks = 0;
} // namespace

float CalculateCPULoad(unsigned long long idleTicks, unsigned long long totalTicks)
{
    const unsigned long long totalDiff = totalTicks - previousTotalTicks;
    const unsigned long long idleDiff = idleTicks - previousIdleTicks;
    // Equal totals would divide by zero. Totals of 1000 then 1200 with idle counts of 800 then 950
    // give 1 - 150/200 = 0.25.
    const float load = totalTicks == previousTotalTicks
                           ? 1.0f
                           : 1.0f - static_cast<float>(idleDiff) / static_cast<float>(totalDiff);
    previousTotalTicks = totalTicks;
    previousIdleTicks = idleTicks;
    return load;
}

float GetCPULoad()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1.0f;
    const auto ticks = SysInfoLinuxImpl::parseStat(stat.readAll());
    if (ticks.size() != 4)
        return -1.0f;
    return CalculateCPULoad(ticks[3], ticks[0] + ticks[1] + ticks[3] + ticks[2]);
}
