#pragma once

#include "Complex.h"
#include "Ks_FastLevel.h"

#include <QVector>

#include <algorithm>
#include <cmath>

namespace Kestrova {
namespace CppDsp {

// Noise gate of the transmit speech chain: a downward expander. A sample
// whose level L (of |x|, in dB of full scale) lies below the threshold is
// lowered by a further (threshold - L) * (ratio - 1) dB; at or above the
// threshold it passes (with the cheap conversion's 0 dB gain, 0.971). The
// gain moves with the attack time when it falls and the release time when it
// rises. In place on both parts. Not locked: the owner serialises.
template <typename T>
class Ks_NoiseGate
{
public:
    Ks_NoiseGate() { derive(); }

    void setEnable(bool state) { enable = state; }
    bool isEnabled() const { return enable; }
    // Hz, above 0 (others ignored).
    void setSampleRate(T rate)
    {
        if (!(rate > 0) || !std::isfinite(rate))
            return;
        sampleRate = rate;
        derive();
    }
    // ms, 1 .. 100 (clamped).
    void setAttack(T ms)
    {
        attack = clampOr(ms, T(1), T(100), T(1));
        derive();
    }
    void setRelease(T ms)
    {
        release = clampOr(ms, T(1), T(100), T(1));
        derive();
    }
    // 1 .. 15 (clamped).
    void setRatio(T value) { ratio = clampOr(value, T(1), T(15), T(1)); }
    // dB, -100 .. -10 (clamped).
    void setThreshold(T dB) { threshold = clampOr(dB, T(-100), T(-10), T(-100)); }

    void process(complex<T>* samples, unsigned count)
    {
        if (!enable || samples == nullptr || count == 0)
            return;
        T g = gain;
        for (unsigned i = 0; i < count; ++i) {
            const float p = static_cast<float>(samples[i].re * samples[i].re + samples[i].im * samples[i].im);
            const T level = T(20) * std::log10(static_cast<T>(fastSqrt(p)));
            const T out = threshold > level ? (level - threshold) * ratio + threshold : level;
            const T target = static_cast<T>(fastDbToGain(out - level));
            if (target > g)
                g = g * releaseRetain + target * releaseApproach;
            else if (target < g)
                g = g * attackRetain + target * attackApproach;
            samples[i].re *= g;
            samples[i].im *= g;
        }
        gain = g;
    }

    // The static curve for the panel's plot: output levels in dB for the
    // inputs -80 .. +4 dB in 1 dB steps (85 values). Below the threshold every
    // dB less of input lowers the output by `ratio` dB.
    QVector<double> diagramm() const
    {
        QVector<double> out;
        out.reserve(85);
        for (int i = 0; i < 85; ++i) {
            const double x = i - 80;
            const double t = static_cast<double>(threshold);
            out.append(x < t ? (x - t) * static_cast<double>(ratio) + t : x);
        }
        return out;
    }

    T currentGain() const { return gain; }
    T ratioValue() const { return ratio; }
    T thresholdDb() const { return threshold; }
    T attackTime() const { return attack; }
    T releaseTime() const { return release; }

private:
    static T clampOr(T v, T lo, T hi, T fallback) { return std::isnan(v) ? fallback : std::clamp(v, lo, hi); }
    void derive()
    {
        attackRetain = std::exp(T(-1000) / (attack * sampleRate));
        attackApproach = 1 - attackRetain;
        releaseRetain = std::exp(T(-1000) / (release * sampleRate));
        releaseApproach = 1 - releaseRetain;
    }

    bool enable = false;
    T sampleRate = 48000;
    T attack = 10, release = 10; // ms
    T gain = 1;
    T ratio = 3;
    T threshold = -60; // dB
    T attackApproach = 0, attackRetain = 1;
    T releaseApproach = 0, releaseRetain = 1;
};

} // namespace CppDsp
} // namespace Kestrova
