#pragma once

// Whole-machine processor load in whole percent (truncated, 0 to 100; 0 when
// /proc/stat cannot be read). Shares its interval with
// CalculateCPULoad and GetCPULoad.
class tarvMacCpuUsage
{
public:
    tarvMacCpuUsage() = default;
    int GetUsage();
};
