/*
 * Measures each step as the difference between the clocks now and at the previous step. The first
 * object built registers itself in a file-wide pointer, through which the static mark() reaches
 * it; its destructor clears the pointer.
 */
#include "StartupSteps.h"

#include "TestSeam.h"

#include <spdlog/spdlog.h>

#include <time.h>

namespace {
StartupSteps* running = nullptr;
}

qint64 StartupSteps::processCpuNs()
{
    timespec ts{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0)
        return 0;
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

StartupSteps::StartupSteps()
    : m_lastCpuNs(processCpuNs())
    , m_report(qEnvironmentVariableIsSet("TARVOS2_TEST_PRINT_STARTUP"))
{
    m_timer.start();
    if (!running)
        running = this;
    if (m_report)
        TestSeam::report(QStringLiteral("start-up before main: wall 0.0 ms, processor %1 ms")
                             .arg(double(m_lastCpuNs) / 1e6, 0, 'f', 1));
}

StartupSteps::~StartupSteps()
{
    if (running == this)
        running = nullptr;
}

void StartupSteps::step(const char* name)
{
    // Both clocks are read before any output, so the time spent writing counts toward the next
    // step. With the previous step at 80 ms and this one at 120 ms, the step took 40 ms.
    const qint64 now = m_timer.nsecsElapsed();
    const qint64 cpu = processCpuNs();
    const double stepMs = double(now - m_lastNs) / 1e6;
    const double cpuMs = double(cpu - m_lastCpuNs) / 1e6;
    m_lastNs = now;
    m_lastCpuNs = cpu;
    if (m_enabled)
        spdlog::info("start-up: {} {:.1f} ms, {:.1f} ms since the start, processor {:.1f} ms, {:.1f} ms in all", name,
                     stepMs, double(now) / 1e6, cpuMs, double(cpu) / 1e6);
    if (m_report)
        TestSeam::report(QStringLiteral("start-up %1: wall %2 ms, processor %3 ms")
                             .arg(QLatin1String(name))
                             .arg(stepMs, 0, 'f', 1)
                             .arg(cpuMs, 0, 'f', 1));
}

void StartupSteps::mark(const char* name)
{
    // endMarks() silences only this path; step() called directly still counts.
    if (running && running->m_marks)
        running->step(name);
}
