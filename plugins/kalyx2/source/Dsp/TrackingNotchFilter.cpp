#include "TrackingNotchFilter.h"

#include "MathConstants.h"
#include "Tone.h"
#include "Vector.h"
#include "VectorClones.h"

#include <algorithm>
#include <cmath>

namespace kalyx2 {

namespace {
using sigproc::pi;
using sigproc::twoPi;

// The samples between the anchors: each anchor (cos, sin) turned by the
// kept rotations, with the products and sums in tone()'s order and none
// fused into one rounding (the copies for processors with fused
// multiply-adds would otherwise contract them), so every copy gives the
// plain loop's tone bit for bit.
#if defined(__GNUC__) && !defined(__clang__)
#define NOTCH_UNFUSED __attribute__((optimize("fp-contract=off")))
#else
#define NOTCH_UNFUSED
#endif
NOTCH_UNFUSED SIGPROC_WIDE void turnAnchors(COMPLEX* dst, int n, const double* anchorRe, const double* anchorIm,
                                             const double* re, const double* im, int every)
{
#if defined(__clang__)
#pragma clang fp contract(off)
#endif
    for (int i0 = 0, j = 0; i0 < n; i0 += every, ++j) {
        const double c = anchorRe[j];
        const double s = anchorIm[j];
        const int m = std::min(every, n - i0);
        COMPLEX* out = dst + i0;
        for (int k = 0; k < m; ++k) {
            out[k].re = c * re[k] - s * im[k];
            out[k].im = c * im[k] + s * re[k];
        }
    }
}
} // namespace

TrackingNotchFilter::TrackingNotchFilter() : m_downTone(maxBlock), m_upTone(maxBlock)
{
    update();
}

void TrackingNotchFilter::setSampleRate(double rate)
{
    if (!(rate > 0.0))
        return;
    m_sampleRate = rate;
    update();
}

void TrackingNotchFilter::setFrequency(double hz)
{
    m_frequency = hz;
    update();
}

void TrackingNotchFilter::setWidth(double hz)
{
    m_width = std::clamp(hz / 2.0, 10.0, 10000.0);
    update();
}

double TrackingNotchFilter::step(double cyclesPerSample)
{
    const double f = std::clamp(cyclesPerSample, -0.5, 0.5);
    return f < 0.0 ? f + 1.0 : f;
}

void TrackingNotchFilter::update()
{
    m_valid = m_frequency > -0.5 * m_sampleRate && m_frequency < 0.5 * m_sampleRate;
    m_previousInput = COMPLEX{0.0, 0.0};
    m_previousOutput = COMPLEX{0.0, 0.0};
    m_timeConstant = static_cast<float>(1000.0 / (2.0 * pi * m_width));
    m_pole = std::exp(-1000.0 / (m_timeConstant * m_sampleRate));
    m_downFrequency = step(-m_frequency / m_sampleRate);
    m_upFrequency = step(m_frequency / m_sampleRate);
    makeRotation(m_downRotation, m_downFrequency);
    makeRotation(m_upRotation, m_upFrequency);
}

void TrackingNotchFilter::makeRotation(Rotation& r, double cyclesPerSample)
{
    r.step = twoPi * (cyclesPerSample - std::floor(cyclesPerSample));
    for (int k = 0; k < anchorEvery; ++k) {
        r.re[k] = std::cos(r.step * k);
        r.im[k] = std::sin(r.step * k);
    }
}

// The same arithmetic as sigproc::tone, whose rotations it keeps: short
// blocks from the phase sample by sample, longer ones from an anchor every
// 32 samples turned by the rotations.
void TrackingNotchFilter::tone(COMPLEX* dst, int n, const Rotation& r, double& phase)
{
    if (n < 1)
        return;
    const double start = phase;
    const double step = r.step;
    if (n <= 2 * anchorEvery) {
        for (int i = 0; i < n; ++i) {
            const double p = start + step * i;
            dst[i].re = std::cos(p);
            dst[i].im = std::sin(p);
        }
    } else {
        // The anchors first, then the samples between them in one pass.
        double anchorRe[maxBlock / anchorEvery];
        double anchorIm[maxBlock / anchorEvery];
        int anchors = 0;
        for (int i0 = 0; i0 < n; i0 += anchorEvery, ++anchors) {
            const double p = start + step * i0;
            anchorRe[anchors] = std::cos(p);
            anchorIm[anchors] = std::sin(p);
        }
        turnAnchors(dst, n, anchorRe, anchorIm, r.re, r.im, anchorEvery);
    }
    double next = std::fmod(start + step * n, twoPi);
    if (next < 0.0)
        next += twoPi;
    phase = next;
}

void TrackingNotchFilter::process(COMPLEX* samples, int count)
{
    if (!m_valid || !m_enabled || samples == nullptr || count < 1)
        return;
    const int n = std::min(count, maxBlock);
    tone(m_downTone.data(), n, m_downRotation, m_downPhase);
    sigproc::mul(m_downTone.data(), samples, n);
    if (m_highPass) {
        COMPLEX px = m_previousInput, py = m_previousOutput;
        const double p = m_pole;
        for (int i = 0; i < n; ++i) {
            const COMPLEX x = samples[i];
            const COMPLEX y{x.re - px.re + p * py.re, x.im - px.im + p * py.im};
            px = x;
            py = y;
            samples[i] = y;
        }
        m_previousInput = px;
        m_previousOutput = py;
    }
    tone(m_upTone.data(), n, m_upRotation, m_upPhase);
    sigproc::mul(m_upTone.data(), samples, n);
}

} // namespace kalyx2
