#pragma once

// Measuring tones in blocks of complex samples for the transmitter tests:
// the complex amplitude of one frequency through a 4-term Blackman-Harris
// window (sidelobes below -92 dB), the strongest frequency near a guess,
// and the instantaneous frequency of an FM signal.

#include "Complex.h"
#include "MathConstants.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace txtest {

using C = Kestrova::complex<double>;

inline double blackmanHarris(std::size_t i, std::size_t n)
{
    const double x = sigproc::twoPi * double(i) / double(n - 1);
    return 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
}

// The window of length n, made once per length.
inline const std::vector<double>& windowOf(std::size_t n)
{
    static std::vector<double> w;
    if (w.size() != n) {
        w.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            w[i] = blackmanHarris(i, n);
    }
    return w;
}

// Windowed sum of value(i) * exp(-j 2 pi hz i / rate) over i < len, divided
// by the window's sum. The rotating phasor is renewed every 1024 samples.
template <typename Value>
std::complex<double> windowedDft(Value value, std::size_t len, double hz, double rate)
{
    const std::vector<double>& win = windowOf(len);
    const double w = -sigproc::twoPi * hz / rate;
    const std::complex<double> step = std::polar(1.0, w);
    std::complex<double> acc = 0.0, rot = 1.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < len; ++i) {
        if ((i & 1023) == 0)
            rot = std::polar(1.0, w * double(i));
        acc += win[i] * value(i) * rot;
        rot *= step;
        sum += win[i];
    }
    return acc / sum;
}

// Amplitude of the component A exp(j 2 pi hz t) in x[start .. start + len).
inline double toneAmplitude(const std::vector<C>& x, std::size_t start, std::size_t len, double hz, double rate)
{
    return std::abs(windowedDft(
        [&](std::size_t i) { return std::complex<double>(x[start + i].re, x[start + i].im); }, len, hz, rate));
}

// The same for a real sequence (a cosine of amplitude A reads A).
inline double realToneAmplitude(const std::vector<double>& x, std::size_t start, std::size_t len, double hz,
                                double rate)
{
    return 2.0 * std::abs(windowedDft([&](std::size_t i) { return std::complex<double>(x[start + i], 0.0); }, len,
                                      hz, rate));
}

// Mean power of x[start .. start + len).
inline double meanPower(const std::vector<C>& x, std::size_t start, std::size_t len)
{
    double p = 0.0;
    for (std::size_t i = 0; i < len; ++i)
        p += x[start + i].re * x[start + i].re + x[start + i].im * x[start + i].im;
    return p / double(len);
}

// The frequency of the strongest component within centre +- span.
inline double peakFrequency(const std::vector<C>& x, std::size_t start, std::size_t len, double rate, double centre,
                            double span, double step)
{
    double best = centre;
    double bestLevel = -1.0;
    for (double f = centre - span; f <= centre + span + 1e-9; f += step) {
        const double a = toneAmplitude(x, start, len, f, rate);
        if (a > bestLevel) {
            bestLevel = a;
            best = f;
        }
    }
    return best;
}

// Instantaneous frequency in Hz between consecutive samples.
inline std::vector<double> instantaneousHz(const std::vector<C>& x, double rate)
{
    std::vector<double> f(x.size(), 0.0);
    for (std::size_t i = 1; i < x.size(); ++i) {
        const std::complex<double> a(x[i - 1].re, x[i - 1].im);
        const std::complex<double> b(x[i].re, x[i].im);
        f[i] = std::arg(b * std::conj(a)) * rate / sigproc::twoPi;
    }
    return f;
}

inline double dB(double ratio)
{
    return 20.0 * std::log10(ratio);
}

} // namespace txtest
