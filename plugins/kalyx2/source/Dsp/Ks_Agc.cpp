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
} // namespace

SIGPROC_KERNEL(double, agcLinePeak, (const Kestrova::complex<double>* line, int32_t n), (line, n))
{
    const double* p = reinterpret_cast<const double*>(line);
    const size_t count = 2 * static_cast<size_t>(std::max<int32_t>(n, 0));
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

template class Ks_Agc<double>;

} // namespace CppDsp
} // namespace Kestrova
