/*
 * Builds sums of tones as IQ samples, runs them through a receiver chunk by chunk and measures the
 * audio with a windowed transform at single frequencies. In feed control goes back and forth: one
 * block is handed over, the receiver's thread is polled until it has finished, and its audio is
 * collected before the next block goes in, so the receiver must already be started. left and right
 * split that audio into the real series the measuring functions read; from + n must lie within the
 * series.
 */
#include "ReceiverRig.h"

#include "MathConstants.h"
#include "tarvReceiverKalyx2.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace rxrig {

using sigproc::twoPi;

// Because start enters the phase, consecutive calls join without a jump: 20000 samples from 0 and
// then more with start 20000 make one unbroken tone.
std::vector<cpx> tones(const std::vector<Tone>& list, double rate, size_t n, size_t start)
{
    std::vector<cpx> v(n, cpx{0.0, 0.0});
    for (const Tone& t : list) {
        for (size_t i = 0; i < n; ++i) {
            // The phase reduced to one cycle keeps long runs exact.
            const double cycles = std::fmod(t.hz * double(start + i) / rate, 1.0);
            v[i].re += t.amplitude * std::cos(twoPi * cycles);
            v[i].im += t.amplitude * std::sin(twoPi * cycles);
        }
    }
    return v;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

bool feed(tarvReceiverKalyx2& rx, const std::vector<cpx>& iq, std::vector<cpx>& audio, size_t chunk)
{
    std::vector<cpx> block(chunk);
    std::vector<cpx> out(tarvReceiverKalyx2::bufferSize);
    // Whole chunks only: a short last one might not wake the thread.
    for (size_t at = 0; at + chunk <= iq.size(); at += chunk) {
        const size_t n = chunk;
        std::copy(iq.begin() + long(at), iq.begin() + long(at + n), block.begin());
        // Read before the hand-over: the thread may finish its pass before process returns, and a
        // count taken afterwards could already include it, so the wait would end in a time-out.
        const unsigned long before = rx.passes();
        rx.process(block.data(), nullptr, int(n));
        if (!waitFor([&] { return rx.passes() > before && rx.waiting() == 0; }))
            return false;
        const unsigned ready = rx.available();
        if (ready > 0) {
            if (!rx.process(nullptr, out.data(), int(ready)))
                return false;
            audio.insert(audio.end(), out.begin(), out.begin() + ready);
        }
    }
    return true;
}

namespace {

// 4-term Blackman-Harris window (sidelobes near -92 dB).
double window(size_t i, size_t n)
{
    const double x = twoPi * double(i) / double(n - 1);
    return 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
}

void transformAt(const std::vector<double>& v, size_t from, size_t n, double hz, double rate, double& re, double& im)
{
    double sumRe = 0.0, sumIm = 0.0, sumW = 0.0;
    const double step = twoPi * hz / rate;
    for (size_t i = 0; i < n; ++i) {
        const double w = window(i, n);
        const double p = step * double(i);
        sumRe += w * v[from + i] * std::cos(p);
        sumIm -= w * v[from + i] * std::sin(p);
        sumW += w;
    }
    // Dividing by the window's sum undoes its gain. The factor 2 brings back the half of a real
    // tone that lies at the negative frequency, so an amplitude of 0.1 reads as 0.1. The phase is
    // relative to v[from].
    re = 2.0 * sumRe / sumW;
    im = 2.0 * sumIm / sumW;
}

} // namespace

double amplitudeAt(const std::vector<double>& v, size_t from, size_t n, double hz, double rate)
{
    double re = 0, im = 0;
    transformAt(v, from, n, hz, rate, re, im);
    return std::hypot(re, im);
}

double phaseAt(const std::vector<double>& v, size_t from, size_t n, double hz, double rate)
{
    double re = 0, im = 0;
    transformAt(v, from, n, hz, rate, re, im);
    return std::atan2(im, re);
}

double peakFrequency(const std::vector<double>& v, size_t from, size_t n, double hz, double span, double rate)
{
    // Coarse grid, then golden-section search on the peak's neighbourhood.
    double best = hz - span, bestLevel = -1.0;
    // A quarter of the transform's bin width: 0.25 * 39062.5 / 16384 is about 0.6 Hz.
    const double grid = 0.25 * rate / double(n);
    for (double f = hz - span; f <= hz + span; f += grid) {
        const double a = amplitudeAt(v, from, n, f, rate);
        if (a > bestLevel) {
            bestLevel = a;
            best = f;
        }
    }
    double lo = best - grid, hi = best + grid;
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    // Each round keeps 0.618 of the bracket, so 40 rounds shrink it to about 4e-9 of its width.
    for (int k = 0; k < 40; ++k) {
        const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
        if (amplitudeAt(v, from, n, a, rate) > amplitudeAt(v, from, n, b, rate))
            hi = b;
        else
            lo = a;
    }
    return 0.5 * (lo + hi);
}

std::vector<double> left(const std::vector<cpx>& x)
{
    std::vector<double> v(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        v[i] = x[i].re;
    return v;
}

std::vector<double> right(const std::vector<cpx>& x)
{
    std::vector<double> v(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        v[i] = x[i].im;
    return v;
}

double dB(double ratio)
{
    // The tiny offset turns a ratio of 0 into -6000 dB instead of minus infinity.
    return 20.0 * std::log10(ratio + 1e-300);
}

} // namespace rxrig
