#include "Ks_Agc.h"

#include "VectorLanes.h"

namespace Kestrova {
namespace CppDsp {

namespace {
// The vector type's helpers are always inlined into the wide copies, so
// the ABI note for the baseline one does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
using sigproc::lanes::Lanes;
using sigproc::lanes::load;
using sigproc::lanes::Mask;

// m where v is not above it (not a number included), otherwise v; each
// lane is one of the two as it stands.
SIGPROC_INLINE Lanes larger(Lanes v, Lanes m) { return sigproc::lanes::select(v > m, v, m); }

SIGPROC_INLINE Lanes magnitude(Lanes v)
{
    const Mask sign = {~(1LL << 63), ~(1LL << 63), ~(1LL << 63), ~(1LL << 63),
                       ~(1LL << 63), ~(1LL << 63), ~(1LL << 63), ~(1LL << 63)};
    Mask bits;
    std::memcpy(&bits, &v, sizeof v);
    bits &= sign;
    Lanes out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

// The scan with vectors of eight doubles, as AVX-512 holds them: four sums.
SIGPROC_INLINE double linePeakEight(const double* p, size_t count)
{
    constexpr size_t lanes = 8;
    Lanes m0 = {}, m1 = {}, m2 = {}, m3 = {};
    size_t k = 0;
    for (; k + 4 * lanes <= count; k += 4 * lanes) {
        m0 = larger(magnitude(load(p + k)), m0);
        m1 = larger(magnitude(load(p + k + lanes)), m1);
        m2 = larger(magnitude(load(p + k + 2 * lanes)), m2);
        m3 = larger(magnitude(load(p + k + 3 * lanes)), m3);
    }
    for (; k + lanes <= count; k += lanes)
        m0 = larger(magnitude(load(p + k)), m0);
    const Lanes m = larger(larger(m0, m1), larger(m2, m3));
    double peak = 0.0;
    for (size_t j = 0; j < lanes; ++j)
        peak = peak < m[j] ? m[j] : peak;
    for (; k < count; ++k) {
        const double v = std::fabs(p[k]);
        peak = peak < v ? v : peak;
    }
    return peak;
}

// The scan with vectors of four doubles (AVX2, or two halves of SSE2):
// eight sums, so that as many comparisons are in flight as the processor
// takes. A vector of eight would be split by the compiler, and its
// comparisons and selects lane by lane.
typedef double PeakQuad __attribute__((vector_size(32), aligned(8), may_alias));
typedef long long PeakMask __attribute__((vector_size(32)));

SIGPROC_INLINE PeakQuad largerQuad(PeakQuad v, PeakQuad m)
{
    return v > m ? v : m;
}

SIGPROC_INLINE PeakQuad magnitudeQuad(const double* p)
{
    const PeakMask sign = {~(1LL << 63), ~(1LL << 63), ~(1LL << 63), ~(1LL << 63)};
    return reinterpret_cast<PeakQuad>(reinterpret_cast<PeakMask>(*reinterpret_cast<const PeakQuad*>(p)) & sign);
}

SIGPROC_INLINE double linePeakFour(const double* p, size_t count)
{
    constexpr size_t lanes = 4;
    constexpr unsigned ways = 8;
    PeakQuad m[ways] = {};
    size_t k = 0;
    for (; k + ways * lanes <= count; k += ways * lanes) {
#pragma GCC unroll 8
        for (unsigned w = 0; w < ways; ++w)
            m[w] = largerQuad(magnitudeQuad(p + k + w * lanes), m[w]);
    }
    for (; k + lanes <= count; k += lanes)
        m[0] = largerQuad(magnitudeQuad(p + k), m[0]);
    const PeakQuad all = largerQuad(largerQuad(largerQuad(m[0], m[1]), largerQuad(m[2], m[3])),
                                largerQuad(largerQuad(m[4], m[5]), largerQuad(m[6], m[7])));
    double peak = 0.0;
    for (size_t j = 0; j < lanes; ++j)
        peak = peak < all[j] ? all[j] : peak;
    for (; k < count; ++k) {
        const double v = std::fabs(p[k]);
        peak = peak < v ? v : peak;
    }
    return peak;
}

} // namespace

SIGPROC_KERNEL(double, agcLinePeak, (const Kestrova::complex<double>* line, int32_t n), (line, n))
{
    const double* p = reinterpret_cast<const double*>(line);
    const size_t count = 2 * static_cast<size_t>(std::max<int32_t>(n, 0));
    // The copy's vectors: four doubles for the AVX2 copy, where GCC moves the
    // halves of an eight-double vector through the stack; eight for the
    // others (the baseline's measured quicker so, and AVX-512 holds them).
    if constexpr (Path != 1)
        return linePeakEight(p, count);
    else
        return linePeakFour(p, count);
}

template class Ks_Agc<double>;

} // namespace CppDsp
} // namespace Kestrova
