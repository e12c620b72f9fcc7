#include "DemodSAM.h"

#include "MathConstants.h"

#include <QDebug>

#include <cmath>

namespace {
using sigproc::twoPi;
constexpr unsigned filterTaps = 500;
} // namespace

DemodSAM::DemodSAM()
{
    m_dcBlock.init(m_sampleRate);
    m_dcBlock.clear();
    design();
}

float DemodSAM::atan2Approx(float y, float x)
{
    using sigproc::piF;
    // One float step below float(pi / 2) (1.57079637f).
    constexpr float halfPi = 1.5707963f;
    if (x == 0.0f) {
        if (y > 0.0f)
            return halfPi;
        if (y < 0.0f)
            return -halfPi;
        return 0.0f;
    }
    const float r = y / x;
    if (std::fabs(r) < 1.0f) {
        const float e = r / (1.0f + 0.28f * r * r);
        if (x < 0.0f)
            return y < 0.0f ? e - piF : e + piF;
        return e;
    }
    const float e = halfPi - r / (r * r + 0.28f);
    return y < 0.0f ? e - piF : e;
}

bool DemodSAM::init(double sampleRate)
{
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate))
        return false;
    m_sampleRate = sampleRate;
    m_dcBlock.init(sampleRate);
    design();
    m_minFreq = -1000.0;
    m_maxFreq = 1000.0;
    m_alpha = twoPi * 30.0 / sampleRate;
    m_beta = m_alpha * m_alpha * 0.25;
    return true;
}

void DemodSAM::setFc(double fc)
{
    m_fc = fc;
    design();
}

void DemodSAM::design()
{
    m_lowPass.init(-m_fc / m_sampleRate, m_fc / m_sampleRate, filterTaps);
}

void DemodSAM::clear()
{
    m_dcBlock.clear();
    m_lowPass.clear();
}

bool DemodSAM::process(COMPLEX* block, int count)
{
    if (block == nullptr || count < 1) {
        qWarning() << "DemodSAM::process(" << static_cast<void*>(block) << "," << count
                   << "): Incorrect input parameters!";
        return false;
    }
    double phase = m_phase;
    double freq = m_freq;
    for (int i = 0; i < count; ++i) {
        const double s = std::sin(phase);
        const double c = std::cos(phase);
        // The sample turned back by the oscillator (times exp(-j phase)): a
        // positive phase error advances the oscillator, so the loop locks.
        const double in = block[i].re * c + block[i].im * s;
        const double qu = block[i].im * c - block[i].re * s;
        double e = atan2Approx(static_cast<float>(qu), static_cast<float>(in));
        // A sample that is not a number must not unlock the loop for good.
        if (!std::isfinite(e))
            e = 0.0;
        freq += m_beta * e;
        if (freq > m_maxFreq)
            freq = m_maxFreq;
        else if (freq < m_minFreq)
            freq = m_minFreq;
        phase += m_alpha * e + freq;
        block[i].re = in;
        block[i].im = in;
    }
    m_phase = std::fmod(phase, twoPi);
    m_freq = freq;
    m_dcBlock.process(block, count);
    m_lowPass.process(block, static_cast<unsigned>(count));
    // A sample that is not a number would stay in the blocker's feedback and
    // the filter's overlap (or the loop) for good: start them over.
    if (!(std::isfinite(block[count - 1].re) && std::isfinite(block[count - 1].im))) {
        clear();
        if (!(std::isfinite(m_phase) && std::isfinite(m_freq))) {
            m_phase = 0.0;
            m_freq = 0.0;
        }
    }
    return true;
}
