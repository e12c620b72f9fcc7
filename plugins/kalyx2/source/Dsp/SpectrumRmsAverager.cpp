/*
 * Squares each spectrum value on its way into the averaging frame and takes the root of the
 * finished means, so 3 and 4 give sqrt(12.5), about 3.54.
 */
#include "SpectrumRmsAverager.h"

#include <cmath>

namespace kalyx2 {

void SpectrumRmsAverager::store(const REAL32* data, sigproc::AlignedVector<float>& frame)
{
    for (std::size_t i = 0; i < m_spectrumSize; ++i)
        frame[i] = data[i] * data[i];
}

void SpectrumRmsAverager::finish(REAL32* means, int count)
{
    for (int i = 0; i < count; ++i)
        means[i] = std::sqrt(means[i]);
}

const char* SpectrumRmsAverager::writeSignature() const
{
    return "virtual void kalyx2::SpectrumRmsAverager::write(REAL32 *, std::size_t)";
}

} // namespace kalyx2
