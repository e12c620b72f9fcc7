#include "Tone.h"

#include "MathConstants.h"

#include <cmath>

namespace sigproc {

namespace {


// Each sample's phase is computed from the block start, not accumulated, so a
// long block drifts no more than a short one.
template <typename T>
void toneT(Kestrova::complex<T>* dst, int n, double magnitude, double frequency, double& phase)
{
    if (n < 1)
        return;
    const double step = twoPi * (frequency - std::floor(frequency));
    const double start = phase;
    for (int i = 0; i < n; ++i) {
        const double p = start + step * i;
        dst[i].re = static_cast<T>(magnitude * std::cos(p));
        dst[i].im = static_cast<T>(magnitude * std::sin(p));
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
