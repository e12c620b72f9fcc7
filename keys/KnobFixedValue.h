#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// Gathers knob detents into whole steps without acceleration: single detents
// count a tenth, larger events their size, and every event also adds the
// gathered total's own average, so a steady turn ends in a step after eight
// single detents. A pause of 400 ms or more starts from nothing again. The
// owner reads the steps with getOffset() once ready().
class KnobFixedValue
{
public:
    static constexpr qint64 PauseMs = 400;

    KnobFixedValue();

    // One knob event of `steps` detents (the sign is the direction).
    void setSteps(int steps);
    // The same at `nowMs` of a monotonic clock in ms (the constructor's
    // moment is 0).
    void setSteps(int steps, qint64 nowMs);
    // total × 0.9 + x × 0.1.
    float averaging(float x) const;
    // The whole steps gathered, with the direction of the last event; the
    // total starts again from 0.
    float getOffset();
    // A whole step is gathered.
    bool ready() const;
    float total() const { return m_total; }

private:
    float m_total = 0.0f;
    int m_direction = 1;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
};
