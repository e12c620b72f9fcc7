/*
 * Converts the load fraction to percent, cutting decimals: 0.537 gives 53.
 */
#include "tarvMacCpuUsage.h"

#include "CpuLoad.h"

int tarvMacCpuUsage::GetUsage()
{
    const float load = GetCPULoad();
    if (load < 0.0f)
        return 0;
    return static_cast<int>(load * 100.0f);
}
