#pragma once

#include <vector>

// Low-pass filter and downsampler for real blocks, by an integer factor or
// by a fractional ratio (linear interpolation between two phases of the
// filter). The taps are a windowed sinc of order n, normalised to a DC gain
// of 1, stored with a zero before and after (n + 2 coefficients). The output
// positions and the last n inputs carry over from block to block, so blocks
// of any length follow one another without a seam.
class DownsampleFilter
{
public:
    // filterOrder: 2 or more; cutoff: a fraction of the input rate;
    // downsample: the ratio, 1 or more (integer mode uses it rounded).
    DownsampleFilter(unsigned filterOrder, double cutoff, double downsample, bool integerFactor);

    // out is resized to the number of outputs of this block.
    void process(const std::vector<double>& in, std::vector<double>& out);

    const std::vector<double>& coefficients() const { return m_coeffs; }
    double ratio() const { return m_ratio; }
    unsigned factor() const { return m_factor; }
    int nextPos() const { return m_nextPos; }
    double nextPosFrac() const { return m_nextPosFrac; }

private:
    double m_ratio;
    unsigned m_factor;
    int m_nextPos = 0;
    double m_nextPosFrac = 0.0;
    std::vector<double> m_coeffs;
    std::vector<double> m_history;
    std::vector<double> m_buffer; // history followed by the block
};
