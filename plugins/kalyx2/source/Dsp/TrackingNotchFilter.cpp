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
SIGPROC_KERNEL_WITH(NOTCH_UNFUSED, void, turnAnchors,
                    (COMPLEX* dst, int n, const double* anchorRe, const double* anchorIm, const double* re,
                     const double* im, int every), (dst, n, anchorRe, anchorIm, re, im, every))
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

void TrackingNotchFilter::shift(COMPLEX* tone, const Rotation& r, double& phase, COMPLEX* samples, int n)
{
    TrackingNotchFilter::tone(tone, n, r, phase);
    sigproc::mul(tone, samples, n);
}

// The DC blockers of `ways` filters over their blocks, the filters' steps in
// turn sample by sample: each one's arithmetic is that of a filter alone,
// but one's recursion need not wait for another's.
template <int ways>
void TrackingNotchFilter::block(TrackingNotchFilter* const* filters, COMPLEX* const* blocks, int n)
{
    COMPLEX px[ways], py[ways];
    double p[ways];
    for (int w = 0; w < ways; ++w) {
        px[w] = filters[w]->m_previousInput;
        py[w] = filters[w]->m_previousOutput;
        p[w] = filters[w]->m_pole;
    }
    for (int i = 0; i < n; ++i)
        for (int w = 0; w < ways; ++w) {
            const COMPLEX x = blocks[w][i];
            const COMPLEX y{x.re - px[w].re + p[w] * py[w].re, x.im - px[w].im + p[w] * py[w].im};
            px[w] = x;
            py[w] = y;
            blocks[w][i] = y;
        }
    for (int w = 0; w < ways; ++w) {
        filters[w]->m_previousInput = px[w];
        filters[w]->m_previousOutput = py[w];
    }
}

void TrackingNotchFilter::process(COMPLEX* samples, int count)
{
    if (!m_valid || !m_enabled || samples == nullptr || count < 1)
        return;
    const int n = std::min(count, maxBlock);
    shift(m_downTone.data(), m_downRotation, m_downPhase, samples, n);
    if (m_highPass) {
        TrackingNotchFilter* self[1] = {this};
        COMPLEX* blocks[1] = {samples};
        block<1>(self, blocks, n);
    }
    shift(m_upTone.data(), m_upRotation, m_upPhase, samples, n);
}

void TrackingNotchFilter::processPair(TrackingNotchFilter& a, COMPLEX* samplesA, TrackingNotchFilter& b,
                                      COMPLEX* samplesB, int count)
{
    const auto runs = [count](const TrackingNotchFilter& f, const COMPLEX* x) {
        return f.m_valid && f.m_enabled && x != nullptr && count >= 1;
    };
    if (&a == &b || !runs(a, samplesA) || !runs(b, samplesB) || a.m_highPass != b.m_highPass) {
        a.process(samplesA, count);
        b.process(samplesB, count);
        return;
    }
    const int n = std::min(count, maxBlock);
    a.shift(a.m_downTone.data(), a.m_downRotation, a.m_downPhase, samplesA, n);
    b.shift(b.m_downTone.data(), b.m_downRotation, b.m_downPhase, samplesB, n);
    if (a.m_highPass) {
        TrackingNotchFilter* pair[2] = {&a, &b};
        COMPLEX* blocks[2] = {samplesA, samplesB};
        block<2>(pair, blocks, n);
    }
    a.shift(a.m_upTone.data(), a.m_upRotation, a.m_upPhase, samplesA, n);
    b.shift(b.m_upTone.data(), b.m_upRotation, b.m_upPhase, samplesB, n);
}

} // namespace kalyx2
