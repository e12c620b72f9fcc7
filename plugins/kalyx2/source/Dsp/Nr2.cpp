/*
 * Smooths real and imaginary parts through two separate filters, so neither part influences the
 * other.
 */
#include "Nr2.h"

namespace {
// An amplitude factor, 10^(-15/20).
constexpr double outputFactor = 0.1778279410038923; // -15 dB
}

Nr2::Nr2()
{
    m_re.init(0.0, 0.01);
    m_im.init(0.0, 0.01);
}

void Nr2::process(COMPLEX* samples, int count)
{
    if (!m_enabled || samples == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        samples[i].re = m_re.filtering(samples[i].re) * outputFactor;
        samples[i].im = m_im.filtering(samples[i].im) * outputFactor;
    }
}
