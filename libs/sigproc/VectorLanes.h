#pragma once

#include "VectorClones.h"

#include <cstring>

// Eight doubles in one vector (four complex samples, or eight parts), and
// the few helpers the wide loops share. The helpers are always inlined into
// the wide copies, so the ABI note for the baseline one does not apply.
namespace sigproc {
namespace lanes {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double Lanes __attribute__((vector_size(64)));
typedef long long Mask __attribute__((vector_size(64)));
constexpr unsigned width = 8;

SIGPROC_INLINE Lanes load(const double* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// a in the lanes where take is set, b in the others; each lane is one of
// the two as it stands (not a number and signed zeros included).
SIGPROC_INLINE Lanes select(Mask take, Lanes a, Lanes b)
{
    Mask ai, bi;
    std::memcpy(&ai, &a, sizeof a);
    std::memcpy(&bi, &b, sizeof b);
    const Mask r = (ai & take) | (bi & ~take);
    Lanes out;
    std::memcpy(&out, &r, sizeof out);
    return out;
}
#pragma GCC diagnostic pop

} // namespace lanes
} // namespace sigproc
