/*
 * Reads one monotonic clock in three units.
 */
#include "tarvTimer.h"

tarvTimer::tarvTimer()
{
    m_timer.start();
}

void tarvTimer::start()
{
    m_timer.restart();
}

double tarvTimer::getMicroSeconds() const
{
    return static_cast<double>(m_timer.nsecsElapsed()) / 1000.0;
}

double tarvTimer::getMilliSeconds() const
{
    // Counts whole milliseconds: after 1.7 ms this gives 1.0, while getMicroSeconds() gives about
    // 1700.
    return static_cast<double>(m_timer.elapsed());
}

double tarvTimer::getSeconds() const
{
    return static_cast<double>(m_timer.elapsed()) / 1000.0;
}
