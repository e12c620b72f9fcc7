#include "Tone.h"

#include "MathConstants.h"

#include <algorithm>
#include <cmath>

namespace sigproc {

namespace {


// Samples per exactly computed anchor. Between two anchors a sample is the
// anchor times a rotation from a small table, so a block costs one cosine and
// sine per anchor (and per table entry) instead of one per sample; each
// sample is still at most a few rounding errors from the exact tone.
constexpr int anchorEvery = 32;

// Each anchor's phase is computed from the block start, not accumulated, so a
// long block drifts no more than a short one.
template <typename T>
void toneT(Kestrova::complex<T>* dst, int n, double magnitude, double frequency, double& phase)
{
    if (n < 1)
        return;
    const double step = twoPi * (frequency - std::floor(frequency));
    const double start = phase;
    if (n <= 2 * anchorEvery) {
        for (int i = 0; i < n; ++i) {
            const double p = start + step * i;
            dst[i].re = static_cast<T>(magnitude * std::cos(p));
            dst[i].im = static_cast<T>(magnitude * std::sin(p));
        }
    } else {
        double rotRe[anchorEvery];
        double rotIm[anchorEvery];
        for (int k = 0; k < anchorEvery; ++k) {
            rotRe[k] = magnitude * std::cos(step * k);
            rotIm[k] = magnitude * std::sin(step * k);
        }
        for (int i0 = 0; i0 < n; i0 += anchorEvery) {
            const double p = start + step * i0;
            const double c = std::cos(p);
            const double s = std::sin(p);
            const int m = std::min(anchorEvery, n - i0);
            Kestrova::complex<T>* out = dst + i0;
            for (int k = 0; k < m; ++k) {
                out[k].re = static_cast<T>(c * rotRe[k] - s * rotIm[k]);
                out[k].im = static_cast<T>(c * rotIm[k] + s * rotRe[k]);
            }
        }
    }
    double next = std::fmod(start + step * n, twoPi);
    if (next < 0.0)
        next += twoPi;
    phase = next;
}

} // namespace

void tone(Kestrova::complex<double>* dst, int n, double magnitude, double frequency, double& phase)
{
    toneT(dst, n, magnitude, frequency, phase);
}

void tone(Kestrova::complex<float>* dst, int n, float magnitude, double frequency, double& phase)
{
    toneT(dst, n, magnitude, frequency, phase);
}

} // namespace sigproc
