/*
 * Collects knob events into an unsigned total and hands out its whole part with the last
 * direction; the owner feeds setSteps(), waits for ready(), then calls getOffset(), which drops
 * the fraction.
 */
#include "KnobFixedValue.h"

#include <cmath>
#include <cstdlib>

KnobFixedValue::KnobFixedValue()
{
    m_clock.start();
}

void KnobFixedValue::setSteps(int steps)
{
    setSteps(steps, m_clock.elapsed());
}

void KnobFixedValue::setSteps(int steps, qint64 nowMs)
{
    if (nowMs - m_lastMs >= PauseMs)
        m_total = 0.0f;
    // A change of direction keeps the total.
    m_direction = steps < 0 ? -1 : 1;
    const int n = std::abs(steps);
    const float v = n >= 2 ? float(n) : float(n) * 0.1f;
    // The average already holds nine tenths of the total, so an event makes it 1.9 × total + 0.1 ×
    // v: single detents give 0.01, 0.029, 0.0651 and reach about 1.88 on the eighth.
    m_total = m_total + averaging(v);
    m_lastMs = nowMs;
}

float KnobFixedValue::averaging(float x) const
{
    return m_total * 0.9f + x * 0.1f;
}

float KnobFixedValue::getOffset()
{
    const float offset = std::trunc(float(m_direction) * m_total);
    m_total = 0.0f;
    return offset;
}

bool KnobFixedValue::ready() const
{
    return std::fabs(m_total) >= 1.0f;
}
