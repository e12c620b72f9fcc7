#include "StartupSteps.h"

#include <spdlog/spdlog.h>

StartupSteps::StartupSteps() { m_timer.start(); }

void StartupSteps::step(const char* name)
{
    const qint64 now = m_timer.nsecsElapsed();
    const double stepMs = double(now - m_lastNs) / 1e6;
    m_lastNs = now;
    if (m_enabled)
        spdlog::info("start-up: {} {:.1f} ms, {:.1f} ms since the start", name, stepMs, double(now) / 1e6);
}
