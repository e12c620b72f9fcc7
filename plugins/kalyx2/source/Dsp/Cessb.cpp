/*
 * Limits the envelope of complex blocks through their magnitude and phase, using two member work
 * buffers that hold one chunk at a time.
 */
#include "Cessb.h"

#include "Vector.h"

#include <algorithm>
#include <cmath>

Cessb::Cessb() : m_magnitudes(workLength), m_phases(workLength) {}

void Cessb::setThreshold(double linear)
{
    // The reciprocal is tested too, as process multiplies by it: 1e-310 is positive and finite,
    // but its inverse overflows.
    if (linear > 0.0 && std::isfinite(linear) && std::isfinite(1.0 / linear))
        m_threshold = linear;
}

bool Cessb::process(COMPLEX* samples, int count)
{
    if (samples == nullptr || count < 1)
        return true;
    if (!m_enable) {
        for (int i = 0; i < count; ++i)
            samples[i].im = samples[i].re;
        return true;
    }
    const double inverse = 1.0 / m_threshold;
    double* magnitudes = m_magnitudes.data();
    double* phases = m_phases.data();
    while (count > 0) {
        const int m = std::min(count, workLength);
        sigproc::magnitude(samples, magnitudes, m);
        sigproc::phase(samples, phases, m);
        // With threshold 0.5 and phase 0, magnitude 0.25 gives 0.5 and magnitude 1 gives 1.
        for (int i = 0; i < m; ++i) {
            const double a = std::cos(phases[i]) * std::min(1.0, magnitudes[i] * inverse);
            samples[i] = COMPLEX{a, a};
        }
        samples += m;
        count -= m;
    }
    return true;
}
