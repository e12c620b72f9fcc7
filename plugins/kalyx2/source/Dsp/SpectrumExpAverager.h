#pragma once

#include "SpectrumAveragerAbstract.h"

#include <vector>

namespace kalyx2 {

// Exponential smoothing per bin, in dB. Every bin keeps
//   state = weight * state + weight * power
// with weight = N * 0.0068965517 + 0.74, so a steady power x settles at
// x * weight / (1 - weight); the correction c(N) (a cubic in N minus
// 0.27 N + 3.6 dB) brings that back to within about a decibel of x.
class SpectrumExpAverager : public SpectrumAveragerAbstract
{
public:
    struct Filter
    {
        float weight = 0.0f;
        float state = 0.0f; // linear power
    };

    SpectrumExpAverager();

    void setAveragingSize(std::size_t n) override;
    std::size_t averagingSize() const override { return m_averagingSize; }
    void setSpectrumSize(std::size_t n) override;
    std::size_t spectrumSize() const override { return m_spectrumSize; }
    void reset() override;
    void write(REAL32* data, std::size_t len) override;
    void read(REAL32* dst, std::size_t len) override;
    const REAL32* line(std::size_t len) const override;

    // 0.0449 x + (0.005 x^2 - 0.0002 x^3) - 0.01, in single precision.
    float correct(float x) const;
    // The weight for an averaging size (clamped to 1 .. 30).
    static float weightFor(std::size_t n);

private:
    std::size_t m_spectrumSize = 4096;
    std::size_t m_averagingSize = 0;
    std::vector<float> m_result;
    std::vector<Filter> m_filters;
};

} // namespace kalyx2
