#pragma once

#include "Complex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Kestrova {
namespace CppDsp {

// Peak limiter, in place: after an input boost, the gain falls at the attack
// rate whenever a sample's larger part would exceed the maximum amplitude,
// and rises again at the release rate only after the hang time without a
// further fall. Times in ms, levels in dB of full scale (1.0). Not locked.
template <typename T>
class Ks_Limiter
{
public:
    Ks_Limiter() { derive(); }

    void setEnable(bool state) { enable = state; }
    bool isEnabled() const { return enable; }
    // Hz, above 0; re-derives both coefficient pairs.
    void setSampleRate(T rate)
    {
        if (!(rate > 0))
            return;
        sampleRate = rate;
        derive();
    }
    // ms, above 0. A new attack also restarts the hang count.
    void setAttack(T ms)
    {
        if (!(ms > 0))
            return;
        attack = ms;
        hangCount = 0;
        derive();
    }
    void setRelease(T ms)
    {
        if (!(ms > 0))
            return;
        release = ms;
        derive();
    }
    // ms, 0 or more.
    void setHangTime(int ms)
    {
        hangTime = std::max(ms, 0);
        hangSeconds = T(hangTime) * T(0.001);
    }
    void setInputBoost(T dB)
    {
        inputBoostDb = dB;
        inputBoost = std::pow(T(10), dB / T(20));
    }
    void setMaxAmplitude(T dB)
    {
        maxAmplitudeDb = dB;
        maxAmplitude = std::pow(T(10), dB / T(20));
    }
    T currentGain() const { return gain; }

    void process(complex<T>* samples, unsigned count)
    {
        if (!enable || samples == nullptr || count == 0)
            return;
        const auto hang = static_cast<std::uint32_t>(hangSeconds * sampleRate);
        for (unsigned i = 0; i < count; ++i) {
            T re = samples[i].re * inputBoost;
            T im = samples[i].im * inputBoost;
            const T peak = std::max(std::fabs(re), std::fabs(im));
            const T target = peak > 0 ? std::min(T(1), maxAmplitude / peak) : T(1);
            if (target > gain) {
                if (hangCount++ > hang)
                    gain = gain * releaseRetain + target * releaseApproach;
            } else if (target < gain) {
                hangCount = 0;
                gain = gain * attackRetain + target * attackApproach;
            }
            samples[i].re = re * gain;
            samples[i].im = im * gain;
        }
    }

    bool enable = false;
    T sampleRate = 48000;
    T attack = 1;
    T release = 20;
    T gain = 1;
    T inputBoostDb = 0;
    T maxAmplitudeDb = 0;
    int hangTime = 20;
    std::uint32_t hangCount = 0;
    // (1 - a, a) with a = exp(-1000 / (ms * rate)).
    T attackApproach = 0, attackRetain = 1;
    T releaseApproach = 0, releaseRetain = 1;
    T hangSeconds = T(0.02);
    T inputBoost = 1;
    T maxAmplitude = 1;

private:
    void derive()
    {
        attackRetain = std::exp(T(-1000) / (attack * sampleRate));
        attackApproach = 1 - attackRetain;
        releaseRetain = std::exp(T(-1000) / (release * sampleRate));
        releaseApproach = 1 - releaseRetain;
    }
};

} // namespace CppDsp
} // namespace Kestrova
