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

// The block length for calls of `length` samples and a filter of `taps`:
// of the divisors of the length from 32 (or the length, if shorter) to
// 1024, so that calls of the usual length fill whole blocks, the one of
// least work per sample, reckoned as a transform pair (N log2 N) and K
// spectrum products of N bins each, a product about twice a butterfly;
// 256 where there is no such divisor.
unsigned blockLengthFor(unsigned length, unsigned taps)
{
    const unsigned shortest = std::min(length, 32u);
    const unsigned longest = std::min(length, 1024u);
    unsigned best = 0;
    double bestCost = 0.0;
    for (unsigned p = shortest; p <= longest; ++p) {
        if (length % p != 0)
            continue;
        const unsigned n = std::max(2u, powerOfTwoAtLeast(p + std::min(p, taps) - 1));
        const unsigned k = (taps + p - 1) / p;
        double log2n = 0.0;
        for (unsigned v = n; v > 1; v >>= 1)
            log2n += 1.0;
        const double cost = (double(n) * log2n + 2.0 * double(k) * double(n)) / double(p);
        if (best == 0 || cost < bestCost) {
            best = p;
            bestCost = cost;
        }
    }
    return best != 0 ? best : 256u;
}

// out = sum + a * b, bin by bin (no array overlaps another).
SIGPROC_WIDE void sumAndProduct(const COMPLEX* sum, const COMPLEX* a, const COMPLEX* b, COMPLEX* out, unsigned n)
{
    const double* __restrict s = reinterpret_cast<const double*>(sum);
    const double* __restrict x = reinterpret_cast<const double*>(a);
    const double* __restrict y = reinterpret_cast<const double*>(b);
    double* __restrict z = reinterpret_cast<double*>(out);
    const size_t count = size_t(n);
    for (size_t i = 0; i < count; ++i) {
        const double xr = x[2 * i], xi = x[2 * i + 1];
        const double yr = y[2 * i], yi = y[2 * i + 1];
        z[2 * i] = s[2 * i] + xr * yr - xi * yi;
        z[2 * i + 1] = s[2 * i + 1] + xr * yi + xi * yr;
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

bool FastFirWFM::setSignalLength(unsigned length)
{
    length = std::clamp(length, 1u, 8192u);
    if (length == m_signalLength)
        return false;
    m_signalLength = length;
    return init(m_low, m_high, m_taps);
}

void FastFirWFM::layout()
{
    m_fftSize = std::max(16u, powerOfTwoAtLeast(m_taps + m_signalLength - 1));
    const unsigned p = blockLengthFor(m_signalLength, m_taps);
    const unsigned k = (m_taps + p - 1) / p;
    const unsigned n = std::max(2u, powerOfTwoAtLeast(p + std::min(p, m_taps) - 1));
    if (p == m_block && k == m_partitions && n == m_blockSize)
        return;
    // The newest samples move over into the new store (the store starts
    // with silence, so a store that had less passes silence on).
    const size_t keep = size_t(k - 1) * p + n;
    sigproc::Buffer<COMPLEX> samples(2 * keep + p);
    const size_t moved = std::min(keep, m_write);
    if (moved > 0)
        sigproc::copy(m_samples.data() + m_write - moved, samples.data() + keep - moved, static_cast<int>(moved));
    m_samples = std::move(samples);
    m_keep = keep;
    m_write = keep;
    m_block = p;
    m_partitions = k;
    if (n != m_blockSize) {
        m_blockSize = n;
        m_log2Size = 0;
        while ((2u << m_log2Size) <= n)
            ++m_log2Size;
        m_fft.init(static_cast<int>(n));
        m_laterSum.reset(n);
        m_frame.reset(n);
        m_work.reset(n);
        m_out.reset(n);
    }
    m_parts.reset(size_t(k) * n);
    m_history.reset(size_t(k) * n);
    rebuildHistory();
}

// A new grid of blocks that ends at the newest sample: the spectra of the
// whole blocks made from the samples kept.
void FastFirWFM::rebuildHistory()
{
    const unsigned n = m_blockSize;
    for (unsigned i = 0; i < m_partitions; ++i) {
        const size_t end = m_write - size_t(i) * m_block;
        const unsigned slot = m_partitions - 1 - i;
        sigproc::copy(m_samples.data() + end - n, m_frame.data(), static_cast<int>(n));
        m_fft.forwardUnscaled(m_frame.data(), m_history.data() + size_t(slot) * n);
    }
    m_newest = m_partitions - 1;
    m_fill = 0;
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
    // The gain: the largest magnitude of the response becomes 1, so the pass
    // band is at unity. The largest real or imaginary part of the bins would
    // not do: a narrow band spans only a few bins, whose phases turn with the
    // taps' delay and may all lie well off the axes (a 100 Hz band of 1537
    // taps came out 3 dB loud, a 50 Hz one 4.5 dB). Beside the fftSize bins
    // (forward transform divided by the length) the response is taken at the
    // band centre itself, the peak of a band narrower than the window's main
    // lobe, which may lie between two bins.
    double g = 0.0;
    {
        sigproc::Fft<double> design;
        sigproc::Buffer<COMPLEX> spectrum(m_fftSize);
        if (design.init(static_cast<int>(m_fftSize))) {
            design.forward(h.data(), spectrum.data());
            for (unsigned i = 0; i < m_fftSize; ++i)
                g = std::max(g, std::hypot(spectrum[i].re, spectrum[i].im));
        }
        const double mid = centre / 2.0;
        double re = 0.0, im = 0.0;
        for (unsigned k = 0; k < taps; ++k) {
            const double c = std::cos(2.0 * pi * mid * k), sn = std::sin(2.0 * pi * mid * k);
            re += h[k].re * c + h[k].im * sn;
            im += h[k].im * c - h[k].re * sn;
        }
        g = std::max(g, std::hypot(re, im) / m_fftSize);
    }
    // A band of zero width has no response at all: it passes silence.
    const double scale = (g > 0.0 && std::isfinite(g)) ? 1.0 / (g * m_fftSize) : 0.0;
    sigproc::scale(h.data(), scale, static_cast<int>(taps));

    // The partitions. The inverse block transform is unscaled and the input
    // is transformed unscaled, so each partition's spectrum carries 1 / N.
    const unsigned p = m_block;
    const unsigned n = m_blockSize;
    for (unsigned k = 0; k < m_partitions; ++k) {
        sigproc::zero(m_work.data(), static_cast<int>(n));
        const unsigned from = k * p;
        if (from < taps)
            sigproc::copy(h.data() + from, m_work.data(), static_cast<int>(std::min(p, taps - from)));
        m_fft.forward(m_work.data(), m_parts.data() + size_t(k) * n);
    }
    sumLaterPartitions();
}

void FastFirWFM::sumLaterPartitions()
{
    const unsigned n = m_blockSize;
    // Partition k of the block being filled meets the input spectrum k - 1
    // blocks before the newest whole one.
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
}

bool FastFirWFM::process(COMPLEX* samples, unsigned count)
{
    if (count == 0 || samples == nullptr || m_taps == 0)
        return false;
    while (count > 0) {
        const unsigned m = std::min(count, m_block - m_fill);
        segment(samples, m);
        samples += m;
        count -= m;
    }
    return true;
}

void FastFirWFM::segment(COMPLEX* samples, unsigned m)
{
    const unsigned n = m_blockSize;
    const unsigned p = m_block;
    // The store: the newest m_keep samples move to its start when it is full.
    if (m_write + m > m_samples.size()) {
        sigproc::move(m_samples.data() + m_write - m_keep, m_samples.data(), static_cast<int>(m_keep));
        m_write = m_keep;
    }
    sigproc::copy(samples, m_samples.data() + m_write, static_cast<int>(m));
    m_write += m;
    // The frame: N - P samples before the block, the block so far, and
    // silence where the rest of the block is still to come.
    const unsigned known = n - p + m_fill + m;
    sigproc::copy(m_samples.data() + m_write - known, m_frame.data(), static_cast<int>(known));
    if (known < n)
        sigproc::zero(m_frame.data() + known, static_cast<int>(n - known));
    const unsigned slot = (m_newest + 1) % m_partitions;
    COMPLEX* spectrum = m_history.data() + size_t(slot) * n;
    m_fft.forwardUnscaled(m_frame.data(), spectrum);
    sumAndProduct(m_laterSum.data(), m_parts.data(), spectrum, m_work.data(), n);
    m_fft.inverse(m_work.data(), m_out.data());
    sigproc::copy(m_out.data() + (n - p + m_fill), samples, static_cast<int>(m));
    m_multiplyAdds += (m_log2Size + 1ull) * n;
    m_fill += m;
    if (m_fill == p) {
        // The block is whole: its spectrum joins the history.
        m_newest = slot;
        m_fill = 0;
        sumLaterPartitions();
        m_multiplyAdds += (m_partitions - 1ull) * n;
    }
}

void FastFirWFM::clear()
{
    const auto wipe = [](sigproc::Buffer<COMPLEX>& b) {
        if (b.size() > 0)
            sigproc::zero(b.data(), static_cast<int>(b.size()));
    };
    wipe(m_samples);
    wipe(m_history);
    wipe(m_laterSum);
    m_fill = 0;
}
