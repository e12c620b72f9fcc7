// Phase steps of a complex signal, written as straight-line code (one
// division and a polynomial, quadrants chosen with selects) so that the
// compiler vectorises the loop.
#include "Vector.h"

#include "PhaseStep.h"
#include "VectorClones.h"

namespace sigproc {

namespace {

SIGPROC_KERNEL(int, phaseStepsT,
               (const cf64* __restrict src, cf64 previous, double* __restrict dst, int n), (src, previous, dst, n))
{
    if (n < 1)
        return 0;
    bool defined;
    dst[0] = stepAngle(src[0].re, src[0].im, previous.re, previous.im, defined);
    int undefined = defined ? 0 : 1;
#pragma omp simd reduction(+ : undefined)
    for (int i = 1; i < n; ++i) {
        bool ok;
        dst[i] = stepAngle(src[i].re, src[i].im, src[i - 1].re, src[i - 1].im, ok);
        undefined += ok ? 0 : 1;
    }
    return undefined;
}

} // namespace

int phaseSteps(const cf64* src, cf64 previous, double* dst, int n) { return phaseStepsT(src, previous, dst, n); }

} // namespace sigproc
