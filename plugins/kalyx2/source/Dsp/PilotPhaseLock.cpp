#include "PilotPhaseLock.h"

#include "MathConstants.h"

#include <algorithm>
#include <cmath>

namespace {
using sigproc::twoPi;
}

PilotPhaseLock::PilotPhaseLock(double freq, double bandwidth, double minSignal)
    : m_minFreq(twoPi * (freq - bandwidth)),
      m_maxFreq(twoPi * (freq + bandwidth)),
      m_freq(twoPi * freq),
      m_minSignal(minSignal),
      m_lockDelay(static_cast<int>(20.0 / bandwidth))
{
    // Second-order low-pass of the phasor with two real poles.
    const double q1 = std::exp(-1.146 * twoPi * bandwidth);
    const double q2 = std::exp(-5.331 * twoPi * bandwidth);
    m_phasorA1 = -q1 - q2;
    m_phasorA2 = q1 * q2;
    m_phasorB0 = 1.0 + m_phasorA1 + m_phasorA2;
    // Loop filter: proportional-integral with a zero.
    m_loopK1 = 0.62 * twoPi * bandwidth;
    m_loopK2 = -m_loopK1 * std::exp(-0.1153 * twoPi * bandwidth);
}

void PilotPhaseLock::process(const std::vector<double>& in, std::vector<double>& out)
{
    out.resize(in.size());
    if (in.empty())
        return;
    double minI = 1000.0;
    double I1 = m_I1, I2 = m_I2, Q1 = m_Q1, Q2 = m_Q2;
    double freq = m_freq, phase = m_phase, prevErr = m_prevErr;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double x = in[i];
        const double s = std::sin(phase);
        const double c = std::cos(phase);
        out[i] = 2.0 * s * c;
        const double I = s * x * m_phasorB0 - m_phasorA1 * I1 - m_phasorA2 * I2;
        const double Q = c * x * m_phasorB0 - m_phasorA1 * Q1 - m_phasorA2 * Q2;
        I2 = I1;
        I1 = I;
        Q2 = Q1;
        Q1 = Q;
        const double err = I > std::fabs(Q) ? Q / I : (Q > 0.0 ? 1.0 : -1.0);
        minI = std::min(minI, I);
        freq = std::clamp(freq + m_loopK1 * err + m_loopK2 * prevErr, m_minFreq, m_maxFreq);
        prevErr = err;
        phase += freq;
        if (phase > twoPi)
            phase -= twoPi;
    }
    m_I1 = I1;
    m_I2 = I2;
    m_Q1 = Q1;
    m_Q2 = Q2;
    m_freq = freq;
    m_phase = phase;
    m_prevErr = prevErr;
    m_minPhasorI = minI;

    if (2.0 * m_minPhasorI > m_minSignal) {
        if (m_lockCount < m_lockDelay)
            m_lockCount += static_cast<int>(in.size());
    } else {
        m_lockCount = 0;
    }
}
