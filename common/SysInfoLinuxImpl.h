#pragma once

#include "SysInfo.h"

#include <QString>

#include <cstdint>
#include <vector>

// SysInfo from the kernel's counters: the aggregate "cpu" line of /proc/stat
// and /proc/meminfo (with sysconf as fallback for the memory figures).
class SysInfoLinuxImpl : public SysInfo
{
public:
    explicit SysInfoLinuxImpl(const QString& statFile = QStringLiteral("/proc/stat"),
                              const QString& meminfoFile = QStringLiteral("/proc/meminfo"));

    void init() override;
    double cpuLoadAverage() override;
    double memoryUsed() override;

    // Tick counters of all processors together in the order user, system,
    // nice, idle (interrupt and stolen time count as system, waiting for I/O
    // as idle). Empty when the file cannot be read.
    std::vector<std::uint64_t> cpuRawData() const;

    // The same from the "cpu" line of a /proc/stat text.
    static std::vector<std::uint64_t> parseStat(const QByteArray& text);
    // Used share in percent from a /proc/meminfo text; -1 when it lacks the figures.
    static double parseMeminfo(const QByteArray& text);

private:
    QString m_statFile;
    QString m_meminfoFile;
    std::vector<std::uint64_t> m_last;
};
