#pragma once

// Measuring helpers shared by the signal-processing tests: tones, direct
// transforms and tone fits, written plainly in double precision so they
// serve as references for the code under test.

#include "Complex.h"
#include "MathConstants.h"

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace sigtest {

using cpx = Kestrova::complex<double>;
using sigproc::pi;

inline std::complex<double> toStd(cpx v) { return {v.re, v.im}; }
inline cpx fromStd(std::complex<double> v) { return {v.real(), v.imag()}; }

// amplitude * exp(j * 2 pi f n), f in cycles per sample.
inline std::vector<cpx> tone(int n, double f, double amplitude = 1.0, int start = 0)
{
    std::vector<cpx> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double p = 2.0 * pi * f * (i + start);
        v[i] = {amplitude * std::cos(p), amplitude * std::sin(p)};
    }
    return v;
}

inline std::vector<cpx> noise(int n, unsigned seed, double amplitude = 1.0)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-amplitude, amplitude);
    std::vector<cpx> v(static_cast<size_t>(n));
    for (auto& x : v)
        x = {d(rng), d(rng)};
    return v;
}

// X[k] = scale * sum x[n] exp(sign * j 2 pi k n / N).
inline std::vector<std::complex<double>> dft(const std::vector<std::complex<double>>& x, int sign, double scale)
{
    const size_t n = x.size();
    // The n roots of unity, each once: every term takes one of them.
    std::vector<std::complex<double>> roots(n);
    for (size_t m = 0; m < n; ++m)
        roots[m] = std::polar(1.0, sign * 2.0 * pi * double(m) / double(n));
    // The products written out in real arithmetic (std::complex's also
    // looks for infinities in every one), in the order of the sum; m is
    // k * i modulo n.
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k) {
        double re = 0.0, im = 0.0;
        size_t m = 0;
        for (size_t i = 0; i < n; ++i) {
            const double a = x[i].real(), b = x[i].imag(), c = roots[m].real(), d = roots[m].imag();
            re += a * c - b * d;
            im += a * d + b * c;
            m += k;
            if (m >= n)
                m -= n;
        }
        out[k] = std::complex<double>(re, im) * scale;
    }
    return out;
}

// Least-squares fit of a * exp(j 2 pi f n) to y[from .. to): returns a and
// the power of what remains relative to the fitted tone's power, in dB.
struct ToneFit
{
    std::complex<double> amplitude;
    double residualDb;
};

inline ToneFit fitTone(const std::vector<cpx>& y, double f, size_t from, size_t to, int start = 0)
{
    std::complex<double> acc = 0.0;
    for (size_t i = from; i < to; ++i)
        acc += toStd(y[i]) * std::polar(1.0, -2.0 * pi * f * double(long(i) + start));
    const std::complex<double> a = acc / double(to - from);
    double residual = 0.0;
    for (size_t i = from; i < to; ++i) {
        const std::complex<double> e = toStd(y[i]) - a * std::polar(1.0, 2.0 * pi * f * double(long(i) + start));
        residual += std::norm(e);
    }
    residual /= double(to - from);
    return {a, 10.0 * std::log10(residual / std::norm(a) + 1e-30)};
}

// Frequency in cycles per sample from the mean phase step over y[from .. to).
inline double measuredFrequency(const std::vector<cpx>& y, size_t from, size_t to)
{
    std::complex<double> acc = 0.0;
    for (size_t i = from + 1; i < to; ++i)
        acc += toStd(y[i]) * std::conj(toStd(y[i - 1]));
    return std::arg(acc) / (2.0 * pi);
}

// Mean power of y[from .. to) in dB (relative to a unit-amplitude tone).
inline double powerDb(const std::vector<cpx>& y, size_t from, size_t to)
{
    double p = 0.0;
    for (size_t i = from; i < to; ++i)
        p += y[i].re * y[i].re + y[i].im * y[i].im;
    return 10.0 * std::log10(p / double(to - from) + 1e-300);
}

} // namespace sigtest
