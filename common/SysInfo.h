#pragma once

// Processor load and memory share of the machine for the status bar.
class SysInfo
{
public:
    virtual ~SysInfo();

    // Takes a fresh processor sample as the start of the next interval.
    virtual void init() = 0;
    // The processor load in percent (0 to 100) of the whole machine since
    // the previous call (or since the instance was built); 0 when no time passed.
    virtual double cpuLoadAverage() = 0;
    // The share of memory in use in percent (0 to 100).
    virtual double memoryUsed() = 0;

    // The machine's reader, built on the first call.
    static SysInfo* instance();
};
