#include "FastFirWFM.h"

#include "MathConstants.h"
#include "Vector.h"
#include "VectorLanes.h"

#include <algorithm>
#include <type_traits>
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
// The steps of a pass, a lambda, inline in it like the helpers above.
#define FASTFIR_INLINE_LAMBDA __attribute__((always_inline))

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

// How many blocks ahead one pass over the history and the bank makes the
// sums of partitions 1.. for (a group of blocks). Each spectrum and each
// partition is fetched once for all of them: for 1500 taps in blocks of 200
// the bank and the history are about 100 KB, more than the first-level
// cache holds, and a pass of sums for every block or every other block
// fetched all of it that often. The terms of a block whose inputs came
// after the pass (partition k with the k-th whole block before it, k less
// than the block's place in its group) the block's own pass adds, from the
// newest spectra and the first partitions. Four measured best for 1500 taps
// (three and five were no faster, two slower).
constexpr unsigned sumsAhead = 4;

// One pass of the products, chunk by chunk: with Out, a block's output
// out = sum + the sum over k <= pend of part(k) * spectra[k], part(k) being
// partition k of the bank (`stride` doubles from chunk to chunk) and
// spectra[0] the block's own spectrum; with S non-zero, for j < S, sums[j] =
// the sum over m of part(m + j + 1) * spectra[m], m + j + 1 < partitions:
// the sum of the block j + 1 after spectra[0] less the terms whose inputs
// are still to come (stored only for j < partitions - 1: the others have no
// terms, and a group holds no more blocks than that, see groupLength). sum may be one of sums (each chunk of it is read for
// out before sums are written). spectra[m] are input spectra
// (interleaved), given for m up to the larger of pend and partitions - 2;
// sums and sum runs of split chunks. With Halves the two halves of each
// complex product are summed apart, so that twice the sums are in flight
// (for processors with the registers for them).
template <unsigned S, bool Out, bool Halves>
SIGPROC_INLINE void groupPassT(const double* const* spectra, const double* bank, size_t stride, unsigned partitions,
                               double* const* sums, const double* sum, unsigned pend, double* out, unsigned chunks)
{
    // Partition q meets spectra[q] for the output and spectra[q - j - 1]
    // for sums[j]: the newest S + 1 spectra stay in registers (w[0] the
    // newest), so that each spectrum and each partition is loaded once.
    const unsigned steps = std::max(Out ? pend + 1 : 0u, S > 0 ? partitions : 0u);
    const unsigned known = std::max(Out ? pend + 1 : 0u, S > 0 ? partitions - 1 : 0u);
    // Every step is an edge without sums (the output's terms); with them,
    // the first S (the output's terms, and sums that do not start yet) and
    // the last (which loads no spectrum).
    const unsigned lead = S > 0 ? std::min(S, steps) : steps;
    const unsigned inner = S > 0 ? std::max(lead, steps - 1) : steps;
    for (size_t c = 0; c < chunks; ++c) {
        const size_t here = c * chunkDoubles;
        const double* chunk = bank + c * stride;
        Wide wr[S + 1] = {}, wi[S + 1] = {};
        Wide o = {}, p = {}, o2 = {}, p2 = {};
        if (Out) {
            o = at8(sum + here);
            p = at8(sum + here + chunkBins);
        }
        [[maybe_unused]] Wide r[S > 0 ? S : 1] = {}, m[S > 0 ? S : 1] = {}, r2[S > 0 ? S : 1] = {},
                              m2[S > 0 ? S : 1] = {};
        auto step = [&](unsigned q, auto atEdge) FASTFIR_INLINE_LAMBDA {
            constexpr bool edge = decltype(atEdge)::value;
#pragma GCC unroll 8
            for (unsigned j = S; j > 0; --j) {
                wr[j] = wr[j - 1];
                wi[j] = wi[j - 1];
            }
            if (!edge || q < known)
                loadBins(spectra[q] + here, wr[0], wi[0]);
            const double* h = chunk + q * chunkDoubles;
            const Wide ar = at8(h), ai = at8(h + chunkBins);
            if (Out && edge && q <= pend) {
                o = o + ar * wr[0];
                p = p + ar * wi[0];
                o2 = o2 - ai * wi[0];
                p2 = p2 + ai * wr[0];
            }
            if constexpr (S > 0) {
                if (edge && q >= partitions)
                    return;
#pragma GCC unroll 8
                for (unsigned j = 0; j < S; ++j) {
                    if (edge && q < j + 1)
                        continue;
                    r[j] = r[j] + ar * wr[j + 1];
                    m[j] = m[j] + ar * wi[j + 1];
                    if (Halves) {
                        r2[j] = r2[j] - ai * wi[j + 1];
                        m2[j] = m2[j] + ai * wr[j + 1];
                    } else {
                        r[j] = r[j] - ai * wi[j + 1];
                        m[j] = m[j] + ai * wr[j + 1];
                    }
                }
            }
        };
        unsigned q = 0;
        for (; q < lead; ++q)
            step(q, std::true_type{});
        for (; q < inner; ++q)
            step(q, std::false_type{});
        for (; q < steps; ++q)
            step(q, std::true_type{});
        if (Out)
            storeBins(out + here, o + o2, p + p2);
        if constexpr (S > 0) {
#pragma GCC unroll 8
            for (unsigned j = 0; j < S; ++j) {
                if (j + 1 >= partitions)
                    break;
                at8(sums[j] + here) = r[j] + r2[j];
                at8(sums[j] + here + chunkBins) = m[j] + m2[j];
            }
        }
    }
}

// The same passes for processors with vectors of four doubles and sixteen
// registers (AVX2), where the wide pass's window of spectra, its sums and
// its partition take more vectors than there are registers and live on the
// stack. A chunk is taken as two halves of four bins. Each sum and the
// output take the same terms in the same order as in the wide pass (and so
// the same roundings): the two give the same results.
// The vector type's helpers are always inlined into the wide copies, so
// the ABI note for the baseline one does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
using sigproc::lanes::Quad;
using Duo = double __attribute__((vector_size(16), aligned(8), may_alias));
constexpr unsigned quadBins = sigproc::lanes::widthOf<Quad>;

SIGPROC_INLINE Quad at4(const double* p) { return sigproc::lanes::load<Quad>(p); }

SIGPROC_INLINE const Duo& at2(const double* p)
{
    return *reinterpret_cast<const Duo*>(p);
}

// The four interleaved bins at p, split: bins 0 and 2, then 1 and 3, are
// each loaded as one vector, so that one in-lane shuffle splits the pairs.
SIGPROC_INLINE void loadBins(const double* p, Quad& re, Quad& im)
{
    const Quad even = __builtin_shufflevector(at2(p), at2(p + 4), 0, 1, 2, 3);
    const Quad odd = __builtin_shufflevector(at2(p + 2), at2(p + 6), 0, 1, 2, 3);
    re = __builtin_shufflevector(even, odd, 0, 4, 2, 6);
    im = __builtin_shufflevector(even, odd, 1, 5, 3, 7);
}

// Four split bins stored interleaved at p.
SIGPROC_INLINE void storeBins(double* p, Quad re, Quad im)
{
    const Quad even = __builtin_shufflevector(re, im, 0, 4, 2, 6);
    const Quad odd = __builtin_shufflevector(re, im, 1, 5, 3, 7);
    sigproc::lanes::store(p, __builtin_shufflevector(even, odd, 0, 1, 4, 5));
    sigproc::lanes::store(p + 4, __builtin_shufflevector(even, odd, 2, 3, 6, 7));
}

// A block's output alone (the wide pass with S = 0): out = sum + the sum
// over k <= pend of part(k) * spectra[k], both halves of a chunk in each
// step.
SIGPROC_INLINE void blockPassQ(const double* const* spectra, const double* bank, size_t stride, const double* sum,
                               unsigned pend, double* out, unsigned chunks)
{
    constexpr unsigned h = quadBins, hh = 2 * quadBins; // the second half: split, interleaved
    for (size_t c = 0; c < chunks; ++c) {
        const size_t at = c * chunkDoubles;
        const double* chunk = bank + c * stride;
        Quad o0 = at4(sum + at), p0 = at4(sum + at + chunkBins);
        Quad o1 = at4(sum + at + h), p1 = at4(sum + at + chunkBins + h);
        Quad o20 = {}, p20 = {}, o21 = {}, p21 = {};
        for (unsigned s = 0; s <= pend; ++s) {
            const double* w = spectra[s] + at;
            const double* z = chunk + s * chunkDoubles;
            Quad br, bi;
            loadBins(w, br, bi);
            Quad ar = at4(z), ai = at4(z + chunkBins);
            o0 = o0 + ar * br;
            p0 = p0 + ar * bi;
            o20 = o20 - ai * bi;
            p20 = p20 + ai * br;
            loadBins(w + hh, br, bi);
            ar = at4(z + h);
            ai = at4(z + chunkBins + h);
            o1 = o1 + ar * br;
            p1 = p1 + ar * bi;
            o21 = o21 - ai * bi;
            p21 = p21 + ai * br;
        }
        storeBins(out + at, o0 + o20, p0 + p20);
        storeBins(out + at + hh, o1 + o21, p1 + p21);
    }
}

// The passes with sums (S > 0), half a chunk at a time: the loop runs over
// the spectra instead of the partitions, so that each spectrum is split once
// and held while the partitions it meets, one for each sum and the
// output's, are read from memory. The sums of a half (eight vectors), its
// output (four, only until its terms are in: they come first) and the
// spectrum fit in the registers.
template <unsigned S, bool Out>
SIGPROC_INLINE void groupPassQ(const double* const* spectra, const double* bank, size_t stride, unsigned partitions,
                               double* const* sums, const double* sum, unsigned pend, double* out, unsigned chunks)
{
    static_assert(S > 0, "a block's output alone is blockPassQ");
    // Spectrum s meets partition s for the output (s <= pend) and partition
    // s + j + 1 for sums[j]; the output's terms are the first steps, and
    // from step `full` on some sums have no partition left.
    const unsigned known = std::max(Out ? pend + 1 : 0u, partitions - 1);
    const unsigned lead = Out ? pend + 1 : 0u;
    const unsigned full = std::max(lead, partitions > S ? partitions - S : 0u);
    for (size_t c = 0; c < chunks; ++c) {
        for (unsigned half = 0; half < chunkBins / quadBins; ++half) {
            const size_t here = c * chunkDoubles + half * quadBins;     // split runs
            const size_t bins = c * chunkDoubles + half * 2 * quadBins; // interleaved spectra
            const double* chunk = bank + c * stride + half * quadBins;
            Quad o = {}, p = {}, o2 = {}, p2 = {};
            if (Out) {
                o = at4(sum + here);
                p = at4(sum + here + chunkBins);
            }
            Quad r[S] = {}, m[S] = {};
            auto step = [&](unsigned s, auto atEdge) FASTFIR_INLINE_LAMBDA {
                constexpr bool edge = decltype(atEdge)::value;
                Quad br, bi;
                loadBins(spectra[s] + bins, br, bi);
                if (Out && edge && s <= pend) {
                    const double* z = chunk + s * chunkDoubles;
                    const Quad ar = at4(z), ai = at4(z + chunkBins);
                    o = o + ar * br;
                    p = p + ar * bi;
                    o2 = o2 - ai * bi;
                    p2 = p2 + ai * br;
                }
#pragma GCC unroll 8
                for (unsigned j = 0; j < S; ++j) {
                    if (edge && s + j + 1 >= partitions)
                        break;
                    const double* z = chunk + (s + j + 1) * chunkDoubles;
                    const Quad ar = at4(z), ai = at4(z + chunkBins);
                    r[j] = r[j] + ar * br;
                    m[j] = m[j] + ar * bi;
                    r[j] = r[j] - ai * bi;
                    m[j] = m[j] + ai * br;
                }
            };
            unsigned s = 0;
            for (; s < lead; ++s)
                step(s, std::true_type{});
            if (Out)
                storeBins(out + bins, o + o2, p + p2);
            for (; s < full; ++s)
                step(s, std::false_type{});
            for (; s < known; ++s)
                step(s, std::true_type{});
#pragma GCC unroll 8
            for (unsigned j = 0; j < S; ++j) {
                if (j + 1 >= partitions)
                    break;
                sigproc::lanes::store(sums[j] + here, r[j]);
                sigproc::lanes::store(sums[j] + here + chunkBins, m[j]);
            }
        }
    }
}

// The kinds of pass: a block's output alone, a block's output and the sums
// of the group after it, the sums alone.
enum class Pass
{
    Block,
    Group,
    Sums
};

template <bool Halves>
SIGPROC_INLINE void groupPass(Pass pass, const double* const* spectra, const double* bank, size_t stride,
                              unsigned partitions, double* const* sums, const double* sum, unsigned pend, double* out,
                              unsigned chunks)
{
    switch (pass) {
    case Pass::Block:
        groupPassT<0, true, Halves>(spectra, bank, stride, partitions, sums, sum, pend, out, chunks);
        break;
    case Pass::Group:
        groupPassT<sumsAhead, true, Halves>(spectra, bank, stride, partitions, sums, sum, pend, out, chunks);
        break;
    case Pass::Sums:
        groupPassT<sumsAhead, false, Halves>(spectra, bank, stride, partitions, sums, sum, pend, out, chunks);
        break;
    }
}

SIGPROC_INLINE void groupPassQuad(Pass pass, const double* const* spectra, const double* bank, size_t stride,
                                  unsigned partitions, double* const* sums, const double* sum, unsigned pend,
                                  double* out, unsigned chunks)
{
    switch (pass) {
    case Pass::Block:
        blockPassQ(spectra, bank, stride, sum, pend, out, chunks);
        break;
    case Pass::Group:
        groupPassQ<sumsAhead, true>(spectra, bank, stride, partitions, sums, sum, pend, out, chunks);
        break;
    case Pass::Sums:
        groupPassQ<sumsAhead, false>(spectra, bank, stride, partitions, sums, sum, pend, out, chunks);
        break;
    }
}

// In the v4 copy (AVX-512) a chunk is one vector. The four sums apart (eight
// chains of multiply-adds, the newest five spectra and a partition in
// registers) were as fast as with their halves apart as well.
SIGPROC_KERNEL_WITH(FASTFIR_FUSED, void, groupPassAny,
                    (Pass pass, const double* const* spectra, const double* bank, size_t stride, unsigned partitions,
                     double* const* sums, const double* sum, unsigned pend, double* out, unsigned chunks),
                    (pass, spectra, bank, stride, partitions, sums, sum, pend, out, chunks))
{
    // The copy's vectors: four doubles for the AVX2 copy, where GCC moves the
    // halves of an eight-double vector through the stack; eight for the
    // others (the baseline's measured quicker so, and AVX-512 holds them).
    if constexpr (Path != 1)
        groupPass<false>(pass, spectra, bank, stride, partitions, sums, sum, pend, out, chunks);
    else
        groupPassQuad(pass, spectra, bank, stride, partitions, sums, sum, pend, out, chunks);
}

// The loads and stores of a run of split bins, by one name for both widths.
SIGPROC_INLINE void loadRun(const double* p, Wide& v) { v = at8(p); }
SIGPROC_INLINE void loadRun(const double* p, Quad& v) { v = at4(p); }
SIGPROC_INLINE void storeRun(double* p, const Wide& v) { at8(p) = v; }
SIGPROC_INLINE void storeRun(double* p, Quad v) { sigproc::lanes::store(p, v); }

// out (a run of split chunks) += the sum over k of parts[k] * spectra[k]:
// slots of the partition bank (`stride` doubles from chunk to chunk) and
// input spectra; with vectors V of eight doubles (a chunk), or of four (two
// halves of a chunk, for the processors without AVX-512, see groupPassQ),
// in the same order.
template <class V>
SIGPROC_INLINE void addProductsWith(const double* const* parts, const double* const* spectra, unsigned terms,
                                    size_t stride, double* out, unsigned chunks)
{
    constexpr unsigned width = sizeof(V) / sizeof(double);
    for (size_t c = 0; c < chunks; ++c) {
        for (unsigned half = 0; half < chunkBins / width; ++half) {
            const size_t at = c * stride + half * width;
            const size_t here = c * chunkDoubles + half * width;
            const size_t bins = c * chunkDoubles + half * 2 * width;
            double* z = out + here;
            V r, m;
            loadRun(z, r);
            loadRun(z + chunkBins, m);
            for (unsigned k = 0; k < terms; ++k) {
                V ar, ai, br, bi;
                loadRun(parts[k] + at, ar);
                loadRun(parts[k] + at + chunkBins, ai);
                loadBins(spectra[k] + bins, br, bi);
                r = r + ar * br;
                m = m + ar * bi;
                r = r - ai * bi;
                m = m + ai * br;
            }
            storeRun(z, r);
            storeRun(z + chunkBins, m);
        }
    }
}

SIGPROC_KERNEL_WITH(FASTFIR_FUSED, void, addProducts,
                    (const double* const* parts, const double* const* spectra, unsigned terms, size_t stride,
                     double* out, unsigned chunks), (parts, spectra, terms, stride, out, chunks))
{
    // The copy's vectors, as in groupPassAny.
    if constexpr (Path != 1)
        addProductsWith<Wide>(parts, spectra, terms, stride, out, chunks);
    else
        addProductsWith<Quad>(parts, spectra, terms, stride, out, chunks);
}

void runPass(Pass pass, const double* const* spectra, const double* bank, size_t stride, unsigned partitions,
             double* const* sums, const double* sum, unsigned pend, COMPLEX* out, unsigned chunks)
{
    groupPassAny(pass, spectra, bank, stride, partitions, sums, sum, pend, reinterpret_cast<double*>(out), chunks);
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
        // Whole chunks; the bins past n stay zero in the sums and the
        // history slots, which the transforms write only up to n.
        const size_t bins = size_t(chunksOf(n)) * chunkBins;
        m_sums.reset(2 * bins * sumsAhead);
        m_frame.reset(n);
        m_work.reset(bins);
        m_out.reset(bins);
    }
    m_parts.reset(2 * size_t(k) * chunksOf(n) * chunkBins);
    m_history.reset(size_t(k) * chunksOf(n) * chunkBins);
    m_spectra.assign(std::max(k, sumsAhead), nullptr);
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
    sumLaterPartitions();
}

// The blocks of a group: sumsAhead, or as many as there are partitions
// after the first, when fewer (a block further on has no sum: all its later
// partitions meet inputs that come after the pass).
unsigned FastFirWFM::groupLength() const
{
    return std::max(1u, std::min(sumsAhead, m_partitions - 1));
}

double* FastFirWFM::sumSlot(unsigned j)
{
    return m_sums.data() + size_t(j) * 2 * chunksOf(m_blockSize) * chunkBins;
}

const double* const* FastFirWFM::spectraBack(unsigned newest, unsigned count)
{
    unsigned slot = newest % m_partitions;
    for (unsigned m = 0; m < count; ++m) {
        m_spectra[m] = reinterpret_cast<const double*>(historySlot(slot));
        slot = slot == 0 ? m_partitions - 1 : slot - 1;
    }
    return m_spectra.data();
}

void FastFirWFM::sumLaterPartitions()
{
    // Partition k of the block j + 1 after the newest whole one meets the
    // input spectrum k - j - 1 blocks before the newest; the terms with
    // k <= j meet blocks still to come, which those blocks add (see
    // segment).
    double* sums[sumsAhead];
    for (unsigned j = 0; j < sumsAhead; ++j)
        sums[j] = sumSlot(j);
    m_ahead = 0;
    m_pendingAdded = false;
    if (m_partitions < 2) {
        std::fill_n(m_sums.data(), m_sums.size(), 0.0);
        return;
    }
    runPass(Pass::Sums, spectraBack(m_newest, m_partitions - 1), m_parts.data(), bankStride(), m_partitions, sums,
            nullptr, 0, nullptr, chunksOf(m_blockSize));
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
    // The terms of this block whose inputs came after the last pass of sums:
    // partition k times the k-th whole block before it, k <= m_ahead.
    const unsigned pend = std::min(m_ahead, m_partitions - 1);
    double* sum = sumSlot(m_ahead);
    const bool whole = m_fill == 0 && m == p;
    if (pend > 0 && !m_pendingAdded && !whole) {
        // The block comes in pieces: its terms join its sum once.
        const double* parts[sumsAhead];
        for (unsigned k = 0; k < pend; ++k)
            parts[k] = m_parts.data() + (k + 1) * chunkDoubles;
        addProducts(parts, spectraBack(m_newest, pend), pend, stride, sum, chunks);
        m_pendingAdded = true;
    }
    const unsigned terms = m_pendingAdded ? 0 : pend;
    m_fft.forwardUnscaled(frame, spectrum);
    // The last block of a group that comes whole makes the sums of the next
    // group in the same pass.
    const bool group = whole && m_ahead + 1 == groupLength() && m_partitions > 1;
    const double* const* spectra = spectraBack(slot, std::max(terms + 1, group ? m_partitions - 1 : 1u));
    double* sums[sumsAhead];
    for (unsigned j = 0; j < sumsAhead; ++j)
        sums[j] = sumSlot(j);
    runPass(group ? Pass::Group : Pass::Block, spectra, m_parts.data(), stride, m_partitions, sums, sum, terms,
            m_out.data(), chunks);
    m_fft.inverse(m_out.data(), m_work.data());
    sigproc::copy(m_work.data() + (n - p + m_fill), samples, static_cast<int>(m));
    m_multiplyAdds += (m_log2Size + 1ull) * n;
    m_fill += m;
    if (m_fill == p) {
        // The block is whole: its spectrum joins the history.
        m_newest = slot;
        m_fill = 0;
        m_pendingAdded = false;
        if (group) {
            m_ahead = 0;
        } else if (++m_ahead == groupLength()) {
            if (m_partitions > 1)
                sumLaterPartitions();
            else
                m_ahead = 0; // no later partitions: the sums stay zero
        }
        m_multiplyAdds += (m_partitions - 1ull) * n;
    }
}

void FastFirWFM::clear()
{
    if (m_samples.size() > 0)
        sigproc::zero(m_samples.data(), static_cast<int>(m_samples.size()));
    std::fill_n(m_history.data(), m_history.size(), COMPLEX{0.0, 0.0});
    std::fill_n(m_sums.data(), m_sums.size(), 0.0);
    m_pendingAdded = false;
    m_fill = 0;
}
