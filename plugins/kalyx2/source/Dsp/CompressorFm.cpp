#include "CompressorFm.h"

#include <algorithm>
#include <cmath>

namespace {

// The level of a silent sample: a zero must not turn the gain into NaN.
constexpr double levelFloor = 1e-10;

double coefficient(double ms, double rate)
{
    return 1.0 - std::exp(-1000.0 / (ms * rate));
}

} // namespace

void CompressorFm::setSampleRate(double rate)
{
    if (!(rate > 0.0))
        return;
    m_sampleRate = rate;
    m_gain = 1.0;
    m_attackCoef = coefficient(m_attack, rate);
    m_attackPole = 1.0 - m_attackCoef;
    m_decayCoef = coefficient(m_decay, rate);
    m_decayPole = 1.0 - m_decayCoef;
}

void CompressorFm::setAttack(double ms)
{
    m_attack = std::clamp(ms, 0.1, 5.0);
    m_attackCoef = coefficient(m_attack, m_sampleRate);
    m_attackPole = 1.0 - m_attackCoef;
}

void CompressorFm::setDecay(double ms)
{
    m_decay = std::clamp(ms, 10.0, 3000.0);
    m_decayCoef = coefficient(m_decay, m_sampleRate);
    m_decayPole = 1.0 - m_decayCoef;
}

void CompressorFm::setKnee(int knee)
{
    m_knee = knee <= 0 ? Hard : Soft;
}

void CompressorFm::setKneeSize(double dB)
{
    m_kneeSize = std::clamp(dB, 1.0, 40.0);
    updateKnee();
}

void CompressorFm::setCompress(double ratio)
{
    m_ratio = std::clamp(ratio, 1.0, 15.0);
    m_invRatio = 1.0 / m_ratio;
    updateKnee();
}

void CompressorFm::setThreshold(double dB)
{
    m_threshold = std::clamp(dB, -80.0, 0.0);
    updateKnee();
}

double CompressorFm::hardCurve(double levelDb) const
{
    return levelDb > m_threshold ? m_threshold + (levelDb - m_threshold) * m_invRatio : levelDb;
}

void CompressorFm::updateKnee()
{
    m_kneeStart = m_threshold - m_kneeSize;
    m_kneeEnd = m_threshold + m_kneeSize;
    m_kneeStartOut = hardCurve(m_kneeStart);
    m_kneeMidOut = m_threshold;
    m_kneeEndOut = hardCurve(m_kneeEnd);
    m_makeup = m_threshold < 0.0 ? -(m_threshold - m_threshold * m_invRatio) : 0.0;
}

double CompressorFm::curve(double levelDb) const
{
    if (m_knee == Hard || levelDb < m_kneeStart || levelDb > m_kneeEnd)
        return hardCurve(levelDb);
    const double t = (levelDb - m_kneeStart) / (m_kneeEnd - m_kneeStart);
    const double u = 1.0 - t;
    return u * u * m_kneeStartOut + 2.0 * t * u * m_kneeMidOut + t * t * m_kneeEndOut;
}

void CompressorFm::process(COMPLEX* block, unsigned count)
{
    if (!m_enable || block == nullptr || count == 0)
        return;
    double gain = m_gain;
    for (unsigned i = 0; i < count; ++i) {
        const double v = std::max({std::fabs(block[i].re), std::fabs(block[i].im), levelFloor});
        const double level = 20.0 * std::log10(v);
        const double target = std::pow(10.0, (curve(level) - level + m_makeup) * 0.05);
        if (target > gain)
            gain = gain * m_decayPole + m_decayCoef * target;
        else if (target < gain)
            gain = gain * m_attackPole + m_attackCoef * target;
        block[i].re *= gain;
        block[i].im *= gain;
    }
    m_gain = gain;
}
