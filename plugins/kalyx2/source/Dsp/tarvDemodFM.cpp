/*
 * Converts samples to 16-bit parts, takes the angle between neighbours and writes it back over the
 * block as audio. process cuts the input into passes that fit the member arrays; pass hands its
 * last sample on in m_delayRe and m_delayIm, so the result does not depend on where the input is
 * cut.
 */
#include "tarvDemodFM.h"

#include "MathConstants.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

using sigproc::pi;

int16_t toFixed(double v)
{
    // Truncation toward zero, saturated at the ends of the 16-bit range.
    const double scaled = std::clamp(v * 32767.0, -32768.0, 32767.0);
    // NaN passes through clamp unchanged and must become 0 here, as converting it to an integer is
    // undefined.
    return static_cast<int16_t>(std::isfinite(scaled) ? scaled : 0.0);
}

} // namespace

void tarvDemodFM::clear()
{
    m_delayRe = 0;
    m_delayIm = 0;
}

bool tarvDemodFM::process(COMPLEX* block, unsigned count)
{
    if (block == nullptr || count == 0) {
        qWarning() << "tarvDemodFM::process(" << static_cast<void*>(block) << "," << count
                   << "): Incorrect input parameters!";
        return false;
    }
    while (count > 0) {
        const unsigned n = std::min(count, blockLength);
        pass(block, n);
        block += n;
        count -= n;
    }
    return true;
}

void tarvDemodFM::pass(COMPLEX* block, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        m_re[i] = toFixed(block[i].re);
        m_im[i] = toFixed(block[i].im);
    }
    // Phase step: the angle of x[n] * conj(x[n-1]), in Q15 fractions of pi.
    int32_t prevRe = m_delayRe;
    int32_t prevIm = m_delayIm;
    for (unsigned i = 0; i < count; ++i) {
        // Needs 64 bits: two products of -32768 by itself sum to 2^31, one past int32_t.
        const int64_t re = int64_t(m_re[i]) * prevRe + int64_t(m_im[i]) * prevIm;
        const int64_t im = int64_t(m_im[i]) * prevRe - int64_t(m_re[i]) * prevIm;
        const double step = (re == 0 && im == 0) ? 0.0 : std::atan2(double(im), double(re));
        // A quarter turn gives 0.5 * 32767, rounded to 16384, so about 2.0 in the output.
        m_out[i] = static_cast<int16_t>(std::clamp(std::lround(step / pi * 32767.0), -32768L, 32767L));
        prevRe = m_re[i];
        prevIm = m_im[i];
    }
    m_delayRe = static_cast<int16_t>(prevRe);
    m_delayIm = static_cast<int16_t>(prevIm);
    for (unsigned i = 0; i < count; ++i) {
        const double v = m_out[i] / 32767.0 * 4.0;
        block[i] = {v, v};
    }
}
