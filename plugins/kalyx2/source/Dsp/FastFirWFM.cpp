#include "FastFirWFM.h"

#include "MathConstants.h"
#include "Vector.h"

#include <algorithm>
#include <cmath>

namespace {

using sigproc::pi;

unsigned powerOfTwoAtLeast(unsigned n)
{
    unsigned p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

} // namespace

FastFirWFM::FastFirWFM() = default;

bool FastFirWFM::init(double low, double high, unsigned taps)
{
    m_low = std::max(low, -0.5);
    m_high = std::min(high, 0.5);
    m_taps = std::min(taps, capacity - m_signalLength + 1);
    if (m_taps == 0)
        return true;
    // The smallest transform that holds a block's whole linear convolution.
    const unsigned size = std::max(16u, powerOfTwoAtLeast(m_taps + m_signalLength - 1));
    if (size != m_fftSize) {
        // The overlap carries over into the new size (its tail is zero
        // beyond the old transform's length).
        sigproc::Buffer<COMPLEX> overlap(size);
        if (m_overlap.size() > 0)
            sigproc::copy(m_overlap.data(), overlap.data(), static_cast<int>(std::min<size_t>(size, m_overlap.size())));
        m_overlap = std::move(overlap);
        m_filterSpectrum.reset(size);
        m_work.reset(size);
        m_fftSize = size;
        m_spectrum.init(static_cast<int>(size), false, Window::BLACKMAN_NUTTALL);
    }
    m_window.init(Window::BLACKMAN_NUTTALL, static_cast<int>(m_taps));
    calculate(m_low, m_high, m_taps);
    return true;
}

bool FastFirWFM::setSignalLength(unsigned length)
{
    length = std::clamp(length, 1u, 8192u);
    if (length == m_signalLength)
        return false;
    m_signalLength = length;
    return init(m_low, m_high, m_taps);
}

void FastFirWFM::calculate(double low, double high, unsigned taps)
{
    if (taps == 0 || m_fftSize == 0)
        return;
    COMPLEX* h = m_filterSpectrum.data();
    sigproc::zero(h, static_cast<int>(m_fftSize));
    // A sinc of half the band width, moved to the band centre; n = 0 lies
    // at tap taps / 2 - 1.
    const int half = static_cast<int>(taps / 2);
    const double width = low - high;
    const double centre = low + high;
    for (unsigned k = 0; k < taps; ++k) {
        const int n = static_cast<int>(k) + 1 - half;
        const double s = n == 0 ? width : std::sin(pi * n * width) / (pi * n);
        h[k].re = 2.0 * s * std::cos(pi * centre * n);
        h[k].im = 2.0 * s * std::sin(pi * centre * n);
    }
    m_window.process(h, static_cast<int>(taps));
    m_spectrum.dFft(h, static_cast<int>(m_fftSize));
    const double g = sigproc::maxValue(reinterpret_cast<const double*>(h), static_cast<int>(2 * m_fftSize));
    // A band of zero width has no response at all: it passes silence.
    if (g > 0.0 && std::isfinite(g))
        sigproc::scale(h, 1.0 / g, static_cast<int>(m_fftSize));
    else
        sigproc::zero(h, static_cast<int>(m_fftSize));
}

bool FastFirWFM::process(COMPLEX* samples, unsigned count)
{
    if (count == 0 || samples == nullptr || m_taps == 0)
        return false;
    while (count > 0) {
        const unsigned m = std::min(count, m_signalLength);
        pass(samples, m);
        samples += m;
        count -= m;
    }
    return true;
}

void FastFirWFM::pass(COMPLEX* samples, unsigned m)
{
    const int n = static_cast<int>(m_fftSize);
    const int im = static_cast<int>(m);
    COMPLEX* work = m_work.data();
    COMPLEX* overlap = m_overlap.data();
    sigproc::copy(samples, work, im);
    sigproc::zero(work + im, n - im);
    m_spectrum.dFft(work, n);
    sigproc::mul(m_filterSpectrum.data(), work, n);
    m_spectrum.iFft(work, n);
    sigproc::add(work, overlap, n);
    sigproc::copy(overlap, samples, im);
    sigproc::move(overlap + im, overlap, n - im);
    sigproc::zero(overlap + n - im, im);
}

void FastFirWFM::clear()
{
    if (m_overlap.size() > 0)
        sigproc::zero(m_overlap.data(), static_cast<int>(m_overlap.size()));
}
