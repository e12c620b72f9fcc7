#include "Ks_Agc.h"

#include "VectorClones.h"

namespace Kestrova {
namespace CppDsp {

namespace {
// Eight parts; the vector type's helpers are always inlined into the wide
// copies, so the ABI note for the baseline one does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double Lanes __attribute__((vector_size(64)));
typedef long long Mask __attribute__((vector_size(64)));

SIGPROC_INLINE Lanes load(const double* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// m where v is not above it (not a number included), otherwise v; each
// lane is one of the two as it stands.
SIGPROC_INLINE Lanes larger(Lanes v, Lanes m)
{
    const Mask above = v > m;
    Mask vi, mi;
    std::memcpy(&vi, &v, sizeof v);
    std::memcpy(&mi, &m, sizeof m);
    const Mask r = (vi & above) | (mi & ~above);
    Lanes out;
    std::memcpy(&out, &r, sizeof out);
    return out;
}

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

SIGPROC_WIDE double agcLinePeak(const Kestrova::complex<double>* line, int32_t n)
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
