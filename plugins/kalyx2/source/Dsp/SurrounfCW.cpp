/*
 * Splits each block into a band below and a band above the pitch and writes them back as the real
 * and imaginary parts. The setters for pitch, taps and rate store their value and rebuild both
 * filters through design(). process() cuts its input into passes that fit the two scratch buffers.
 */
#include "SurrounfCW.h"

#include "Vector.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

SurrounfCW::SurrounfCW() : m_lowerBlock(blockLength), m_upperBlock(blockLength)
{
    design();
}

void SurrounfCW::design()
{
    // Band edges are fractions of the sample rate: 700 Hz at 39062.5 Hz gives 0.01792, so the
    // bands meet there and the upper one ends at 0.03584.
    const double p = m_pitch / m_sampleRate;
    m_lowerFilter.init(0.0, p, static_cast<unsigned>(m_taps));
    m_upperFilter.init(p, 2.0 * p, static_cast<unsigned>(m_taps));
}

void SurrounfCW::setPitch(double hz)
{
    if (!(hz > 0.0) || !std::isfinite(hz))
        return;
    m_pitch = hz;
    design();
}

void SurrounfCW::setTaps(int n)
{
    m_taps = std::clamp(n, 1, 8192);
    design();
}

void SurrounfCW::setSampleRate(double rate)
{
    if (!(rate > 0.0) || !std::isfinite(rate))
        return;
    m_sampleRate = rate;
    design();
    clear();
}

void SurrounfCW::clear()
{
    m_lowerFilter.clear();
    m_upperFilter.clear();
}

void SurrounfCW::process(COMPLEX* samples, int count)
{
    if (samples == nullptr || count < 1) {
        qWarning() << "void SurrounfCW::process(COMPLEX *, int)" << 86 << "(" << static_cast<void*>(samples) << ","
                   << count << "): Incorrect input parameters!";
        return;
    }
    if (!m_enabled)
        return;
    while (count > 0) {
        // 10000 samples run as 4096, 4096 and 1808.
        const int n = std::min(count, static_cast<int>(blockLength));
        pass(samples, n);
        samples += n;
        count -= n;
    }
}

void SurrounfCW::pass(COMPLEX* samples, int count)
{
    COMPLEX* lower = m_lowerBlock.data();
    COMPLEX* upper = m_upperBlock.data();
    // Each filter works in place, so each needs its own copy of the input.
    sigproc::copy(samples, lower, count);
    sigproc::copy(samples, upper, count);
    m_lowerFilter.process(lower, static_cast<unsigned>(count));
    m_upperFilter.process(upper, static_cast<unsigned>(count));
    const COMPLEX* left = m_swap ? upper : lower;
    const COMPLEX* right = m_swap ? lower : upper;
    for (int i = 0; i < count; ++i)
        samples[i] = {left[i].re, right[i].re};
}
