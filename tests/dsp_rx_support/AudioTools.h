#pragma once

// Measuring helpers for the receive-chain tests: real-tone fits, distortion
// and block-wise runs, in plain double precision as references.

#include "Complex.h"
#include "MathConstants.h"

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace rxtest {

using cpx = Kestrova::complex<double>;
using sigproc::pi;
constexpr double audioRate = 39062.5;

// Least-squares fit of c + a cos(w n) + b sin(w n) to v[from .. to).
struct RealFit
{
    double amplitude;   // sqrt(a^2 + b^2)
    double dc;          // c
    double residualPow; // mean power of what remains
    double snrDb;       // tone power (amplitude^2 / 2) over the remainder
};

inline RealFit fitReal(const std::vector<double>& v, double f, size_t from, size_t to)
{
    // Normal equations of the three basis functions.
    double m[3][3] = {};
    double r[3] = {};
    for (size_t i = from; i < to; ++i) {
        const double p = 2.0 * pi * f * double(i);
        const double base[3] = {1.0, std::cos(p), std::sin(p)};
        for (int j = 0; j < 3; ++j) {
            r[j] += base[j] * v[i];
            for (int k = 0; k < 3; ++k)
                m[j][k] += base[j] * base[k];
        }
    }
    auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
               + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(m);
    double x[3];
    for (int c = 0; c < 3; ++c) {
        double t[3][3];
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                t[j][k] = k == c ? r[j] : m[j][k];
        x[c] = det(t) / d;
    }
    double residual = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double p = 2.0 * pi * f * double(i);
        const double e = v[i] - x[0] - x[1] * std::cos(p) - x[2] * std::sin(p);
        residual += e * e;
    }
    residual /= double(to - from);
    const double amplitude = std::hypot(x[1], x[2]);
    return {amplitude, x[0], residual, 10.0 * std::log10(amplitude * amplitude / 2.0 / (residual + 1e-300))};
}

// Harmonic distortion of the tone at f: sqrt(sum of harmonics 2 .. 5 squared)
// over the fundamental, each from its own fit.
inline double thd(const std::vector<double>& v, double f, size_t from, size_t to)
{
    const double fundamental = fitReal(v, f, from, to).amplitude;
    double sum = 0.0;
    for (int k = 2; k <= 5; ++k) {
        const double a = fitReal(v, k * f, from, to).amplitude;
        sum += a * a;
    }
    return std::sqrt(sum) / fundamental;
}

inline std::vector<double> realParts(const std::vector<cpx>& x)
{
    std::vector<double> v(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        v[i] = x[i].re;
    return v;
}

inline std::vector<double> imagParts(const std::vector<cpx>& x)
{
    std::vector<double> v(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        v[i] = x[i].im;
    return v;
}

inline double meanPower(const std::vector<double>& v, size_t from, size_t to)
{
    double p = 0.0;
    for (size_t i = from; i < to; ++i)
        p += v[i] * v[i];
    return p / double(to - from);
}

inline double toDb(double powerRatio) { return 10.0 * std::log10(powerRatio); }

// Runs process(block, n) over x in blocks of `block` samples (the receiver's
// passes), the last one shorter.
template <typename F>
void inBlocks(std::vector<cpx>& x, size_t block, F process)
{
    for (size_t at = 0; at < x.size(); at += block) {
        const size_t n = std::min(block, x.size() - at);
        process(x.data() + at, n);
    }
}

// Real audio a cos(2 pi f n / rate) in both parts of every sample.
inline std::vector<cpx> realTone(size_t n, double hz, double amplitude, double rate = audioRate)
{
    std::vector<cpx> v(n);
    for (size_t i = 0; i < n; ++i) {
        const double a = amplitude * std::cos(2.0 * pi * hz * double(i) / rate);
        v[i] = {a, a};
    }
    return v;
}

// Gaussian white noise of the given standard deviation per part.
inline std::vector<cpx> gaussianNoise(size_t n, double sigma, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> d(0.0, sigma);
    std::vector<cpx> v(n);
    for (auto& x : v)
        x = {d(rng), d(rng)};
    return v;
}

} // namespace rxtest
