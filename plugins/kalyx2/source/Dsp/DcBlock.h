#pragma once

#include "DspTypes.h"

// One-pole DC blocker: y[n] = x[n] - x[n-1] + a * y[n-1], applied to the real
// and the imaginary parts alike. With a = 0.995 at 39062.5 Hz the corner lies
// near 31 Hz. The state carries over between blocks of any length.
class DcBlock
{
public:
    // coefficient: pole of the high-pass, 0 .. 1 (every user passes 0.995).
    explicit DcBlock(double coefficient);

    // Clears the state; the rate does not change the filter. Always true.
    bool init(double sampleRate);
    void clear();
    // Filters count samples in place; nothing happens for count below 1.
    void process(COMPLEX* block, int count);

    double coefficient() const { return m_coefficient; }

private:
    double m_coefficient;
    COMPLEX m_prevIn{0.0, 0.0};
    COMPLEX m_prevOut{0.0, 0.0};
};
