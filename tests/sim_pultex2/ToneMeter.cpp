#include "ToneMeter.h"

#include <fftw3.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>

namespace simtone {
namespace {

constexpr double twoPi = 6.283185307179586476925286766559;

std::vector<double> hann(std::size_t n)
{
    std::vector<double> w(n);
    for (std::size_t i = 0; i < n; ++i)
        w[i] = 0.5 - 0.5 * std::cos(twoPi * double(i) / double(n - 1));
    return w;
}

double magnitude(const std::vector<float>& x, const std::vector<double>& w, double wsum, double hz, double rate)
{
    const double dw = -twoPi * hz / rate;
    const std::complex<double> step = std::polar(1.0, dw);
    std::complex<double> acc = 0.0, rot = 1.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if ((i & 1023) == 0)
            rot = std::polar(1.0, dw * double(i)); // no drift of the phasor
        acc += w[i] * double(x[i]) * rot;
        rot *= step;
    }
    return std::abs(acc) / wsum;
}

double sum(const std::vector<double>& w)
{
    double s = 0.0;
    for (double v : w)
        s += v;
    return s;
}

} // namespace

double windowedMagnitude(const std::vector<float>& x, double hz, double rate)
{
    if (x.size() < 2)
        return 0.0;
    const std::vector<double> w = hann(x.size());
    return magnitude(x, w, sum(w), hz, rate);
}

double dominantHz(const std::vector<float>& x, double rate, double minHz)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::size_t n = x.size();
    if (n < 64)
        return nan;
    std::size_t size = 1;
    while (size < 2 * n)
        size <<= 1;
    const std::vector<double> w = hann(n);
    const double wsum = sum(w);

    double* in = fftw_alloc_real(size);
    fftw_complex* out = fftw_alloc_complex(size / 2 + 1);
    if (!in || !out) {
        fftw_free(in);
        fftw_free(out);
        return nan;
    }
    const fftw_plan plan = fftw_plan_dft_r2c_1d(int(size), in, out, FFTW_ESTIMATE);
    for (std::size_t i = 0; i < size; ++i)
        in[i] = i < n ? w[i] * double(x[i]) : 0.0;
    fftw_execute(plan);
    const double binHz = rate / double(size);
    std::size_t best = 0;
    double bestPower = 0.0;
    for (std::size_t k = std::size_t(std::ceil(minHz / binHz)); k < size / 2; ++k) {
        const double p = out[k][0] * out[k][0] + out[k][1] * out[k][1];
        if (p > bestPower) {
            bestPower = p;
            best = k;
        }
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
    if (best == 0 || !(bestPower > 0.0))
        return nan;

    // Within one bin either side the windowed magnitude has a single peak.
    double lo = (double(best) - 1.0) * binHz, hi = (double(best) + 1.0) * binHz;
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    double fa = magnitude(x, w, wsum, a, rate), fb = magnitude(x, w, wsum, b, rate);
    while (hi - lo > 1e-3) {
        if (fa < fb) {
            lo = a;
            a = b;
            fa = fb;
            b = lo + g * (hi - lo);
            fb = magnitude(x, w, wsum, b, rate);
        } else {
            hi = b;
            b = a;
            fb = fa;
            a = hi - g * (hi - lo);
            fa = magnitude(x, w, wsum, a, rate);
        }
    }
    return 0.5 * (lo + hi);
}

} // namespace simtone
