/*
 * Shifts a signal in frequency by multiplying it with a generated complex tone, in pieces no
 * longer than the tone buffer.
 */
#include "tarvDemodCW.h"

#include "Tone.h"
#include "Vector.h"

#include <algorithm>
#include <cmath>

tarvDemodCW::tarvDemodCW() : m_tone(toneLength) {}

void tarvDemodCW::setToneFreq(double f)
{
    if (!std::isfinite(f))
        return;
    // Reduced into [0, 1): a negative shift f is the same tone as 1 + f.
    f -= std::floor(f);
    // For a tiny negative f such as -1e-20 the subtraction rounds to exactly 1.0, which is stored
    // as 0.
    m_toneFreq = f < 1.0 ? f : 0.0;
}

void tarvDemodCW::process(COMPLEX* block, unsigned count)
{
    if (block == nullptr)
        return;
    while (count > 0) {
        const int n = static_cast<int>(std::min(count, toneLength));
        sigproc::tone(m_tone.data(), n, 1.0, m_toneFreq, m_tonePhase);
        sigproc::mul(m_tone.data(), block, n);
        block += n;
        count -= static_cast<unsigned>(n);
    }
}
