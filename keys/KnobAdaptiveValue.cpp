/*
 * Turns knob detents into an accelerated offset. Each event updates a running average, value()
 * turns that average into an amount, and the amounts collect in a total until the owner sees
 * ready() and takes it with getOffset(). Average and total hold sizes only; the direction is kept
 * apart and applied on reading.
 */
#include "KnobAdaptiveValue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

KnobAdaptiveValue::KnobAdaptiveValue()
{
    m_clock.start();
}

void KnobAdaptiveValue::setSteps(int steps)
{
    setSteps(steps, m_clock.elapsed());
}

void KnobAdaptiveValue::setSteps(int steps, qint64 nowMs)
{
    const qint64 e = nowMs - m_lastMs;
    if (e >= PauseMs)
        m_average = 0.1f;
    const int dir = steps < 0 ? -1 : 1;
    float base = 0.0f;
    if (dir == m_direction) {
        base = m_average * 0.94f;
    } else {
        // Movement not yet read is dropped here, so it cannot count for the new direction.
        m_average = 0.0f;
        m_total = 0.0f;
    }
    m_direction = dir;
    const int n = std::abs(steps);
    const int elapsed = int(std::min<qint64>(e, std::numeric_limits<int>::max()));
    // Single detents hold the average at its restart level: 0.1 * 0.94 + 0.1 * 1 * 0.06 = 0.1, so
    // about ten of them make the total ready.
    m_average = calkGain(n, elapsed) * float(n) * 0.06f + base;
    m_total += value();
    m_lastMs = nowMs;
}

float KnobAdaptiveValue::averaging(float x) const
{
    return m_average * 0.94f + x * 0.06f;
}

float KnobAdaptiveValue::calkGain(int steps, int elapsedMs) const
{
    if (steps == 1 || elapsedMs > FastMs)
        return 0.1f;
    return 1.0f;
}

float KnobAdaptiveValue::value() const
{
    const float v = std::max(std::fabs(m_average), 0.1f);
    const float sign = m_average < 0.0f ? -1.0f : 1.0f;
    float multiplier = 250.0f;
    if (v < 1.2f)
        multiplier = 1.0f;
    else if (v < 5.0f)
        multiplier = 2.0f;
    else if (v < 9.0f)
        multiplier = 3.0f;
    else if (v < 12.0f)
        multiplier = 5.0f;
    else if (v < 16.0f)
        multiplier = 10.0f;
    else if (v < 20.0f)
        multiplier = 20.0f;
    else if (v < 30.0f)
        multiplier = 50.0f;
    return sign * v * multiplier;
}

float KnobAdaptiveValue::getOffset()
{
    const float offset = float(m_direction) * m_total;
    // The average stays, so reading does not interrupt the acceleration.
    m_total = 0.0f;
    return offset;
}

bool KnobAdaptiveValue::ready() const
{
    return std::fabs(m_total) >= 1.0f;
}
