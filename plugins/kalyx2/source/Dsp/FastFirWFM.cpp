#include "FastFirWFM.h"

#include "MathConstants.h"
#include "Vector.h"
#include "VectorClones.h"

#include <algorithm>
#include <atomic>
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

// The spectra of the partitions are kept split in chunks of eight bins:
// eight real parts, then their eight imaginary parts, so that the bin
// products are plain vertical multiply-adds. The K partitions make one
// bank, chunk by chunk: chunk c of partition k lies at (c K + k) chunks from
// the start, so the products of one chunk read the partitions from one
// contiguous run of memory. The input spectra stay as the transform writes
// them, interleaved, each in a slot of whole chunks (the transform of a
// block writes straight into its slot of the history, and nothing copies or
// splits it): their pairs are split in registers as they are loaded, which
// costs two shuffles per chunk where a split copy cost a store and a load
// of every bin. A sum of products is one plain run of split chunks. The
// bins past N in the last chunk are zero throughout.
constexpr unsigned chunkBins = 8;
constexpr size_t chunkDoubles = 2 * chunkBins;
// The most terms one pass over the banks sums.
constexpr unsigned sumGroup = 32;

unsigned chunksOf(unsigned bins)
{
    return (bins + chunkBins - 1) / chunkBins;
}

// Eight doubles at any address of a double (loads and stores go through the
// type itself, never through a function taking or returning it); for the
// narrower processors the compiler splits each operation in two or four.
using Wide = double __attribute__((vector_size(64), aligned(8), may_alias));

SIGPROC_INLINE const Wide& at8(const double* p)
{
    return *reinterpret_cast<const Wide*>(p);
}

SIGPROC_INLINE Wide& at8(double* p)
{
    return *reinterpret_cast<Wide*>(p);
}

// The eight interleaved bins at p, split.
SIGPROC_INLINE void loadBins(const double* p, Wide& re, Wide& im)
{
    const Wide x0 = at8(p), x1 = at8(p + chunkBins);
    re = __builtin_shufflevector(x0, x1, 0, 2, 4, 6, 8, 10, 12, 14);
    im = __builtin_shufflevector(x0, x1, 1, 3, 5, 7, 9, 11, 13, 15);
}

// Eight split bins stored interleaved at p.
SIGPROC_INLINE void storeBins(double* p, const Wide& re, const Wide& im)
{
    at8(p) = __builtin_shufflevector(re, im, 0, 8, 1, 9, 2, 10, 3, 11);
    at8(p + chunkBins) = __builtin_shufflevector(re, im, 4, 12, 5, 13, 6, 14, 7, 15);
}

// GCC contracts a * b + c into one fused instruction only when told (the
// ISO mode leaves it off); clang does so within an expression by default.
// Fused, the products are only more exact.
#if defined(__GNUC__) && !defined(__clang__)
#define FASTFIR_FUSED __attribute__((optimize("fp-contract=fast")))
#else
#define FASTFIR_FUSED
#endif

// The n interleaved bins of `in` stored into the chunks of a partition's
// slot of the bank (`stride` doubles from one chunk to the next), the bins
// past n zero.
void storePartition(const COMPLEX* in, double* slot, size_t stride, unsigned n)
{
    for (unsigned c = 0; c < chunksOf(n); ++c) {
        double* z = slot + c * stride;
        for (unsigned i = 0; i < chunkBins; ++i) {
            const unsigned b = c * chunkBins + i;
            z[i] = b < n ? in[b].re : 0.0;
            z[chunkBins + i] = b < n ? in[b].im : 0.0;
        }
    }
}

// The bin products of a block as its transform comes out: out (interleaved)
// = sum + a * the block's spectrum x, and + c * d where c is not null (a
// term left over from the last block, see FastFirWFM::sumLaterPartitions);
// x and d input spectra, a and c slots of the partition bank (`stride`
// doubles from chunk to chunk), sum a run of split chunks. One pass, so the
// sum is not written and read again for the term.
template <bool Term>
SIGPROC_INLINE void blockProductsT(const double* x, size_t stride, const double* sum, const double* a,
                                   const double* c, const double* d, double* out, unsigned chunks)
{
    for (size_t k = 0; k < chunks; ++k) {
        const size_t at = k * stride;
        const size_t here = k * chunkDoubles;
        Wide br, bi;
        loadBins(x + here, br, bi);
        const Wide ar = at8(a + at), ai = at8(a + at + chunkBins);
        Wide r = at8(sum + here) + ar * br;
        Wide m = at8(sum + here + chunkBins) + ar * bi;
        Wide r2 = -(ai * bi);
        Wide m2 = ai * br;
        if (Term) {
            const Wide cr = at8(c + at), ci = at8(c + at + chunkBins);
            Wide dr, di;
            loadBins(d + here, dr, di);
            r = r + cr * dr;
            m = m + cr * di;
            r2 = r2 - ci * di;
            m2 = m2 + ci * dr;
        }
        storeBins(out + here, r + r2, m + m2);
    }
}

FASTFIR_FUSED SIGPROC_WIDE void blockProducts(const COMPLEX* x, size_t stride, const double* sum, const double* a,
                                              const double* c, const COMPLEX* d, COMPLEX* out, unsigned chunks)
{
    const double* in = reinterpret_cast<const double*>(x);
    double* z = reinterpret_cast<double*>(out);
    if (c != nullptr)
        blockProductsT<true>(in, stride, sum, a, c, reinterpret_cast<const double*>(d), z, chunks);
    else
        blockProductsT<false>(in, stride, sum, a, nullptr, nullptr, z, chunks);
}

// out (a run of split chunks) += the sum over k of parts[k] * spectra[k]:
// slots of the partition bank (`stride` doubles from chunk to chunk) and
// input spectra.
FASTFIR_FUSED SIGPROC_WIDE void addProducts(const double* const* parts, const double* const* spectra, unsigned terms,
                                            size_t stride, double* out, unsigned chunks)
{
    for (size_t c = 0; c < chunks; ++c) {
        const size_t at = c * stride;
        const size_t here = c * chunkDoubles;
        double* z = out + here;
        Wide r = at8(z), m = at8(z + chunkBins);
        for (unsigned k = 0; k < terms; ++k) {
            const Wide ar = at8(parts[k] + at), ai = at8(parts[k] + at + chunkBins);
            Wide br, bi;
            loadBins(spectra[k] + here, br, bi);
            r = r + ar * br;
            m = m + ar * bi;
            r = r - ai * bi;
            m = m + ai * br;
        }
        at8(z) = r;
        at8(z + chunkBins) = m;
    }
}

// The sums of two blocks in one pass over the spectra: out (a run of split
// chunks) = (or +=, when `add`) the sum over k of parts[k] * spectra[k], and
// after = (or +=) the sum over k of parts[k + 1] * spectra[k], with
// parts[terms] null where there is no such partition. Each spectrum and
// each partition is read once for both, which halves what the products
// fetch from the cache beyond the first level. With `Halves` the two halves
// of each complex product are summed apart, so that eight sums are in
// flight (for processors with registers for them).
template <bool Halves>
struct TwoSums
{
    Wide r = {}, m = {}, u = {}, v = {}, r2 = {}, m2 = {}, u2 = {}, v2 = {};

    // One term: (ar, ai) * (br, bi) into the first sum, then the next
    // partition (when there is one) into (ar, ai) and times (br, bi) into
    // the second.
    SIGPROC_INLINE void term(Wide& ar, Wide& ai, const Wide& br, const Wide& bi, const double* next)
    {
        r = r + ar * br;
        m = m + ar * bi;
        if (Halves) {
            r2 = r2 - ai * bi;
            m2 = m2 + ai * br;
        } else {
            r = r - ai * bi;
            m = m + ai * br;
        }
        if (next == nullptr)
            return;
        ar = at8(next);
        ai = at8(next + chunkBins);
        u = u + ar * br;
        v = v + ar * bi;
        if (Halves) {
            u2 = u2 - ai * bi;
            v2 = v2 + ai * br;
        } else {
            u = u - ai * bi;
            v = v + ai * br;
        }
    }

    SIGPROC_INLINE void store(double* out, double* after) const
    {
        at8(out) = r + r2;
        at8(out + chunkBins) = m + m2;
        at8(after) = u + u2;
        at8(after + chunkBins) = v + v2;
    }
};

SIGPROC_INLINE const double* offset(const double* p, size_t at)
{
    return p != nullptr ? p + at : nullptr;
}

template <bool Halves>
SIGPROC_INLINE void sumTwiceT(const double* const* parts, const double* const* spectra, unsigned terms, size_t stride,
                              double* out, double* after, unsigned chunks, bool add)
{
    for (size_t c = 0; c < chunks; ++c) {
        const size_t at = c * stride;
        const size_t here = c * chunkDoubles;
        TwoSums<Halves> sums;
        if (add) {
            sums.r = at8(out + here);
            sums.m = at8(out + here + chunkBins);
            sums.u = at8(after + here);
            sums.v = at8(after + here + chunkBins);
        }
        Wide ar = at8(parts[0] + at), ai = at8(parts[0] + at + chunkBins);
        for (unsigned k = 0; k < terms; ++k) {
            Wide br, bi;
            loadBins(spectra[k] + here, br, bi);
            sums.term(ar, ai, br, bi, offset(parts[k + 1], at));
        }
        sums.store(out + here, after + here);
    }
}

// A block that completes a pair, in one pass: its products as
// blockProductsT makes them with the term left over (out = sum + parts0 *
// its spectrum x + parts[0] * last, where last is the spectrum of the block
// before), and the sums of the next two blocks as sumTwiceT makes them,
// with x, still in registers, as spectra[0]: sum = the sum over k of
// parts[k] * spectra[k] (in place: each chunk of sum is read for out before
// it is written), after = that of parts[k + 1] * spectra[k]. A pass that
// made the sums apart would read every partition and spectrum again, and
// the sum once more.
template <bool Halves>
SIGPROC_INLINE void completeProductsT(const double* x, size_t stride, double* sum, double* after, const double* parts0,
                                      const double* last, const double* const* parts, const double* const* spectra,
                                      unsigned terms, double* out, unsigned chunks)
{
    for (size_t c = 0; c < chunks; ++c) {
        const size_t at = c * stride;
        const size_t here = c * chunkDoubles;
        Wide br, bi;
        loadBins(x + here, br, bi);
        Wide ar = at8(parts0 + at), ai = at8(parts0 + at + chunkBins);
        Wide r = at8(sum + here) + ar * br;
        Wide m = at8(sum + here + chunkBins) + ar * bi;
        Wide r2 = -(ai * bi);
        Wide m2 = ai * br;
        ar = at8(parts[0] + at);
        ai = at8(parts[0] + at + chunkBins);
        Wide dr, di;
        loadBins(last + here, dr, di);
        r = r + ar * dr;
        m = m + ar * di;
        r2 = r2 - ai * di;
        m2 = m2 + ai * dr;
        storeBins(out + here, r + r2, m + m2);
        TwoSums<Halves> sums;
        sums.term(ar, ai, br, bi, offset(parts[1], at));
        for (unsigned k = 1; k < terms; ++k) {
            Wide yr, yi;
            loadBins(spectra[k] + here, yr, yi);
            sums.term(ar, ai, yr, yi, offset(parts[k + 1], at));
        }
        sums.store(sum + here, after + here);
    }
}

FASTFIR_FUSED SIGPROC_WIDE void completeProductsAny(const double* x, size_t stride, double* sum, double* after,
                                                    const double* parts0, const double* last,
                                                    const double* const* parts, const double* const* spectra,
                                                    unsigned terms, double* out, unsigned chunks)
{
    completeProductsT<false>(x, stride, sum, after, parts0, last, parts, spectra, terms, out, chunks);
}

FASTFIR_FUSED SIGPROC_WIDE void sumOfProductsTwiceAny(const double* const* parts, const double* const* spectra,
                                                      unsigned terms, size_t stride, double* out, double* after,
                                                      unsigned chunks, bool add)
{
    sumTwiceT<false>(parts, spectra, terms, stride, out, after, chunks, add);
}

#ifdef SIGPROC_CLONES
// AVX-512: a chunk to a vector, and 32 registers for the eight sums.
__attribute__((target("arch=x86-64-v4"))) FASTFIR_FUSED void sumOfProductsTwice512(
    const double* const* parts, const double* const* spectra, unsigned terms, size_t stride, double* out,
    double* after, unsigned chunks, bool add)
{
    sumTwiceT<true>(parts, spectra, terms, stride, out, after, chunks, add);
}

__attribute__((target("arch=x86-64-v4"))) FASTFIR_FUSED void completeProducts512(
    const double* x, size_t stride, double* sum, double* after, const double* parts0, const double* last,
    const double* const* parts, const double* const* spectra, unsigned terms, double* out, unsigned chunks)
{
    completeProductsT<true>(x, stride, sum, after, parts0, last, parts, spectra, terms, out, chunks);
}
#endif

std::atomic<bool> wideAllowed{true};

bool hasAvx512()
{
#ifdef SIGPROC_CLONES
    static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")
                               && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
    return avx512 && wideAllowed.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

void completeProducts(const COMPLEX* x, size_t stride, double* sum, double* after, const double* parts0,
                      const COMPLEX* last, const double* const* parts, const double* const* spectra, unsigned terms,
                      COMPLEX* out, unsigned chunks)
{
    const double* in = reinterpret_cast<const double*>(x);
    const double* d = reinterpret_cast<const double*>(last);
    double* z = reinterpret_cast<double*>(out);
#ifdef SIGPROC_CLONES
    if (hasAvx512()) {
        completeProducts512(in, stride, sum, after, parts0, d, parts, spectra, terms, z, chunks);
        return;
    }
#endif
    completeProductsAny(in, stride, sum, after, parts0, d, parts, spectra, terms, z, chunks);
}

void sumOfProductsTwice(const double* const* parts, const double* const* spectra, unsigned terms, size_t stride,
                        double* out, double* after, unsigned chunks, bool add)
{
#ifdef SIGPROC_CLONES
    if (hasAvx512()) {
        sumOfProductsTwice512(parts, spectra, terms, stride, out, after, chunks, add);
        return;
    }
#endif
    sumOfProductsTwiceAny(parts, spectra, terms, stride, out, after, chunks, add);
}

} // namespace

FastFirWFM::FastFirWFM() = default;

void FastFirWFM::allowWideProducts(bool allow)
{
    wideAllowed.store(allow, std::memory_order_relaxed);
}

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
        // Whole chunks; the bins past n stay zero in the sums and the
        // history slots, which the transforms write only up to n.
        const size_t bins = size_t(chunksOf(n)) * chunkBins;
        m_laterSum.reset(2 * bins);
        m_nextSum.reset(2 * bins);
        m_frame.reset(n);
        m_work.reset(bins);
        m_out.reset(bins);
    }
    m_parts.reset(2 * size_t(k) * chunksOf(n) * chunkBins);
    m_history.reset(size_t(k) * chunksOf(n) * chunkBins);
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
        m_fft.forwardUnscaled(m_frame.data(), historySlot(slot));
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
        storePartition(m_out.data(), m_parts.data() + k * chunkDoubles, bankStride(), n);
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
    constexpr unsigned group = sumGroup;
    const double* parts[group + 1];
    const double* spectra[group];
    bool first = true;
    for (unsigned k = 1; k < m_partitions;) {
        unsigned terms = 0;
        for (; k < m_partitions && terms < group; ++k, ++terms) {
            const unsigned slot = (m_newest + m_partitions - (k - 1)) % m_partitions;
            parts[terms] = m_parts.data() + k * chunkDoubles;
            spectra[terms] = reinterpret_cast<const double*>(historySlot(slot));
        }
        parts[terms] = k < m_partitions ? m_parts.data() + k * chunkDoubles : nullptr;
        sumOfProductsTwice(parts, spectra, terms, bankStride(), m_laterSum.data(), m_nextSum.data(), chunksOf(n),
                           !first);
        first = false;
    }
    if (first) {
        std::fill_n(m_laterSum.data(), m_laterSum.size(), 0.0);
        std::fill_n(m_nextSum.data(), m_nextSum.size(), 0.0);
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
    const size_t stride = bankStride();
    const unsigned chunks = chunksOf(n);
    COMPLEX* spectrum = historySlot(slot);
    const double* termPart = nullptr;
    const COMPLEX* termSpectrum = nullptr;
    // A block that comes whole while the term is pending completes a pair:
    // its products make the sums of the next two blocks in the same pass.
    const bool completes = m_termPending && m_fill + m == p && m_partitions - 1 <= sumGroup;
    if (m_termPending) {
        termPart = m_parts.data() + chunkDoubles;
        termSpectrum = historySlot(m_newest);
        if (m_fill + m < p) {
            // The block comes in pieces: the term joins the sum once.
            const double* spectra[1] = {reinterpret_cast<const double*>(termSpectrum)};
            addProducts(&termPart, spectra, 1, stride, m_laterSum.data(), chunks);
            termPart = nullptr;
            termSpectrum = nullptr;
        }
        m_termPending = false;
    }
    m_fft.forwardUnscaled(frame, spectrum);
    if (completes) {
        // Partition k + 1 meets the spectrum k blocks back from this one
        // (for the block after it), k + 2 the same (for the one after
        // that, less the term of the block between).
        const double* parts[sumGroup + 1];
        const double* spectra[sumGroup];
        const unsigned terms = m_partitions - 1;
        for (unsigned k = 0; k < terms; ++k) {
            parts[k] = m_parts.data() + (k + 1) * chunkDoubles;
            spectra[k] = k == 0 ? nullptr
                                : reinterpret_cast<const double*>(
                                      historySlot((slot + m_partitions - k) % m_partitions));
        }
        parts[terms] = nullptr;
        completeProducts(spectrum, stride, m_laterSum.data(), m_nextSum.data(), m_parts.data(), termSpectrum, parts,
                         spectra, terms, m_out.data(), chunks);
    } else {
        blockProducts(spectrum, stride, m_laterSum.data(), m_parts.data(), termPart, termSpectrum, m_out.data(),
                      chunks);
    }
    m_fft.inverse(m_out.data(), m_work.data());
    sigproc::copy(m_work.data() + (n - p + m_fill), samples, static_cast<int>(m));
    m_multiplyAdds += (m_log2Size + 1ull) * n;
    m_fill += m;
    if (m_fill == p) {
        // The block is whole: its spectrum joins the history.
        m_newest = slot;
        m_fill = 0;
        if (completes)
            m_nextSumReady = true;
        else
            sumLaterPartitions();
        m_multiplyAdds += (m_partitions - 1ull) * n;
    }
}

void FastFirWFM::clear()
{
    if (m_samples.size() > 0)
        sigproc::zero(m_samples.data(), static_cast<int>(m_samples.size()));
    std::fill_n(m_history.data(), m_history.size(), COMPLEX{0.0, 0.0});
    std::fill_n(m_laterSum.data(), m_laterSum.size(), 0.0);
    std::fill_n(m_nextSum.data(), m_nextSum.size(), 0.0);
    m_termPending = false;
    m_fill = 0;
}
