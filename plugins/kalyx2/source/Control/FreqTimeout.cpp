#include "FreqTimeout.h"

#include <QtGlobal>

FreqTimeout::FreqTimeout(QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(false);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &FreqTimeout::update);
}

FreqTimeout::~FreqTimeout() = default;

void FreqTimeout::setActive(bool state)
{
    m_active = state;
    // The timer ticks only for a change that waits: a tick that finds none
    // sends nothing, so none is made (the next change starts the timer).
    if (state && m_pending)
        m_timer.start();
    else if (!state)
        m_timer.stop();
}

void FreqTimeout::setFrequency(double hz)
{
    if (qFuzzyCompare(m_frequency, hz))
        return;
    m_frequency = hz;
    m_pending = true;
    if (m_immediate) {
        m_pending = false;
        emit frequencyChanged(hz);
    } else {
        m_timer.stop();
        m_timer.start();
    }
}

void FreqTimeout::setFrequencyForced(double hz)
{
    setFrequency(hz);
    emit frequencyChanged(m_frequency);
}

void FreqTimeout::flush()
{
    if (!m_pending)
        return;
    m_pending = false;
    emit frequencyChanged(m_frequency);
}

void FreqTimeout::update()
{
    flush();
    // Nothing waits any more: the timer rests until the next change.
    m_timer.stop();
}
