/*
 * Multiplies blocks of complex samples by a running tone, keeping its phase from call to call. The
 * apply method folds one or two steps into a single turn per sample, refreshes the turn table when
 * that changes, and hands pieces of the block to the mixing kernels. The phases are then moved on
 * separately, ready for the next piece.
 */
#include "Heterodyne.h"

#include "MathConstants.h"
#include "VectorClones.h"

#include <algorithm>
#include <cmath>

namespace kalyx2 {

namespace {
namespace heterodyne {

using C = Kestrova::complex<double>;

// out[i] = in[i] exp(j (start + w i)) for i < n: at every anchor the tone
// is taken exactly, between anchors it is the anchor turned by the table.
SIGPROC_INLINE void mixInto(const C* in, C* out, int n, double start, double w, const double* turnRe,
                            const double* turnIm)
{
    constexpr int every = Heterodyne::anchorEvery;
    for (int i0 = 0; i0 < n; i0 += every) {
        const double p = start + w * i0;
        const double c = std::cos(p), s = std::sin(p);
        const int m = std::min(every, n - i0);
        const C* x = in + i0;
        C* y = out + i0;
        // Angle addition gives the tone at i0 + k without a sine or cosine per sample, and
        // rounding does not build up past an anchor. For n = 150 the anchors are 0, 64 and 128,
        // the last serving 22 samples.
        for (int k = 0; k < m; ++k) {
            const double tr = c * turnRe[k] - s * turnIm[k];
            const double ti = c * turnIm[k] + s * turnRe[k];
            // Both parts are read before either is written, because y may be the same block as x.
            const double re = x[k].re, im = x[k].im;
            y[k].re = re * tr - im * ti;
            y[k].im = re * ti + im * tr;
        }
    }
}

// In place.
SIGPROC_KERNEL(void, mix,
               (C* x, int n, double start, double w, const double* turnRe, const double* turnIm),
               (x, n, start, w, turnRe, turnIm))
{
    mixInto(x, x, n, start, w, turnRe, turnIm);
}

// From one block into another that does not overlap it.
SIGPROC_KERNEL(void, mixApart,
               (const C* __restrict in, C* __restrict out, int n, double start, double w, const double* turnRe,
                const double* turnIm), (in, out, n, start, w, turnRe, turnIm))
{
    mixInto(in, out, n, start, w, turnRe, turnIm);
}

// The phase after n samples at w, wrapped to [0, 2 pi).
double advance(double phase, double w, int n)
{
    double next = std::fmod(phase + w * n, sigproc::twoPi);
    // fmod keeps the sign of its first argument, so a negative phase needs one more turn.
    if (next < 0.0)
        next += sigproc::twoPi;
    return next;
}

} // namespace heterodyne
} // namespace

double Heterodyne::stepFor(double hz, double rate)
{
    // Written as negated tests so that a NaN in either argument also gives 0; clamp would let it
    // through. For valid input, -12000 Hz at 48000 gives -0.25 and so a step of 0.75.
    if (!(rate > 0.0) || !(hz == hz))
        return 0.0;
    const double relative = std::clamp(hz / rate, -0.5, 0.5);
    return relative < 0.0 ? relative + 1.0 : relative;
}

void Heterodyne::apply(Kestrova::complex<double>* block, int n)
{
    apply(block, block, n);
}

void Heterodyne::apply(const Kestrova::complex<double>* in, Kestrova::complex<double>* out, int n)
{
    if (n < 1)
        return;
    const double w1 = sigproc::twoPi * (step - std::floor(step));
    const double w2 = twoTones ? sigproc::twoPi * (step2 - std::floor(step2)) : 0.0;
    const double w = w1 + w2;
    // w is the sum of two values that are not negative, so the initial turnStep of -1.0 makes the
    // first call fill the table.
    if (w != turnStep) {
        for (int k = 0; k < anchorEvery; ++k) {
            turnRe[k] = std::cos(w * k);
            turnIm[k] = std::sin(w * k);
        }
        turnStep = w;
    }
    while (n > 0) {
        const int piece = std::min(n, maxBlock);
        const double start = twoTones ? phase + phase2 : phase;
        // mixApart promises the compiler through __restrict that its blocks do not overlap, so the
        // in-place case needs its own kernel.
        if (in == out)
            heterodyne::mix(out, piece, start, w, turnRe, turnIm);
        else
            heterodyne::mixApart(in, out, piece, start, w, turnRe, turnIm);
        // Each phase advances by its own step, not by w, so either tone can be retuned without a
        // jump in the other.
        phase = heterodyne::advance(phase, w1, piece);
        if (twoTones)
            phase2 = heterodyne::advance(phase2, w2, piece);
        in += piece;
        out += piece;
        n -= piece;
    }
}

} // namespace kalyx2
