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

// The block transform's length: the smallest from n on (at least 2) whose
// only prime factors are 2, 3 and 5. A block of P samples and a partition
// of P taps need 2P - 1 points; a power of two would waste up to half of
// them (512 for 200), and the products of every partition run over all of
// them.
unsigned blockTransformLength(unsigned n)
{
    n = std::max(n, 2u);
    while (!sigproc::Fft<double>::isSmooth(static_cast<int>(n)))
        ++n;
    return n;
}

// A transform pair of length n, in butterflies: n log2 n, and a little more
// for the radix-3 and radix-5 passes, which cost more per point than the
// radix-2 ones (measured with FFTW: 400 points take about 1.2 times the
// time per n log2 n of 512, 1600 about 1.3 times that of 2048).
double transformPairCost(unsigned n)
{
    double log2n = 0.0;
    for (unsigned v = n; v > 1; v >>= 1)
        log2n += 1.0;
    double factor = 1.0;
    for (unsigned v = n; v % 3 == 0; v /= 3)
        factor += 0.1;
    for (unsigned v = n; v % 5 == 0; v /= 5)
        factor += 0.15;
    return double(n) * log2n * factor;
}

// The block length for calls of `length` samples and a filter of `taps`:
// of the divisors of the length from 32 (or the length, if shorter) to
// 1024, so that calls of the usual length fill whole blocks, the one of
// least work per sample, reckoned as a transform pair and K spectrum
// products of N bins each, a product about twice a butterfly; 256 where
// there is no such divisor.
unsigned blockLengthFor(unsigned length, unsigned taps)
{
    const unsigned shortest = std::min(length, 32u);
    const unsigned longest = std::min(length, 1024u);
    unsigned best = 0;
    double bestCost = 0.0;
    for (unsigned p = shortest; p <= longest; ++p) {
        if (length % p != 0)
            continue;
        const unsigned n = blockTransformLength(p + std::min(p, taps) - 1);
        const unsigned k = (taps + p - 1) / p;
        const double cost = (transformPairCost(n) + 2.0 * double(k) * double(n)) / double(p);
        if (best == 0 || cost < bestCost) {
            best = p;
            bestCost = cost;
        }
    }
    return best != 0 ? best : 256u;
}

// The spectra of the partitions and of the input blocks are kept split,
// each slot as N real parts followed by N imaginary parts, so that the bin
// products are plain vertical multiply-adds over four bins at a time, with
// no shuffling of interleaved pairs.
// Four doubles at any address of a double (loads and stores go through
// the type itself, never through a function taking or returning it).
using Lanes = double __attribute__((vector_size(32), aligned(8), may_alias));
constexpr unsigned lanes = 4;

SIGPROC_INLINE const Lanes& at4(const double* p)
{
    return *reinterpret_cast<const Lanes*>(p);
}

SIGPROC_INLINE Lanes& at4(double* p)
{
    return *reinterpret_cast<Lanes*>(p);
}

// GCC contracts a * b + c into one fused instruction only when told (the
// ISO mode leaves it off); clang does so within an expression by default.
// Fused, the products are only more exact.
#if defined(__GNUC__) && !defined(__clang__)
#define FASTFIR_FUSED __attribute__((optimize("fp-contract=fast")))
#else
#define FASTFIR_FUSED
#endif

// re and im = the n interleaved bins of `in`, split.
SIGPROC_WIDE void splitBins(const COMPLEX* in, double* __restrict re, double* __restrict im, unsigned n)
{
    const double* __restrict x = reinterpret_cast<const double*>(in);
    for (size_t i = 0; i < size_t(n); ++i) {
        re[i] = x[2 * i];
        im[i] = x[2 * i + 1];
    }
}

// The bin products of a block as its transform comes out: the n
// interleaved bins of `in` stored split into re and im (the block's
// spectrum for the history), and out (interleaved) = sum + a * that
// spectrum, and + c * d where c is not null (a term left over from the
// last block, see FastFirWFM::sumLaterPartitions); sum, a, c and d split
// slots of n bins. One pass, so the spectrum is not read back, nor the sum
// written and read again for the term.
template <bool Term>
SIGPROC_INLINE void blockProductsT(const COMPLEX* in, double* __restrict re, double* __restrict im,
                                   const double* sum, const double* a, const double* c, const double* d,
                                   COMPLEX* out, unsigned n)
{
    const double* __restrict x = reinterpret_cast<const double*>(in);
    const double* __restrict sr = sum;
    const double* __restrict si = sum + n;
    const double* __restrict ar = a;
    const double* __restrict ai = a + n;
    const double* __restrict cr = c;
    const double* __restrict ci = Term ? c + n : c;
    const double* __restrict dr = d;
    const double* __restrict di = Term ? d + n : d;
    double* __restrict z = reinterpret_cast<double*>(out);
    for (size_t i = 0; i < size_t(n); ++i) {
        const double br = x[2 * i], bi = x[2 * i + 1];
        re[i] = br;
        im[i] = bi;
        double r = sr[i] + ar[i] * br - ai[i] * bi;
        double m = si[i] + ar[i] * bi + ai[i] * br;
        if (Term) {
            r = r + cr[i] * dr[i] - ci[i] * di[i];
            m = m + cr[i] * di[i] + ci[i] * dr[i];
        }
        z[2 * i] = r;
        z[2 * i + 1] = m;
    }
}

FASTFIR_FUSED SIGPROC_WIDE void blockProducts(const COMPLEX* in, double* re, double* im, const double* sum,
                                              const double* a, const double* c, const double* d, COMPLEX* out,
                                              unsigned n)
{
    if (c != nullptr)
        blockProductsT<true>(in, re, im, sum, a, c, d, out, n);
    else
        blockProductsT<false>(in, re, im, sum, a, nullptr, nullptr, out, n);
}

// out (a split slot of n bins) = (or +=, when `add`) the sum over k of
// parts[k] * spectra[k], split slots of n bins each: sixteen bins at a time,
// whose sums stay in registers across all the terms.
FASTFIR_FUSED SIGPROC_WIDE void sumOfProducts(const double* const* parts, const double* const* spectra,
                                              unsigned terms, double* out, unsigned n, bool add)
{
    constexpr size_t chunk = 4 * lanes;
    double* __restrict zr = out;
    double* __restrict zi = out + n;
    size_t at = 0;
    for (; at + chunk <= n; at += chunk) {
        Lanes r[4] = {}, m[4] = {};
        if (add)
            for (unsigned j = 0; j < 4; ++j) {
                r[j] = at4(zr + at + lanes * j);
                m[j] = at4(zi + at + lanes * j);
            }
        for (unsigned k = 0; k < terms; ++k) {
            const double* xr = parts[k] + at;
            const double* xi = parts[k] + n + at;
            const double* yr = spectra[k] + at;
            const double* yi = spectra[k] + n + at;
            for (unsigned j = 0; j < 4; ++j) {
                const Lanes ar = at4(xr + lanes * j), ai = at4(xi + lanes * j);
                const Lanes br = at4(yr + lanes * j), bi = at4(yi + lanes * j);
                r[j] = r[j] + ar * br;
                m[j] = m[j] + ar * bi;
                r[j] = r[j] - ai * bi;
                m[j] = m[j] + ai * br;
            }
        }
        for (unsigned j = 0; j < 4; ++j) {
            at4(zr + at + lanes * j) = r[j];
            at4(zi + at + lanes * j) = m[j];
        }
    }
    // Transforms shorter than a chunk.
    for (; at < n; ++at) {
        double r = add ? zr[at] : 0.0, m = add ? zi[at] : 0.0;
        for (unsigned k = 0; k < terms; ++k) {
            const double ar = parts[k][at], ai = parts[k][n + at];
            const double br = spectra[k][at], bi = spectra[k][n + at];
            r += ar * br - ai * bi;
            m += ar * bi + ai * br;
        }
        zr[at] = r;
        zi[at] = m;
    }
}

// The sums of two blocks in one pass over the spectra: out (a split slot
// of n bins) = (or +=, when `add`) the sum over k of parts[k] * spectra[k],
// and after = (or +=) the sum over k of parts[k + 1] * spectra[k], with
// parts[terms] null where there is no such partition. Each spectrum and
// each partition is read once for both, which halves what the products
// fetch from the cache beyond the first level; eight bins at a time.
FASTFIR_FUSED SIGPROC_WIDE void sumOfProductsTwiceAny(const double* const* parts, const double* const* spectra,
                                                      unsigned terms, double* out, double* after, unsigned n,
                                                      bool add)
{
    constexpr size_t chunk = 2 * lanes;
    double* __restrict zr = out;
    double* __restrict zi = out + n;
    double* __restrict wr = after;
    double* __restrict wi = after + n;
    const double* last = parts[terms];
    size_t at = 0;
    for (; at + chunk <= n; at += chunk) {
        Lanes r[2] = {}, m[2] = {}, u[2] = {}, v[2] = {};
        if (add)
            for (unsigned j = 0; j < 2; ++j) {
                r[j] = at4(zr + at + lanes * j);
                m[j] = at4(zi + at + lanes * j);
                u[j] = at4(wr + at + lanes * j);
                v[j] = at4(wi + at + lanes * j);
            }
        Lanes ar[2], ai[2];
        for (unsigned j = 0; j < 2; ++j) {
            ar[j] = at4(parts[0] + at + lanes * j);
            ai[j] = at4(parts[0] + n + at + lanes * j);
        }
        for (unsigned k = 0; k < terms; ++k) {
            const double* yr = spectra[k] + at;
            const double* yi = spectra[k] + n + at;
            const double* next = k + 1 < terms ? parts[k + 1] : last;
            for (unsigned j = 0; j < 2; ++j) {
                const Lanes br = at4(yr + lanes * j), bi = at4(yi + lanes * j);
                r[j] = r[j] + ar[j] * br;
                m[j] = m[j] + ar[j] * bi;
                r[j] = r[j] - ai[j] * bi;
                m[j] = m[j] + ai[j] * br;
                if (next != nullptr) {
                    ar[j] = at4(next + at + lanes * j);
                    ai[j] = at4(next + n + at + lanes * j);
                    u[j] = u[j] + ar[j] * br;
                    v[j] = v[j] + ar[j] * bi;
                    u[j] = u[j] - ai[j] * bi;
                    v[j] = v[j] + ai[j] * br;
                }
            }
        }
        for (unsigned j = 0; j < 2; ++j) {
            at4(zr + at + lanes * j) = r[j];
            at4(zi + at + lanes * j) = m[j];
            at4(wr + at + lanes * j) = u[j];
            at4(wi + at + lanes * j) = v[j];
        }
    }
    // Transforms shorter than a chunk, and the bins past the last chunk.
    for (; at < n; ++at) {
        double r = add ? zr[at] : 0.0, m = add ? zi[at] : 0.0;
        double u = add ? wr[at] : 0.0, v = add ? wi[at] : 0.0;
        for (unsigned k = 0; k < terms; ++k) {
            const double br = spectra[k][at], bi = spectra[k][n + at];
            const double ar = parts[k][at], ai = parts[k][n + at];
            r += ar * br - ai * bi;
            m += ar * bi + ai * br;
            const double* next = k + 1 < terms ? parts[k + 1] : last;
            if (next != nullptr) {
                const double cr = next[at], ci = next[n + at];
                u += cr * br - ci * bi;
                v += cr * bi + ci * br;
            }
        }
        zr[at] = r;
        zi[at] = m;
        wr[at] = u;
        wi[at] = v;
    }
}

#ifdef SIGPROC_CLONES
// The same with AVX-512, eight bins to a vector: twice the width of the
// multiply-adds, to which the products are bound once each spectrum is
// fetched for two blocks. The two halves of each complex product are summed
// apart, so that eight sums are in flight.
using Wide = double __attribute__((vector_size(64), aligned(8), may_alias));
constexpr unsigned wide = 8;

SIGPROC_INLINE const Wide& at8(const double* p)
{
    return *reinterpret_cast<const Wide*>(p);
}

SIGPROC_INLINE Wide& at8(double* p)
{
    return *reinterpret_cast<Wide*>(p);
}

__attribute__((target("arch=x86-64-v4"))) FASTFIR_FUSED void sumOfProductsTwice512(
    const double* const* parts, const double* const* spectra, unsigned terms, double* out, double* after, unsigned n,
    bool add)
{
    double* __restrict zr = out;
    double* __restrict zi = out + n;
    double* __restrict wr = after;
    double* __restrict wi = after + n;
    const double* last = parts[terms];
    // n is a multiple of the vector.
    for (size_t at = 0; at < n; at += wide) {
        Wide r = {}, m = {}, u = {}, v = {}, r2 = {}, m2 = {}, u2 = {}, v2 = {};
        if (add) {
            r = at8(zr + at);
            m = at8(zi + at);
            u = at8(wr + at);
            v = at8(wi + at);
        }
        Wide ar = at8(parts[0] + at), ai = at8(parts[0] + n + at);
        for (unsigned k = 0; k < terms; ++k) {
            const Wide br = at8(spectra[k] + at), bi = at8(spectra[k] + n + at);
            r = r + ar * br;
            m = m + ar * bi;
            r2 = r2 - ai * bi;
            m2 = m2 + ai * br;
            const double* next = k + 1 < terms ? parts[k + 1] : last;
            if (next != nullptr) {
                ar = at8(next + at);
                ai = at8(next + n + at);
                u = u + ar * br;
                v = v + ar * bi;
                u2 = u2 - ai * bi;
                v2 = v2 + ai * br;
            }
        }
        at8(zr + at) = r + r2;
        at8(zi + at) = m + m2;
        at8(wr + at) = u + u2;
        at8(wi + at) = v + v2;
    }
}
#endif

void sumOfProductsTwice(const double* const* parts, const double* const* spectra, unsigned terms, double* out,
                        double* after, unsigned n, bool add)
{
#ifdef SIGPROC_CLONES
    static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")
                               && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
    if (avx512 && n % wide == 0) {
        sumOfProductsTwice512(parts, spectra, terms, out, after, n, add);
        return;
    }
#endif
    sumOfProductsTwiceAny(parts, spectra, terms, out, after, n, add);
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
    const unsigned n = blockTransformLength(p + std::min(p, m_taps) - 1);
    if (p == m_block && k == m_partitions && n == m_blockSize)
        return;
    // The newest samples move over into the new store (the store starts
    // with silence, so a store that had less passes silence on).
    // Room for at least 32 blocks beyond what is kept, so that the kept
    // samples move back to the start seldom.
    const size_t keep = size_t(k - 1) * p + n;
    sigproc::Buffer<COMPLEX> samples(keep + std::max(keep + p, 32 * size_t(p)));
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
        m_fft.initSmooth(static_cast<int>(n));
        m_laterSum.reset(2 * size_t(n));
        m_nextSum.reset(2 * size_t(n));
        m_frame.reset(n);
        m_work.reset(n);
        m_out.reset(n);
    }
    m_parts.reset(2 * size_t(k) * n);
    m_history.reset(2 * size_t(k) * n);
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
        m_fft.forwardUnscaled(m_frame.data(), m_work.data());
        double* spectrum = m_history.data() + 2 * size_t(slot) * n;
        splitBins(m_work.data(), spectrum, spectrum + n, n);
    }
    m_newest = m_partitions - 1;
    m_fill = 0;
    m_nextSumReady = false;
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
        m_fft.forward(m_work.data(), m_out.data());
        double* part = m_parts.data() + 2 * size_t(k) * n;
        splitBins(m_out.data(), part, part + n, n);
    }
    m_nextSumReady = false;
    sumLaterPartitions();
}

void FastFirWFM::sumLaterPartitions()
{
    const unsigned n = m_blockSize;
    // Partition k of the block being filled meets the input spectrum k - 1
    // blocks before the newest whole one. Every other block the sum of the
    // block after it is made in the same pass, less the one term whose
    // input is still to come (partition 1 with the present block). The
    // block between adds that term (m_termPending): its products take it on
    // their pass when the block comes in one piece, its first piece adds it
    // to the sum otherwise.
    if (m_nextSumReady) {
        std::swap(m_laterSum, m_nextSum);
        m_nextSumReady = false;
        m_termPending = m_partitions > 1;
        return;
    }
    m_termPending = false;
    constexpr unsigned group = 32;
    const double* parts[group + 1];
    const double* spectra[group];
    bool first = true;
    for (unsigned k = 1; k < m_partitions;) {
        unsigned terms = 0;
        for (; k < m_partitions && terms < group; ++k, ++terms) {
            const unsigned slot = (m_newest + m_partitions - (k - 1)) % m_partitions;
            parts[terms] = m_parts.data() + 2 * size_t(k) * n;
            spectra[terms] = m_history.data() + 2 * size_t(slot) * n;
        }
        parts[terms] = k < m_partitions ? m_parts.data() + 2 * size_t(k) * n : nullptr;
        sumOfProductsTwice(parts, spectra, terms, m_laterSum.data(), m_nextSum.data(), n, !first);
        first = false;
    }
    if (first) {
        std::fill_n(m_laterSum.data(), 2 * size_t(n), 0.0);
        std::fill_n(m_nextSum.data(), 2 * size_t(n), 0.0);
    }
    m_nextSumReady = true;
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
    // silence where the rest of the block is still to come. A whole block
    // is transformed where it lies in the store (every element of an
    // aligned array of complex doubles has the alignment of the vector
    // plans).
    const unsigned known = n - p + m_fill + m;
    const COMPLEX* frame = m_samples.data() + m_write - known;
    if (known < n) {
        sigproc::copy(frame, m_frame.data(), static_cast<int>(known));
        sigproc::zero(m_frame.data() + known, static_cast<int>(n - known));
        frame = m_frame.data();
    }
    const unsigned slot = (m_newest + 1) % m_partitions;
    double* spectrum = m_history.data() + 2 * size_t(slot) * n;
    const double* termPart = nullptr;
    const double* termSpectrum = nullptr;
    if (m_termPending) {
        termPart = m_parts.data() + 2 * size_t(n);
        termSpectrum = m_history.data() + 2 * size_t(m_newest) * n;
        if (m_fill + m < p) {
            // The block comes in pieces: the term joins the sum once.
            sumOfProducts(&termPart, &termSpectrum, 1, m_laterSum.data(), n, true);
            termPart = termSpectrum = nullptr;
        }
        m_termPending = false;
    }
    m_fft.forwardUnscaled(frame, m_work.data());
    blockProducts(m_work.data(), spectrum, spectrum + n, m_laterSum.data(), m_parts.data(), termPart, termSpectrum,
                  m_out.data(), n);
    m_fft.inverse(m_out.data(), m_work.data());
    sigproc::copy(m_work.data() + (n - p + m_fill), samples, static_cast<int>(m));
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
    if (m_samples.size() > 0)
        sigproc::zero(m_samples.data(), static_cast<int>(m_samples.size()));
    std::fill_n(m_history.data(), m_history.size(), 0.0);
    std::fill_n(m_laterSum.data(), m_laterSum.size(), 0.0);
    std::fill_n(m_nextSum.data(), m_nextSum.size(), 0.0);
    m_termPending = false;
    m_fill = 0;
}
