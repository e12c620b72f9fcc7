#pragma once

#include "Complex.h"
#include "FilterType.h"
#include "MathConstants.h"

#include <algorithm>
#include <cmath>

namespace Kestrova {
namespace CppDsp {

// One second-order section in transposed direct form II with the same real
// coefficients on the real and the imaginary part:
//   H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
// A new section is flat (b0 = 1, everything else 0) and enabled. The peak
// and shelf designs keep their own gain: unity far from the band, the gain
// in it. Not locked.
template <typename T>
class Ks_Biquad
{
public:
    // frequency: cycles per sample, 0 .. 0.499 (clamped); quality: below 0.1
    // counts as 0.1 (the shelves do not use it); gainDb: peak or shelf gain.
    // Any other type keeps the coefficients. The history stays.
    void setParam(FilterType type, T frequency, T quality, T gainDb)
    {
        const T f = std::clamp(frequency, T(0), T(0.499));
        const T v = std::pow(T(10), std::fabs(gainDb) / T(20));
        const T k = std::tan(T(sigproc::pi) * f);
        const T q = quality > T(0.1) ? quality : T(0.1);
        const T k2 = k * k;
        const T r = T(1.4142135623730951) * k;
        const T s = std::sqrt(T(2) * v) * k;
        auto set = [this](T n, T c0, T c1, T c2, T d1, T d2) {
            b0 = c0 / n;
            b1 = c1 / n;
            b2 = c2 / n;
            a1 = d1 / n;
            a2 = d2 / n;
        };
        switch (type) {
        case Lowpass:
            set(1 + k / q + k2, k2, 2 * k2, k2, 2 * (k2 - 1), 1 - k / q + k2);
            break;
        case Highpass:
            set(1 + k / q + k2, 1, -2, 1, 2 * (k2 - 1), 1 - k / q + k2);
            break;
        case Bandpass:
            set(1 + k / q + k2, k / q, 0, -k / q, 2 * (k2 - 1), 1 - k / q + k2);
            break;
        case Notch:
            set(1 + k / q + k2, 1 + k2, 2 * (k2 - 1), 1 + k2, 2 * (k2 - 1), 1 - k / q + k2);
            break;
        case Peak:
            if (gainDb >= 0)
                set(1 + k / q + k2, 1 + v * k / q + k2, 2 * (k2 - 1), 1 - v * k / q + k2, 2 * (k2 - 1),
                    1 - k / q + k2);
            else
                set(1 + v * k / q + k2, 1 + k / q + k2, 2 * (k2 - 1), 1 - k / q + k2, 2 * (k2 - 1),
                    1 - v * k / q + k2);
            break;
        case LowShelf:
            if (gainDb >= 0)
                set(1 + r + k2, 1 + s + v * k2, 2 * (v * k2 - 1), 1 - s + v * k2, 2 * (k2 - 1), 1 - r + k2);
            else
                set(1 + s + v * k2, 1 + r + k2, 2 * (k2 - 1), 1 - r + k2, 2 * (v * k2 - 1), 1 - s + v * k2);
            break;
        case HighShelf:
            if (gainDb >= 0)
                set(1 + r + k2, v + s + k2, 2 * (k2 - v), v - s + k2, 2 * (k2 - 1), 1 - r + k2);
            else
                set(v + s + k2, 1 + r + k2, 2 * (k2 - 1), 1 - r + k2, 2 * (k2 - v), v - s + k2);
            break;
        default:
            break;
        }
    }

    // Filters count samples in place; nothing while disabled.
    void process(complex<T>* samples, unsigned count)
    {
        if (!enabled || samples == nullptr || count == 0)
            return;
        complex<T> s1 = z1, s2 = z2;
        for (unsigned i = 0; i < count; ++i) {
            const complex<T> x = samples[i];
            const complex<T> y{b0 * x.re + s1.re, b0 * x.im + s1.im};
            s1 = complex<T>{b1 * x.re - a1 * y.re + s2.re, b1 * x.im - a1 * y.im + s2.im};
            s2 = complex<T>{b2 * x.re - a2 * y.re, b2 * x.im - a2 * y.im};
            samples[i] = y;
        }
        z1 = s1;
        z2 = s2;
        lastOutput = samples[count - 1];
    }

    // |H(e^jw)|^2 in dB at `frequency` cycles per sample, never below
    // -110 dB. The section is not changed.
    double freqz2(double frequency) const
    {
        const double w = 6.283185307179586 * frequency;
        const double c1 = std::cos(w), s1 = std::sin(w);
        const double c2 = std::cos(2 * w), s2 = std::sin(2 * w);
        // |b0 + b1 z^-1 + b2 z^-2|^2 and |1 + a1 z^-1 + a2 z^-2|^2 from their
        // real and imaginary parts: no cancellation of large terms in the
        // stop bands, unlike the expanded sum of cosines.
        const double nr = b0 + b1 * c1 + b2 * c2, ni = b1 * s1 + b2 * s2;
        const double dr = 1 + a1 * c1 + a2 * c2, di = a1 * s1 + a2 * s2;
        const double num = nr * nr + ni * ni;
        double den = dr * dr + di * di;
        if (den == 0)
            den = -1e-10;
        return 10 * std::log10(std::max(num / den, 1e-11));
    }

    void clear()
    {
        z1 = complex<T>{0, 0};
        z2 = complex<T>{0, 0};
    }

    void setEnable(bool state) { enabled = state; }
    bool enable() const { return enabled; }

    bool enabled = true;
    T b0 = 1, b1 = 0, b2 = 0;
    T a1 = 0, a2 = 0;
    complex<T> z1{0, 0};
    complex<T> z2{0, 0};
    complex<T> lastOutput{0, 0};
};

} // namespace CppDsp
} // namespace Kestrova
