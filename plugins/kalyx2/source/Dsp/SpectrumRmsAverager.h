#pragma once

#include "SpectrumLinearAverager.h"

namespace kalyx2 {

// Root mean square of the power values of the last N lines, in dB with the
// fixed offset of +0.7 dB: 10*log10(sqrt(mean of squares) + 1e-17) + 0.7.
class SpectrumRmsAverager : public SpectrumLinearAverager
{
protected:
    void store(const REAL32* data, sigproc::AlignedVector<float>& frame) override;
    void finish(REAL32* means, int count) override;
    bool finishes() const override { return true; }
    const char* writeSignature() const override;
};

} // namespace kalyx2
