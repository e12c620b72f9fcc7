#pragma once

#include "DspTypes.h"

#include <cstdint>

// FM discriminator in 16-bit fixed point: the parts, scaled by 32767 and
// truncated, are demodulated as the phase step from the previous sample
// (carried across blocks) in Q15 fractions of pi; the result, divided by
// 32767 and multiplied by 4, goes into both parts of each sample. So the
// output is 4 * (phase step) / pi: a carrier at f Hz gives 8 * f / rate.
// Parts outside -1 .. 1 saturate. Not locked.
class tarvDemodFM
{
public:
    static constexpr unsigned blockLength = 4096;

    tarvDemodFM() = default;

    // Forgets the previous sample.
    void clear();
    // Demodulates count samples in place (in passes of up to 4096); false,
    // with a warning, for a null block or count 0.
    bool process(COMPLEX* block, unsigned count);

private:
    void pass(COMPLEX* block, unsigned count);

    int16_t m_re[blockLength] = {};
    int16_t m_im[blockLength] = {};
    int16_t m_out[blockLength] = {};
    int16_t m_delayRe = 0;
    int16_t m_delayIm = 0;
};
