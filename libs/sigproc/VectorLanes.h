#pragma once

#include "VectorClones.h"

#include <cstring>

// Eight doubles in one vector (four complex samples, or eight parts), four
// doubles in one (two complex samples), two (one sample, the baseline's
// register), and the few helpers the wide loops
// share. The eight are the vector of AVX-512; on AVX2 GCC moves the halves
// of such a vector through the stack, so the loops of the copies without
// AVX-512 take four at a time. The helpers are always inlined into the wide
// copies, so the ABI note for the baseline one does not apply.
namespace sigproc {
namespace lanes {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double Lanes __attribute__((vector_size(64)));
typedef double Quad __attribute__((vector_size(32)));
typedef double Duo __attribute__((vector_size(16)));
// The integer vectors of the same shapes: the lanes a comparison takes, and
// the indices of a shuffle.
typedef long long Mask __attribute__((vector_size(64)));
typedef long long QuadMask __attribute__((vector_size(32)));
typedef long long DuoMask __attribute__((vector_size(16)));
constexpr unsigned width = 8;

template <class V>
struct MaskOf;
template <>
struct MaskOf<Lanes>
{
    typedef Mask type;
};
template <>
struct MaskOf<Quad>
{
    typedef QuadMask type;
};
template <>
struct MaskOf<Duo>
{
    typedef DuoMask type;
};

// The doubles in a vector of type V.
template <class V>
constexpr unsigned widthOf = sizeof(V) / sizeof(double);

template <class V = Lanes>
SIGPROC_INLINE V load(const double* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
SIGPROC_INLINE void store(double* p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

// a in the lanes where take is set, b in the others; each lane is one of
// the two as it stands (not a number and signed zeros included).
template <class V>
SIGPROC_INLINE V select(typename MaskOf<V>::type take, V a, V b)
{
    typename MaskOf<V>::type ai, bi;
    std::memcpy(&ai, &a, sizeof a);
    std::memcpy(&bi, &b, sizeof b);
    const typename MaskOf<V>::type r = (ai & take) | (bi & ~take);
    V out;
    std::memcpy(&out, &r, sizeof out);
    return out;
}

// Each lane without its sign.
template <class V>
SIGPROC_INLINE V magnitude(V v)
{
    typedef typename MaskOf<V>::type M;
    M bits;
    std::memcpy(&bits, &v, sizeof v);
    bits &= ~(1LL << 63);
    V out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

// (a, b) in each pair of lanes.
template <class V>
SIGPROC_INLINE V pairs(double a, double b)
{
    if constexpr (widthOf<V> == 4)
        return V{a, b, a, b};
    else
        return V{a, b, a, b, a, b, a, b};
}

// The two lanes of each pair exchanged: (re, im) to (im, re).
SIGPROC_INLINE Quad swapped(Quad v)
{
#if defined(__clang__)
    return __builtin_shufflevector(v, v, 1, 0, 3, 2);
#else
    return __builtin_shuffle(v, QuadMask{1, 0, 3, 2});
#endif
}

SIGPROC_INLINE Lanes swapped(Lanes v)
{
#if defined(__clang__)
    return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
#else
    return __builtin_shuffle(v, Mask{1, 0, 3, 2, 5, 4, 7, 6});
#endif
}
#pragma GCC diagnostic pop

} // namespace lanes
} // namespace sigproc
