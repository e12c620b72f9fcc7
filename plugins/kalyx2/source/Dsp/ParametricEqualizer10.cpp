#include "ParametricEqualizer10.h"

#include <algorithm>
#include <cmath>

namespace {
bool nearlyEqual(double a, double b)
{
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}
} // namespace

ParametricEqualizer10::ParametricEqualizer10()
    : m_gains(bands, 0), m_frequencies{31, 63, 87, 125, 175, 250, 350, 500, 700, 1000}, m_qualities(bands, 2.0)
{
    m_equalizer.setSampleRate(m_sampleRate);
    m_equalizer.setBandCount(bands);
    for (unsigned b = 0; b < bands; ++b)
        apply(b);
}

void ParametricEqualizer10::apply(unsigned band)
{
    const int i = static_cast<int>(band);
    m_equalizer.setParam(band, m_frequencies[i], m_gains[i], m_qualities[i]);
}

void ParametricEqualizer10::setEnable(bool state)
{
    if (state == m_enabled)
        return;
    m_enabled = state;
    m_equalizer.setEnable(state);
    m_equalizer.resetGain();
}

void ParametricEqualizer10::setGain(double dB)
{
    if (nearlyEqual(dB, m_gain))
        return;
    m_gain = std::clamp(dB, -30.0, 30.0);
    m_equalizer.setGain(m_gain);
}

void ParametricEqualizer10::setBandGain(unsigned band, double dB)
{
    if (band >= bands)
        return;
    m_gains[static_cast<int>(band)] = static_cast<int>(dB);
    apply(band);
}

void ParametricEqualizer10::setBandFreq(unsigned band, double hz)
{
    if (band >= bands)
        return;
    m_frequencies[static_cast<int>(band)] = hz;
    apply(band);
}

void ParametricEqualizer10::setBandQuality(unsigned band, double q)
{
    if (band >= bands)
        return;
    m_qualities[static_cast<int>(band)] = q;
    apply(band);
}

void ParametricEqualizer10::setSampleRate(double rate)
{
    if (!(rate > 0.0) || nearlyEqual(rate, m_sampleRate))
        return;
    m_sampleRate = rate;
    m_equalizer.setSampleRate(rate);
    m_equalizer.resetGain();
    m_equalizer.init();
}

bool ParametricEqualizer10::process(COMPLEX* samples, unsigned count)
{
    m_equalizer.process(samples, count);
    return true;
}

void ParametricEqualizer10::clear()
{
    m_equalizer.clear();
}
