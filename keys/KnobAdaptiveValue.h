#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// Gathers knob detents with an acceleration of its own: a running average of
// the event sizes (fast events of several detents weigh ten times more than
// single or slow ones) picks a multiplier from 1 to 250, and each event adds
// average × multiplier to the total. A pause of 400 ms starts the average
// again from 0.1, a change of direction from nothing. The owner reads the
// total with getOffset() once ready().
class KnobAdaptiveValue
{
public:
    static constexpr qint64 PauseMs = 400;
    // Events of several detents closer than this count fully.
    static constexpr int FastMs = 40;

    KnobAdaptiveValue();

    // One knob event of `steps` detents (the sign is the direction).
    void setSteps(int steps);
    // The same at `nowMs` of a monotonic clock in ms (the constructor's
    // moment is 0).
    void setSteps(int steps, qint64 nowMs);
    // average × 0.94 + x × 0.06.
    float averaging(float x) const;
    // The weight of an event of `steps` detents `elapsedMs` after the one
    // before: 0.1 for a single detent or a slow event, else 1.
    float calkGain(int steps, int elapsedMs) const;
    // The average, at least 0.1 in size, times its multiplier.
    float value() const;
    // The total with the direction of the last event; it starts again from 0.
    float getOffset();
    // The total is 1 or more.
    bool ready() const;
    float average() const { return m_average; }
    float total() const { return m_total; }

private:
    float m_average = 0.0f;
    float m_total = 0.0f;
    int m_direction = 1;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
};
