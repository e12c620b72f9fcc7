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
    if (state)
        m_timer.start();
    else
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
}
