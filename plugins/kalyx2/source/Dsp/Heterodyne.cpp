#include "Heterodyne.h"

#include "MathConstants.h"
#include "VectorClones.h"

#include <algorithm>
#include <cmath>

namespace kalyx2 {

namespace {
namespace heterodyne {

using C = Kestrova::complex<double>;

// x[i] *= exp(j (start + w i)) for i < n: at every anchor the tone is taken
// exactly, between anchors it is the anchor turned by the table.
SIGPROC_WIDE void mix(C* x, int n, double start, double w, const double* turnRe, const double* turnIm)
{
    constexpr int every = Heterodyne::anchorEvery;
    for (int i0 = 0; i0 < n; i0 += every) {
        const double p = start + w * i0;
        const double c = std::cos(p), s = std::sin(p);
        const int m = std::min(every, n - i0);
        C* __restrict out = x + i0;
        for (int k = 0; k < m; ++k) {
            const double tr = c * turnRe[k] - s * turnIm[k];
            const double ti = c * turnIm[k] + s * turnRe[k];
            const double re = out[k].re, im = out[k].im;
            out[k].re = re * tr - im * ti;
            out[k].im = re * ti + im * tr;
        }
    }
}

// The phase after n samples at w, wrapped to [0, 2 pi).
double advance(double phase, double w, int n)
{
    double next = std::fmod(phase + w * n, sigproc::twoPi);
    if (next < 0.0)
        next += sigproc::twoPi;
    return next;
}

} // namespace heterodyne
} // namespace

double Heterodyne::stepFor(double hz, double rate)
{
    if (!(rate > 0.0) || !(hz == hz))
        return 0.0;
    const double relative = std::clamp(hz / rate, -0.5, 0.5);
    return relative < 0.0 ? relative + 1.0 : relative;
}

void Heterodyne::apply(Kestrova::complex<double>* block, int n)
{
    if (n < 1)
        return;
    const double w1 = sigproc::twoPi * (step - std::floor(step));
    const double w2 = twoTones ? sigproc::twoPi * (step2 - std::floor(step2)) : 0.0;
    const double w = w1 + w2;
    if (w != turnStep) {
        for (int k = 0; k < anchorEvery; ++k) {
            turnRe[k] = std::cos(w * k);
            turnIm[k] = std::sin(w * k);
        }
        turnStep = w;
    }
    while (n > 0) {
        const int piece = std::min(n, maxBlock);
        heterodyne::mix(block, piece, twoTones ? phase + phase2 : phase, w, turnRe, turnIm);
        phase = heterodyne::advance(phase, w1, piece);
        if (twoTones)
            phase2 = heterodyne::advance(phase2, w2, piece);
        block += piece;
        n -= piece;
    }
}

} // namespace kalyx2
