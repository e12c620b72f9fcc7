/*
 * Setters only store the latest clamped reading and wake the timer; the smoothing itself happens
 * in step(), once per timer tick. There each channel passes its filter, then its hold, and the
 * getters return what the last step left. When settled() finds both channels run down, the tick
 * clears the state and stops the timer until wake() starts it again.
 */
#include "PowerMeterProc.h"

#include <QCoreApplication>
#include <QTimerEvent>

#include <cmath>

PowerMeterProc* PowerMeterProc::INSTANCE = nullptr;

namespace {
// At a steady input the gain is (b0 + b1 + b2) / (1 + a1 + a2) = 0.017384 / 0.0174, about 0.999.
constexpr float b0 = 0.004346f;
constexpr float b1 = 0.008692f;
constexpr float b2 = 0.004346f;
constexpr float a1 = -1.805f;
constexpr float a2 = 0.8224f;
// release and follow add up to 1, so a hold equal to its input stays put; with input 0 a hold of
// 100 falls to 97.7, then to about 95.5.
constexpr float release = 0.977f;
constexpr float follow = 0.023f;
constexpr float maxInput = 300.0f;
constexpr int periodMs = 10;
// Below this (watts) every needle and figure reads 0: the timer may rest.
constexpr float restLevel = 1e-4f;
} // namespace

PowerMeterProc* PowerMeterProc::instance()
{
    if (!INSTANCE)
        INSTANCE = new PowerMeterProc(QCoreApplication::instance());
    return INSTANCE;
}

PowerMeterProc::PowerMeterProc(QObject* parent)
    : QObject(parent)
    , m_peakState(new FilterState)
    , m_rmsState(new FilterState)
    , m_peakHold(new float(0.0f))
    , m_rmsHold(new float(0.0f))
{
    // Everything is 0: the timer starts with the first reading above 0.
}

PowerMeterProc::~PowerMeterProc()
{
    m_timer.stop();
    delete m_peakState;
    delete m_rmsState;
    delete m_peakHold;
    delete m_rmsHold;
    if (INSTANCE == this)
        INSTANCE = nullptr;
}

float PowerMeterProc::limit(float value)
{
    if (value > maxInput)
        value = maxInput;
    // Written as a negation so that NaN, which fails every comparison, also becomes 0.
    if (!(value > 0.0f))
        value = 0.0f;
    return value;
}

void PowerMeterProc::setPeak(float value)
{
    m_peakIn = limit(value);
    wake();
}

void PowerMeterProc::setRms(float value)
{
    m_rmsIn = limit(value);
    wake();
}

void PowerMeterProc::wake()
{
    // A running timer is not started again: that would restart its interval, and readings closer
    // than 10 ms would keep putting off the step.
    if (!m_timer.isActive() && !settled())
        m_timer.start(periodMs, this);
}

bool PowerMeterProc::timerActive() const
{
    return m_timer.isActive();
}

bool PowerMeterProc::settled() const
{
    if (m_peakIn != 0.0f || m_rmsIn != 0.0f)
        return false;
    for (const FilterState* s : {m_peakState, m_rmsState}) {
        // The delayed values must have run down too: at a steady input x they stand near x /
        // 0.0174, about 57 times x, and would still feed later outputs.
        if (std::abs(s->w1) >= restLevel || std::abs(s->w2) >= restLevel || std::abs(s->output) >= restLevel)
            return false;
    }
    return std::abs(m_peakFiltered) < restLevel && std::abs(m_rmsFiltered) < restLevel && *m_peakHold < restLevel
           && *m_rmsHold < restLevel && m_peakShown < restLevel && m_rmsShown < restLevel;
}
void PowerMeterProc::setMode(bool peak) { m_peakMode = peak; }
bool PowerMeterProc::isPeakMeter() const { return m_peakMode; }
float PowerMeterProc::peakValue() const { return qMax(m_peakShown, m_peakFiltered); }
float PowerMeterProc::rmsValue() const { return qMax(m_rmsShown, m_rmsFiltered); }
float PowerMeterProc::currentValue() const { return m_peakMode ? peakValue() : rmsValue(); }
float PowerMeterProc::peak() const { return m_peakIn; }
float PowerMeterProc::rms() const { return m_rmsIn; }
void PowerMeterProc::setValue(float) {}

float PowerMeterProc::filter(FilterState& s, float x)
{
    // From rest an input of 100 gives w0 = 100 and y = 0.4346; the next one gives f = -180.5, w0 =
    // 280.5 and y of about 2.09.
    const float f = a2 * s.w2 + a1 * s.w1;
    const float w0 = x - f;
    const float y = b0 * w0 + (b1 * s.w1 + b2 * s.w2);
    s.input = x;
    s.feedback = f;
    s.output = y;
    // w2 takes the old w1 before that is overwritten.
    s.w2 = s.w1;
    s.w1 = w0;
    return y;
}

void PowerMeterProc::step()
{
    m_peakFiltered = filter(*m_peakState, m_peakIn);
    m_rmsFiltered = filter(*m_rmsState, m_rmsIn);
    // Raised before the release is applied: hold and input are then equal, and the weighted sum
    // leaves a rise undiminished.
    if (m_peakFiltered > *m_peakHold)
        *m_peakHold = m_peakFiltered;
    if (m_rmsFiltered > *m_rmsHold)
        *m_rmsHold = m_rmsFiltered;
    *m_peakHold = release * *m_peakHold + follow * m_peakFiltered;
    // Rounding can leave the sum just below the filtered value; the larger one is shown.
    m_peakShown = m_peakFiltered > *m_peakHold ? m_peakFiltered : *m_peakHold;
    *m_rmsHold = release * *m_rmsHold + follow * m_rmsFiltered;
    m_rmsShown = m_rmsFiltered > *m_rmsHold ? m_rmsFiltered : *m_rmsHold;
}

void PowerMeterProc::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId())
        return;
    step();
    if (!settled())
        return;
    // With no power coming in and the smoothing run down to nothing a step
    // changes nothing anyone sees: clear the rest and sleep until a reading.
    *m_peakState = FilterState();
    *m_rmsState = FilterState();
    *m_peakHold = 0.0f;
    *m_rmsHold = 0.0f;
    m_peakFiltered = m_rmsFiltered = m_peakShown = m_rmsShown = 0.0f;
    m_timer.stop();
}
