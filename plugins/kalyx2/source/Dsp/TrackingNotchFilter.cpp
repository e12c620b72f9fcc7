#include "TrackingNotchFilter.h"

#include "MathConstants.h"
#include "Tone.h"
#include "Vector.h"

#include <algorithm>
#include <cmath>

namespace kalyx2 {

namespace {
using sigproc::pi;
}

TrackingNotchFilter::TrackingNotchFilter() : m_downTone(maxBlock), m_upTone(maxBlock)
{
    update();
}

void TrackingNotchFilter::setSampleRate(double rate)
{
    if (!(rate > 0.0))
        return;
    m_sampleRate = rate;
    update();
}

void TrackingNotchFilter::setFrequency(double hz)
{
    m_frequency = hz;
    update();
}

void TrackingNotchFilter::setWidth(double hz)
{
    m_width = std::clamp(hz / 2.0, 10.0, 10000.0);
    update();
}

double TrackingNotchFilter::step(double cyclesPerSample)
{
    const double f = std::clamp(cyclesPerSample, -0.5, 0.5);
    return f < 0.0 ? f + 1.0 : f;
}

void TrackingNotchFilter::update()
{
    m_valid = m_frequency > -0.5 * m_sampleRate && m_frequency < 0.5 * m_sampleRate;
    m_previousInput = COMPLEX{0.0, 0.0};
    m_previousOutput = COMPLEX{0.0, 0.0};
    m_timeConstant = static_cast<float>(1000.0 / (2.0 * pi * m_width));
    m_pole = std::exp(-1000.0 / (m_timeConstant * m_sampleRate));
    m_downFrequency = step(-m_frequency / m_sampleRate);
    m_upFrequency = step(m_frequency / m_sampleRate);
}

void TrackingNotchFilter::process(COMPLEX* samples, int count)
{
    if (!m_valid || !m_enabled || samples == nullptr || count < 1)
        return;
    const int n = std::min(count, maxBlock);
    sigproc::tone(m_downTone.data(), n, 1.0, m_downFrequency, m_downPhase);
    sigproc::mul(m_downTone.data(), samples, n);
    if (m_highPass) {
        COMPLEX px = m_previousInput, py = m_previousOutput;
        const double p = m_pole;
        for (int i = 0; i < n; ++i) {
            const COMPLEX x = samples[i];
            const COMPLEX y{x.re - px.re + p * py.re, x.im - px.im + p * py.im};
            px = x;
            py = y;
            samples[i] = y;
        }
        m_previousInput = px;
        m_previousOutput = py;
    }
    sigproc::tone(m_upTone.data(), n, 1.0, m_upFrequency, m_upPhase);
    sigproc::mul(m_upTone.data(), samples, n);
}

} // namespace kalyx2
