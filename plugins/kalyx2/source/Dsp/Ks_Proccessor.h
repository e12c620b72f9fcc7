#pragma once

#include "Complex.h"

#include <algorithm>
#include <cmath>

namespace Kestrova {
namespace CppDsp {

// The six shaping curves of the pre-processor, x and result in single
// precision: 0 logistic, 1 x / sqrt(x^2 + 1), 2 3x / (|x| + 2), 3 a softer
// logistic, 4 1 - exp(-(2x)^2) with the sign of x, 5 0.9 atan(2x).
float func1(float x);
float func2(float x);
float func3(float x);
float func4(float x);
float func5(float x);
float func6(float x);

// The transmit pre-processor: a waveshaper realised as a smoothed gain. Each
// sample is boosted, the chosen curve says what the boosted value should
// become, and the gain moves towards curve(x) / x with the attack time when
// it falls and the release time when it rises, so slowly varying speech
// follows the curve while short peaks are rounded rather than cut.
// In place on both parts. Not locked: the owner serialises.
template <typename T>
class Ks_Proccessor
{
public:
    static constexpr int curveCount = 6;

    Ks_Proccessor() { derive(); }

    void setEnable(bool state) { enable = state; }
    bool isEnabled() const { return enable; }
    // Hz, above 0 (others ignored); re-derives both time constants.
    void setSampleRate(T rate)
    {
        if (!(rate > 0) || !std::isfinite(rate))
            return;
        sampleRate = rate;
        derive();
    }
    // ms, 0.1 .. 100 (clamped).
    void setAttack(T ms)
    {
        attack = clampTime(ms, T(0.1));
        derive();
    }
    // ms, 1 .. 100 (clamped).
    void setRelease(T ms)
    {
        release = clampTime(ms, T(1));
        derive();
    }
    // Linear factor before the curve, 0.01 .. 100 (clamped).
    void setBoost(T factor) { boost = std::isnan(factor) ? T(1) : std::clamp(factor, T(0.01), T(100)); }
    // 0 .. 5 (clamped), the curve of the table above.
    void setCurve(int index) { curve = std::clamp(index, 0, curveCount - 1); }

    void process(complex<T>* samples, unsigned count)
    {
        if (!enable || samples == nullptr || count == 0)
            return;
        const Curve shape = curves()[curve];
        T g = gain;
        T target = lastTarget;
        for (unsigned i = 0; i < count; ++i) {
            const T re = samples[i].re * boost;
            const T im = samples[i].im * boost;
            // A sample of exactly 0 keeps the previous target (the first of
            // all keeps the gain where it is).
            if (re != T(0))
                target = static_cast<T>(shape(static_cast<float>(re))) / re;
            if (target > g)
                g = g * releaseRetain + target * releaseApproach;
            else if (target < g)
                g = g * attackRetain + target * attackApproach;
            samples[i].re = re * g;
            samples[i].im = im * g;
        }
        gain = g;
        lastTarget = target;
    }

    T currentGain() const { return gain; }
    T boostFactor() const { return boost; }
    int curveIndex() const { return curve; }
    T attackTime() const { return attack; }
    T releaseTime() const { return release; }

private:
    using Curve = float (*)(float);
    static const Curve* curves()
    {
        static constexpr Curve table[curveCount] = {func1, func2, func3, func4, func5, func6};
        return table;
    }
    static T clampTime(T ms, T least) { return std::isnan(ms) ? least : std::clamp(ms, least, T(100)); }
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
    T lastTarget = 1;
    T boost = 20;
    int curve = 1;
    T attackApproach = 0, attackRetain = 1;
    T releaseApproach = 0, releaseRetain = 1;
};

} // namespace CppDsp
} // namespace Kestrova
