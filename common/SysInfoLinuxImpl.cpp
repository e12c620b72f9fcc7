/*
 * Turns kernel counters into percentages. Processor load is a difference between two samples, so
 * each call compares the fresh counters with those in m_last and then stores them as the start of
 * the next interval; init() only stores. Memory needs a single reading. The parsers are static and
 * work on plain text, and a file that cannot be read reaches them as empty text.
 */
#include "SysInfoLinuxImpl.h"

#include <QFile>
#include <QList>

#include <unistd.h>

#include <cmath>

namespace {
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Files under /proc report size 0: read until the end.
    return file.readAll();
}

double limitPercent(double value)
{
    // Two equal processor samples give 0 / 0, which is NaN; it is caught here because NaN compares
    // false with both bounds.
    if (std::isnan(value))
        return 0.0;
    return qBound(0.0, value, 100.0);
}
} // namespace

// m_last is filled by reading m_statFile, so the path must stay declared before it in the class.
SysInfoLinuxImpl::SysInfoLinuxImpl(const QString& statFile, const QString& meminfoFile)
    : m_statFile(statFile)
    , m_meminfoFile(meminfoFile)
    , m_last(cpuRawData())
{
}

void SysInfoLinuxImpl::init()
{
    m_last = cpuRawData();
}

std::vector<std::uint64_t> SysInfoLinuxImpl::parseStat(const QByteArray& text)
{
    for (const QByteArray& line : text.split('\n')) {
        // simplified() folds repeated spaces, which would otherwise yield empty fields and shift
        // the indexes. The exact match with "cpu" passes over the per-processor lines such as
        // "cpu0".
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.isEmpty() || f.first() != "cpu" || f.size() < 5)
            continue;
        // cpu user nice system idle [iowait irq softirq steal ...]
        auto field = [&f](int i) -> std::uint64_t { return i < f.size() ? f.at(i).toULongLong() : 0; };
        // Fields absent from a shorter line count as 0. "cpu 100 5 30 800 20 1 2 3" gives user
        // 100, nice 5, system 30 + 1 + 2 + 3 = 36 and idle 800 + 20 = 820.
        const std::uint64_t user = field(1);
        const std::uint64_t nice = field(2);
        const std::uint64_t system = field(3) + field(6) + field(7) + field(8);
        const std::uint64_t idle = field(4) + field(5);
        return {user, system, nice, idle};
    }
    return {};
}

std::vector<std::uint64_t> SysInfoLinuxImpl::cpuRawData() const
{
    return parseStat(readFile(m_statFile));
}

double SysInfoLinuxImpl::cpuLoadAverage()
{
    const std::vector<std::uint64_t> now = cpuRawData();
    if (now.size() != 4)
        return 0.0;
    // Without an earlier sample the fresh one stands in for it, so this call returns 0 and the
    // next has a start. A failed read above leaves m_last, and the next interval is longer.
    const std::vector<std::uint64_t> old = m_last.size() == 4 ? m_last : now;
    m_last = now;
    const double busy = static_cast<double>((now[0] + now[1] + now[2]) - (old[0] + old[1] + old[2]));
    const double idle = static_cast<double>(now[3] - old[3]);
    // The counters already add up all processors, so their ratio is the
    // load of the whole machine.
    return limitPercent(busy / (idle + busy) * 100.0);
}

double SysInfoLinuxImpl::parseMeminfo(const QByteArray& text)
{
    qint64 total = -1, available = -1, free = -1, buffers = 0, cached = 0;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 2)
            continue;
        const qint64 v = f.at(1).toLongLong();
        if (f.first() == "MemTotal:")
            total = v;
        else if (f.first() == "MemAvailable:")
            available = v;
        else if (f.first() == "MemFree:")
            free = v;
        else if (f.first() == "Buffers:")
            buffers = v;
        else if (f.first() == "Cached:")
            cached = v;
    }
    // Without MemAvailable it is estimated: of 1000 total, 200 free, 50 buffers and 150 cached
    // make 400 available, so 60 percent is used.
    if (available < 0 && free >= 0)
        available = free + buffers + cached;
    if (total <= 0 || available < 0)
        return -1.0;
    return static_cast<double>(total - available) / static_cast<double>(total) * 100.0;
}

double SysInfoLinuxImpl::memoryUsed()
{
    double used = parseMeminfo(readFile(m_meminfoFile));
    if (used < 0) {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long free = sysconf(_SC_AVPHYS_PAGES);
        // sysconf() returns -1 on failure; the test also prevents a division by zero.
        if (pages <= 0 || free < 0)
            return 0.0;
        used = static_cast<double>(pages - free) / static_cast<double>(pages) * 100.0;
    }
    return limitPercent(used);
}
