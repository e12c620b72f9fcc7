#pragma once

#include "Complex.h"
#include "MathConstants.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Kestrova {
namespace CppDsp {

// Phase rotator of the transmit speech chain: a cascade of first-order
// all-pass sections (c + z^-1) / (1 + c z^-1), each turning the phase by
// -90 degrees at the set frequency, so peaky speech becomes more symmetric
// without any change of its spectrum's magnitude. Works on both parts of a
// sample at once, in place. Not locked: the owner serialises.
template <typename T>
class Ks_PhaseRotator
{
public:
    static constexpr unsigned long maxTaps = 30;

    Ks_PhaseRotator()
        : stageIn(maxTaps, zero()), stagePrevIn(maxTaps, zero()), stageOut(maxTaps, zero()),
          stagePrevOut(maxTaps, zero())
    {
        setParam(1, T(0.007083333333333333)); // 340 Hz at 48000 Hz
    }

    void setEnable(bool state) { enable = state; }
    bool isEnabled() const { return enable; }

    // taps: number of sections, 1 .. 30 (clamped); frequency: cycles per
    // sample where each section turns by -90 degrees, limited to
    // 0.0001 .. 0.4999 so every pole stays inside the unit circle.
    // Starts every section from silence.
    void setParam(unsigned long taps, T frequency)
    {
        this->taps = std::clamp<unsigned long>(taps, 1, maxTaps);
        const T f = std::isnan(frequency) ? T(0.0001) : std::clamp(frequency, T(0.0001), T(0.4999));
        const T t = std::tan(T(sigproc::pi) * f);
        const T c = (t - T(1)) / (t + T(1));
        b0 = c;
        b1 = T(1);
        a1 = c;
        clear();
    }

    // Zeroes the sections' inputs and outputs.
    void clear()
    {
        std::fill(stageIn.begin(), stageIn.end(), zero());
        std::fill(stagePrevIn.begin(), stagePrevIn.end(), zero());
        std::fill(stageOut.begin(), stageOut.end(), zero());
        std::fill(stagePrevOut.begin(), stagePrevOut.end(), zero());
    }

    // In place; nothing while disabled.
    void process(complex<T>* samples, unsigned long count)
    {
        if (!enable || samples == nullptr)
            return;
        for (unsigned long i = 0; i < count; ++i) {
            complex<T> x = samples[i];
            for (unsigned long j = 0; j < taps; ++j) {
                const complex<T> in = x;
                const complex<T> out{b1 * stagePrevIn[j].re + b0 * in.re - a1 * stagePrevOut[j].re,
                                     b1 * stagePrevIn[j].im + b0 * in.im - a1 * stagePrevOut[j].im};
                stageIn[j] = in;
                stageOut[j] = out;
                stagePrevOut[j] = out;
                stagePrevIn[j] = in;
                x = out;
            }
            samples[i] = x;
        }
    }

    unsigned long tapCount() const { return taps; }
    T coefficient() const { return b0; }

private:
    static complex<T> zero() { return complex<T>{T(0), T(0)}; }

    bool enable = false;
    unsigned long taps = 1;
    T b0 = 0, b1 = 1, a1 = 0;
    std::vector<complex<T>> stageIn, stagePrevIn, stageOut, stagePrevOut;
};

} // namespace CppDsp
} // namespace Kestrova
