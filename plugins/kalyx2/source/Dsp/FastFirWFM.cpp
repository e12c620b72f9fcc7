#include "FastFirWFM.h"

#include "MathConstants.h"
#include "Vector.h"
#include "VectorClones.h"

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

// acc += a * b, bin by bin (the arrays do not overlap).
SIGPROC_WIDE void multiplyAdd(const COMPLEX* a, const COMPLEX* b, COMPLEX* acc, unsigned n)
{
    const double* __restrict x = reinterpret_cast<const double*>(a);
    const double* __restrict y = reinterpret_cast<const double*>(b);
    double* __restrict z = reinterpret_cast<double*>(acc);
    const size_t count = size_t(n);
    for (size_t i = 0; i < count; ++i) {
        const double xr = x[2 * i], xi = x[2 * i + 1];
        const double yr = y[2 * i], yi = y[2 * i + 1];
        z[2 * i] += xr * yr - xi * yi;
        z[2 * i + 1] += xr * yi + xi * yr;
    }
}

// out = sum over k of parts[k] * spectra[k], n bins each, in chunks of bins
// whose sums stay in registers across the terms.
SIGPROC_WIDE void sumOfProducts(const COMPLEX* const* parts, const COMPLEX* const* spectra, unsigned terms,
                                COMPLEX* out, unsigned n)
{
    constexpr size_t chunk = 16;
    double* __restrict z = reinterpret_cast<double*>(out);
    for (size_t at = 0; at < n; at += chunk) {
        const size_t m = std::min<size_t>(chunk, n - at);
        double acc[2 * chunk] = {};
        for (unsigned k = 0; k < terms; ++k) {
            const double* __restrict x = reinterpret_cast<const double*>(parts[k] + at);
            const double* __restrict y = reinterpret_cast<const double*>(spectra[k] + at);
            if (m == chunk) {
                for (size_t i = 0; i < chunk; ++i) {
                    const double xr = x[2 * i], xi = x[2 * i + 1];
                    const double yr = y[2 * i], yi = y[2 * i + 1];
                    acc[2 * i] += xr * yr - xi * yi;
                    acc[2 * i + 1] += xr * yi + xi * yr;
                }
            } else {
                for (size_t i = 0; i < m; ++i) {
                    const double xr = x[2 * i], xi = x[2 * i + 1];
                    const double yr = y[2 * i], yi = y[2 * i + 1];
                    acc[2 * i] += xr * yr - xi * yi;
                    acc[2 * i + 1] += xr * yi + xi * yr;
                }
            }
        }
        for (size_t i = 0; i < 2 * m; ++i)
            z[2 * at + i] = acc[i];
    }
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
    layout();
    m_window.init(Window::BLACKMAN_NUTTALL, static_cast<int>(m_taps));
    calculate(m_low, m_high, m_taps);
    return true;
}

// Sizes the buffers for the present pass length and tap count. The input
// history stays when the pass transform keeps its length: the newest input
// spectra move over (a longer filter finds silence before them).
void FastFirWFM::layout()
{
    const unsigned length = m_signalLength;
    m_fftSize = std::max(16u, powerOfTwoAtLeast(m_taps + length - 1));
    const unsigned n = std::max(2u, powerOfTwoAtLeast(2 * length - 1));
    const unsigned k = (m_taps + length - 1) / length;
    if (n != m_blockSize) {
        m_blockSize = n;
        m_fft.init(static_cast<int>(n));
        m_input.reset(n);
        m_current.reset(length);
        m_laterSum.reset(n);
        m_tail.reset(n);
        m_work.reset(n);
        m_taps0.reset(length);
        m_history.reset(size_t(k) * n);
        m_parts.reset(size_t(k) * n);
        m_partitions = k;
        m_newest = 0;
        m_fill = 0;
        m_tailReady = true;
        return;
    }
    if (m_current.size() != length) {
        m_current.reset(length);
        m_taps0.reset(length);
        m_fill = 0;
    }
    if (k != m_partitions) {
        sigproc::Buffer<COMPLEX> history(size_t(k) * n);
        const unsigned keep = std::min(k, m_partitions);
        // Newest first: slot newest, newest - 1, ... of the old ring go to
        // keep - 1, keep - 2, ... of the new one, whose newest is keep - 1.
        for (unsigned i = 0; i < keep; ++i) {
            const unsigned from = (m_newest + m_partitions - i) % m_partitions;
            sigproc::copy(m_history.data() + size_t(from) * n, history.data() + size_t(keep - 1 - i) * n,
                          static_cast<int>(n));
        }
        m_history = std::move(history);
        m_parts.reset(size_t(k) * n);
        m_partitions = k;
        m_newest = keep > 0 ? keep - 1 : 0;
    }
}

bool FastFirWFM::setSignalLength(unsigned length)
{
    length = std::clamp(length, 1u, 8192u);
    if (length == m_signalLength)
        return false;
    m_signalLength = length;
    // A new pass length is a new grid: the history starts over.
    m_blockSize = 0;
    return init(m_low, m_high, m_taps);
}

void FastFirWFM::calculate(double low, double high, unsigned taps)
{
    taps = std::min(taps, m_taps);
    if (taps == 0 || m_fftSize == 0 || m_partitions == 0)
        return;
    // A sinc of half the band width, moved to the band centre; n = 0 lies
    // at tap taps / 2 - 1.
    sigproc::Buffer<COMPLEX> h(m_fftSize);
    const int half = static_cast<int>(taps / 2);
    const double width = low - high;
    const double centre = low + high;
    for (unsigned k = 0; k < taps; ++k) {
        const int n = static_cast<int>(k) + 1 - half;
        const double s = n == 0 ? width : std::sin(pi * n * width) / (pi * n);
        h[k].re = 2.0 * s * std::cos(pi * centre * n);
        h[k].im = 2.0 * s * std::sin(pi * centre * n);
    }
    m_window.process(h.data(), static_cast<int>(taps));
    // The gain: the largest component of the spectrum over fftSize bins
    // (forward transform divided by the length) becomes 1.
    double g = 0.0;
    {
        sigproc::Fft<double> design;
        sigproc::Buffer<COMPLEX> spectrum(m_fftSize);
        if (design.init(static_cast<int>(m_fftSize))) {
            design.forward(h.data(), spectrum.data());
            g = sigproc::maxValue(reinterpret_cast<const double*>(spectrum.data()), static_cast<int>(2 * m_fftSize));
        }
    }
    // A band of zero width has no response at all: it passes silence.
    const double scale = (g > 0.0 && std::isfinite(g)) ? 1.0 / (g * m_fftSize) : 0.0;
    sigproc::scale(h.data(), scale, static_cast<int>(taps));

    // The partitions. The inverse pass transform is unscaled and the input
    // is transformed unscaled, so each partition's spectrum carries 1 / N.
    const unsigned length = m_signalLength;
    const unsigned n = m_blockSize;
    sigproc::zero(m_taps0.data(), static_cast<int>(length));
    sigproc::copy(h.data(), m_taps0.data(), static_cast<int>(std::min(length, taps)));
    for (unsigned k = 0; k < m_partitions; ++k) {
        sigproc::zero(m_work.data(), static_cast<int>(n));
        const unsigned from = k * length;
        if (from < taps)
            sigproc::copy(h.data() + from, m_work.data(), static_cast<int>(std::min(length, taps - from)));
        m_fft.forward(m_work.data(), m_parts.data() + size_t(k) * n);
    }
    sumLaterPartitions();
}

void FastFirWFM::sumLaterPartitions()
{
    const unsigned n = m_blockSize;
    // Partition k of the present pass meets the input spectrum k - 1 passes
    // before the newest.
    constexpr unsigned group = 32;
    const COMPLEX* parts[group];
    const COMPLEX* spectra[group];
    bool first = true;
    for (unsigned k = 1; k < m_partitions;) {
        unsigned terms = 0;
        for (; k < m_partitions && terms < group; ++k, ++terms) {
            const unsigned slot = (m_newest + m_partitions - (k - 1)) % m_partitions;
            parts[terms] = m_parts.data() + size_t(k) * n;
            spectra[terms] = m_history.data() + size_t(slot) * n;
        }
        if (first) {
            sumOfProducts(parts, spectra, terms, m_laterSum.data(), n);
            first = false;
        } else {
            sumOfProducts(parts, spectra, terms, m_work.data(), n);
            sigproc::add(m_work.data(), m_laterSum.data(), static_cast<int>(n));
        }
    }
    if (first)
        sigproc::zero(m_laterSum.data(), static_cast<int>(n));
    m_tailReady = false;
}

bool FastFirWFM::process(COMPLEX* samples, unsigned count)
{
    if (count == 0 || samples == nullptr || m_taps == 0)
        return false;
    const unsigned length = m_signalLength;
    while (count > 0) {
        const unsigned m = std::min(count, length - m_fill);
        if (m_fill == 0 && m == length)
            wholePass(samples);
        else
            partPass(samples, m);
        samples += m;
        count -= m;
    }
    return true;
}

void FastFirWFM::wholePass(COMPLEX* samples)
{
    const int n = static_cast<int>(m_blockSize);
    const int length = static_cast<int>(m_signalLength);
    COMPLEX* input = m_input.data();
    sigproc::move(input + length, input, n - length);
    sigproc::copy(samples, input + n - length, length);
    const unsigned slot = (m_newest + 1) % m_partitions;
    COMPLEX* spectrum = m_history.data() + size_t(slot) * unsigned(n);
    m_fft.forwardUnscaled(input, spectrum);
    COMPLEX* work = m_work.data();
    sigproc::copy(m_laterSum.data(), work, n);
    multiplyAdd(m_parts.data(), spectrum, work, unsigned(n));
    m_fft.inverse(work, m_tail.data());
    sigproc::copy(m_tail.data() + n - length, samples, length);
    m_newest = slot;
    sumLaterPartitions();
}

void FastFirWFM::partPass(COMPLEX* samples, unsigned m)
{
    const unsigned n = m_blockSize;
    const unsigned length = m_signalLength;
    if (!m_tailReady) {
        m_fft.inverse(m_laterSum.data(), m_tail.data());
        m_tailReady = true;
    }
    const COMPLEX* tail = m_tail.data() + (n - length);
    const COMPLEX* h = m_taps0.data();
    const unsigned heads = std::min(length, m_taps);
    COMPLEX* current = m_current.data();
    const COMPLEX* before = m_input.data() + n; // before[-1]: the last sample of the last pass
    for (unsigned j = 0; j < m; ++j) {
        const unsigned at = m_fill + j;
        current[at] = samples[j];
        double re = tail[at].re;
        double im = tail[at].im;
        const unsigned inPass = std::min(heads, at + 1);
        for (unsigned i = 0; i < inPass; ++i) {
            const COMPLEX& x = current[at - i];
            re += h[i].re * x.re - h[i].im * x.im;
            im += h[i].re * x.im + h[i].im * x.re;
        }
        for (unsigned i = inPass; i < heads; ++i) {
            const COMPLEX& x = before[int(at) - int(i)];
            re += h[i].re * x.re - h[i].im * x.im;
            im += h[i].re * x.im + h[i].im * x.re;
        }
        samples[j] = {re, im};
    }
    m_fill += m;
    if (m_fill == length)
        endPass();
}

void FastFirWFM::endPass()
{
    const int n = static_cast<int>(m_blockSize);
    const int length = static_cast<int>(m_signalLength);
    COMPLEX* input = m_input.data();
    sigproc::move(input + length, input, n - length);
    sigproc::copy(m_current.data(), input + n - length, length);
    const unsigned slot = (m_newest + 1) % m_partitions;
    m_fft.forwardUnscaled(input, m_history.data() + size_t(slot) * unsigned(n));
    m_newest = slot;
    m_fill = 0;
    sumLaterPartitions();
}

void FastFirWFM::clear()
{
    const auto wipe = [](sigproc::Buffer<COMPLEX>& b) {
        if (b.size() > 0)
            sigproc::zero(b.data(), static_cast<int>(b.size()));
    };
    wipe(m_history);
    wipe(m_input);
    wipe(m_current);
    wipe(m_laterSum);
    wipe(m_tail);
    m_fill = 0;
    m_tailReady = true;
}
