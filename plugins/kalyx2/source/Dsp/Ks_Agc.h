#pragma once

#include "Complex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Kestrova {
namespace CppDsp {

// Ks_Agc<T>::linePeak for double samples (Ks_Agc.cpp).
double agcLinePeak(const Kestrova::complex<double>* line, int32_t n);

// Look-ahead automatic gain control for complex blocks, in place.
// The input passes a delay line of 30 attack times; the gain is steered by
// the newest sample and by the peak of everything in the line when the block
// starts, so it falls (with the attack time) before a peak reaches the
// output. It rises again (with the decay time) only after the signal has
// stayed weaker for the hang time plus the delay. The output peak aims at
// `target`, with the gain kept within [minGain, maxGain]; both parts of a
// sample take the same gain. Switched off, it applies the fixed gain through
// a 50 ms smoother and without delay.
// Levels are linear (1 is full scale), settings in dB and ms as stated.
// Not locked: the owner serialises the setters and process.
template <typename T>
class Ks_Agc
{
public:
    using Sample = Kestrova::complex<T>;

    Ks_Agc() { init(); }

    // Re-derives the time constants from the rate, attack, decay and hang,
    // and restarts the delay line from silence.
    void init()
    {
        m_manualCoef = 1.0 - std::exp(-1000.0 / (50.0 * m_sampleRate));
        m_manualPole = 1.0 - m_manualCoef;
        m_attackCoef = 1.0 - std::exp(-1000.0 / (m_attack * m_sampleRate));
        m_decayCoef = 1.0 - std::exp(-1000.0 / (m_sampleRate * m_decay));
        m_attackPole = 1.0 - m_attackCoef;
        m_decayPole = 1.0 - m_decayCoef;
        m_hangTime = m_hang * 0.001;
        // Never empty, so the line always delivers a sample (at least one).
        m_delayLength = std::max<int32_t>(1, static_cast<int32_t>(std::round(m_attack * m_sampleRate * 0.03)));
        m_delayLine.assign(static_cast<size_t>(m_delayLength), Sample{T(0), T(0)});
        m_writeIndex = 0;
    }

    void setEnabled(bool state) { m_enabled = state; }
    // rate: Hz, above 0 (others are ignored).
    void setSampleRate(double rate)
    {
        if (!(rate > 0.0) || !std::isfinite(rate))
            return;
        m_sampleRate = rate;
        init();
    }
    // ms: 0.1 .. 5 (clamped). Also restarts the hang.
    void setAttack(double ms)
    {
        m_attack = std::clamp(ms, 0.1, 5.0);
        m_writeIndex = 0;
        m_hangCounter = 0;
        init();
    }
    // ms: 1 .. 3000 (clamped).
    void setDecay(double ms)
    {
        m_decay = std::clamp(ms, 1.0, 3000.0);
        init();
    }
    // ms: 1 .. 3000; 0 counts as 1, a negative value as 3000.
    void setHang(int ms)
    {
        if (ms < 0)
            m_hang = 3000;
        else
            m_hang = static_cast<uint32_t>(std::clamp(ms, 1, 3000));
        init();
    }
    // dB: the output peak level aimed at.
    void setTarget(double dB)
    {
        m_targetDb = dB;
        m_target = std::pow(10.0, dB / 20.0);
    }
    // dB: at most maxGainDb - 1.
    void setMinGain(double dB)
    {
        m_minGainDb = std::min(dB, m_maxGainDb - 1.0);
        m_minGain = std::pow(10.0, m_minGainDb / 20.0);
    }
    // dB: at least minGainDb + 1.
    void setMaxGain(double dB)
    {
        m_maxGainDb = std::max(dB, m_minGainDb + 1.0);
        m_maxGain = std::pow(10.0, m_maxGainDb / 20.0);
    }
    // dB: the gain while switched off.
    void setFixedGain(double dB)
    {
        m_fixedGainDb = dB;
        m_fixedGain = std::pow(10.0, dB / 20.0);
    }

    // Processes n samples in place.
    void process(Sample* x, unsigned n)
    {
        if (x == nullptr)
            return;
        if (!m_enabled) {
            double g = m_manualGain;
            for (unsigned i = 0; i < n; ++i) {
                g = g * m_manualPole + m_fixedGain * m_manualCoef;
                x[i].re = static_cast<T>(g * x[i].re);
                x[i].im = static_cast<T>(g * x[i].im);
            }
            m_manualGain = g;
            return;
        }

        Sample* line = m_delayLine.data();
        const double peak = linePeak(line, m_delayLength);
        const int32_t hangLimit = static_cast<int32_t>(m_hangTime * m_sampleRate + m_delayLength);
        double gain = m_gain;
        int32_t hangCounter = m_hangCounter;
        uint32_t w = m_writeIndex;
        const uint32_t length = static_cast<uint32_t>(m_delayLength);
        for (unsigned i = 0; i < n; ++i) {
            line[w] = x[i];
            if (++w == length)
                w = 0;
            const double level = std::max({double(std::fabs(x[i].re)), double(std::fabs(x[i].im)), peak});
            const double desired = m_target / level;
            if (desired != 0.0) {
                if (desired > gain) {
                    const int32_t old = hangCounter;
                    // Stops counting once past the limit, so it cannot wrap.
                    if (hangCounter <= hangLimit)
                        ++hangCounter;
                    if (old > hangLimit)
                        gain = gain * m_decayPole + std::min(m_maxGain, desired) * m_decayCoef;
                } else if (desired < gain) {
                    hangCounter = 0;
                    gain = gain * m_attackPole + std::max(m_minGain, desired) * m_attackCoef;
                }
            }
            gain = gain > m_maxGain ? m_maxGain : std::max(m_minGain, gain);
            x[i].re = static_cast<T>(gain * line[w].re);
            x[i].im = static_cast<T>(gain * line[w].im);
        }
        m_gain = gain;
        m_hangCounter = hangCounter;
        m_writeIndex = w;
    }

    bool enabled() const { return m_enabled; }
    double sampleRate() const { return m_sampleRate; }
    double attack() const { return m_attack; }
    double decay() const { return m_decay; }
    uint32_t hang() const { return m_hang; }
    double maxGainDb() const { return m_maxGainDb; }
    double minGainDb() const { return m_minGainDb; }
    double fixedGainDb() const { return m_fixedGainDb; }
    double targetDb() const { return m_targetDb; }
    int32_t delayLength() const { return m_delayLength; }
    double hangTime() const { return m_hangTime; }
    double gain() const { return m_gain; }
    double manualGain() const { return m_manualGain; }

    // The largest magnitude of a real or imaginary part of n samples (0 for
    // none); parts that are not numbers are passed over.
    template <typename S>
    static double linePeak(const S* line, int32_t n)
    {
        double peak = 0.0;
        for (int32_t k = 0; k < n; ++k)
            peak = std::max({peak, double(std::fabs(line[k].re)), double(std::fabs(line[k].im))});
        return peak;
    }
    // The same for double samples, eight parts at a time in four sums where
    // the processor has the vectors (the line holds 30 attack times,
    // thousands of samples, scanned once per block). The maximum does not
    // depend on the order of the comparisons; a part that is not a number
    // keeps the maximum so far, as in the plain scan.
    static double linePeak(const Kestrova::complex<double>* line, int32_t n) { return agcLinePeak(line, n); }

private:
    bool m_enabled = true;
    double m_sampleRate = 48000.0;
    double m_attack = 1.0;
    double m_decay = 400.0;
    double m_maxGainDb = 0.0;
    double m_minGainDb = -20.0;
    double m_fixedGainDb = 0.0;
    double m_targetDb = 0.0;
    uint32_t m_hang = 400;
    int32_t m_delayLength = 0;
    double m_attackCoef = 0.0, m_attackPole = 1.0;
    double m_decayCoef = 0.0, m_decayPole = 1.0;
    double m_hangTime = 0.4;
    double m_minGain = 0.1, m_maxGain = 1.0, m_fixedGain = 1.0, m_target = 1.0;
    double m_gain = 1.0;
    double m_manualGain = 1.0;
    double m_manualCoef = 0.0, m_manualPole = 1.0;
    uint32_t m_writeIndex = 0;
    int32_t m_hangCounter = 0;
    std::vector<Sample> m_delayLine;
};

extern template class Ks_Agc<double>;

} // namespace CppDsp
} // namespace Kestrova
