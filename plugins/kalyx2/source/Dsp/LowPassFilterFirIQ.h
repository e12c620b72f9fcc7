#pragma once

#include <complex>
#include <vector>

// Low-pass FIR of order n (n + 1 taps) for complex blocks: windowed sinc
// taps sinc(fc j) sinc(j / (n + 2)) for j = 2i - n, normalised to a DC gain
// of 1. The last n inputs carry over to the next block.
class LowPassFilterFirIQ
{
public:
    // filterOrder: 1 or more; cutoff: a fraction of the sample rate.
    LowPassFilterFirIQ(unsigned filterOrder, double cutoff);

    // out is resized to in.size().
    void process(const std::vector<std::complex<float>>& in, std::vector<std::complex<float>>& out);

    const std::vector<float>& coefficients() const { return m_coeffs; }

private:
    std::vector<float> m_coeffs;
    std::vector<std::complex<float>> m_history;
    std::vector<std::complex<float>> m_buffer; // history followed by the block
};
