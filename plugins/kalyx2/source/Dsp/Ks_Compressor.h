#pragma once

#include "Complex.h"
#include "Ks_FastLevel.h"

#include <QVector>

#include <algorithm>
#include <cmath>

namespace Kestrova {
namespace CppDsp {

// Feed-forward compressor of the transmit speech chain. Above the threshold
// T a level rises by only 1/ratio dB per dB; the hard knee bends there, the
// soft knee joins the two lines from T - W to T + W by a quadratic Bezier.
// The make-up gain brings a 0 dB input back to 0 dB on the hard curve.
// The sample level is the larger of |re| and |im|; the gain moves with the
// attack time when it falls and the release time when it rises.
// In place on both parts. Not locked: the owner serialises.
template <typename T>
class Ks_Compressor
{
public:
    Ks_Compressor()
    {
        derive();
        recompute();
    }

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
    // ms, 0.1 .. 5 (clamped).
    void setAttack(T ms)
    {
        attack = clampOr(ms, T(0.1), T(5), T(5));
        derive();
    }
    // ms, 10 .. 3000 (clamped).
    void setRelease(T ms)
    {
        release = clampOr(ms, T(10), T(3000), T(10));
        derive();
    }
    // 1 .. 15 (clamped).
    void setRatio(T value)
    {
        ratio = clampOr(value, T(1), T(15), T(1));
        recompute();
    }
    // dB, -80 .. 0 (clamped).
    void setThreshold(T dB)
    {
        threshold = clampOr(dB, T(-80), T(0), T(0));
        recompute();
    }
    // W, dB, 1 .. 40 (clamped).
    void setKneeSize(T dB)
    {
        kneeSize = clampOr(dB, T(1), T(40), T(1));
        recompute();
    }
    // 0 hard knee, anything else soft knee.
    void setType(int value) { type = value; }

    // The static curve: output level in dB for an input level in dB,
    // without the make-up gain.
    T curve(T level) const
    {
        if (type == 0)
            return hard(level);
        if (level < kneeStart)
            return level;
        if (level > kneeEnd)
            return hard(level);
        const T u = (level - kneeStart) / (kneeEnd - kneeStart);
        return (1 - u) * (1 - u) * kneeStartOut + 2 * (1 - u) * u * kneeMidOut + u * u * kneeEndOut;
    }

    // The static curve for the panel's plot: curve() at the inputs
    // -80 .. +4 dB in 1 dB steps (85 values).
    QVector<double> diagramm() const
    {
        QVector<double> out;
        out.reserve(85);
        for (int i = 0; i < 85; ++i)
            out.append(static_cast<double>(curve(T(i - 80))));
        return out;
    }

    void process(complex<T>* samples, unsigned count)
    {
        if (!enable || samples == nullptr || count == 0)
            return;
        T g = gain;
        for (unsigned i = 0; i < count; ++i) {
            const T m = std::max({std::fabs(samples[i].re), std::fabs(samples[i].im), T(1e-10)});
            const T level = T(20) * std::log10(m);
            const T target = static_cast<T>(fastDbToGain(curve(level) - level + makeup));
            if (target > g)
                g = g * releaseRetain + target * releaseApproach;
            else if (target < g)
                g = g * attackRetain + target * attackApproach;
            samples[i].re *= g;
            samples[i].im *= g;
        }
        gain = g;
    }

    T currentGain() const { return gain; }
    T ratioValue() const { return ratio; }
    T thresholdDb() const { return threshold; }
    T kneeDb() const { return kneeSize; }
    T makeupDb() const { return makeup; }
    int typeValue() const { return type; }
    T attackTime() const { return attack; }
    T releaseTime() const { return release; }

private:
    static T clampOr(T v, T lo, T hi, T fallback) { return std::isnan(v) ? fallback : std::clamp(v, lo, hi); }
    T hard(T x) const { return x <= threshold ? x : invRatio * x + threshold - invRatio * threshold; }
    void recompute()
    {
        invRatio = T(1) / ratio;
        kneeStart = threshold - kneeSize;
        kneeMid = threshold;
        kneeEnd = threshold + kneeSize;
        kneeStartOut = kneeStart;
        kneeMidOut = threshold;
        kneeEndOut = hard(kneeEnd);
        makeup = -hard(T(0));
    }
    void derive()
    {
        attackRetain = std::exp(T(-1000) / (attack * sampleRate));
        attackApproach = 1 - attackRetain;
        releaseRetain = std::exp(T(-1000) / (release * sampleRate));
        releaseApproach = 1 - releaseRetain;
    }

    bool enable = false;
    T sampleRate = 48000;
    T attack = 10, release = 20; // ms
    T gain = 1;
    T ratio = 3;
    T threshold = -60; // dB
    int type = 0;
    T kneeSize = 10; // dB
    T attackApproach = 0, attackRetain = 1;
    T releaseApproach = 0, releaseRetain = 1;
    T invRatio = T(1) / T(3);
    T makeup = 40;
    T kneeStart = -70, kneeMid = -60, kneeEnd = -50;
    T kneeStartOut = -70, kneeMidOut = -60, kneeEndOut = T(-56.666666666666664);
};

} // namespace CppDsp
} // namespace Kestrova
