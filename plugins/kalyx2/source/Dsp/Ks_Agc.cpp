#include "Ks_Agc.h"

#include "VectorLanes.h"

namespace Kestrova {
namespace CppDsp {

namespace {
// The vector types' helpers are always inlined into the wide copies, so
// the ABI note for the baseline one does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
using sigproc::lanes::Lanes;
using sigproc::lanes::Quad;

// m where v is not above it (not a number included), otherwise v; each
// lane is one of the two as it stands.
SIGPROC_INLINE Lanes larger(Lanes v, Lanes m) { return sigproc::lanes::select(v > m, v, m); }

template <class V>
SIGPROC_INLINE V larger(V v, V m)
{
    return v > m ? v : m;
}

// The scan with vectors of type V in `ways` running maxima: eight doubles
// in four, as AVX-512 holds them; four doubles (AVX2) or two (SSE2) in
// eight, so that as many comparisons are in flight as the processor takes.
// A vector wider than the registers would be split by the compiler, and its
// comparisons and selects lane by lane.
template <class V, unsigned ways>
SIGPROC_INLINE double linePeakWith(const double* p, size_t count)
{
    using sigproc::lanes::load;
    using sigproc::lanes::magnitude;
    constexpr size_t lanes = sigproc::lanes::widthOf<V>;
    V m[ways] = {};
    size_t k = 0;
    for (; k + ways * lanes <= count; k += ways * lanes) {
#pragma GCC unroll 8
        for (unsigned w = 0; w < ways; ++w)
            m[w] = larger(magnitude(load<V>(p + k + w * lanes)), m[w]);
    }
    for (; k + lanes <= count; k += lanes)
        m[0] = larger(magnitude(load<V>(p + k)), m[0]);
    V all;
    if constexpr (ways == 4)
        all = larger(larger(m[0], m[1]), larger(m[2], m[3]));
    else
        all = larger(larger(larger(m[0], m[1]), larger(m[2], m[3])), larger(larger(m[4], m[5]), larger(m[6], m[7])));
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
    // The copy's vectors, its processors' registers: eight doubles for the
    // AVX-512 copy, four for the AVX2 one and two for the baseline (a wider
    // vector is split by the compiler there, its comparisons lane by lane).
    if constexpr (Path == 2)
        return linePeakWith<Lanes, 4>(p, count);
    else if constexpr (Path == 1)
        return linePeakWith<Quad, 8>(p, count);
    else
        return linePeakWith<sigproc::lanes::Duo, 8>(p, count);
}

template class Ks_Agc<double>;

} // namespace CppDsp
} // namespace Kestrova
