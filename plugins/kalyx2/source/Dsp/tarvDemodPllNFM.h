#pragma once

#include "DspTypes.h"

// FM discriminator that needs no loop: the cross product of each sample with
// the difference from its predecessor (carried across blocks), divided by the
// signal power. Each product is scaled by rate / 2 pi and the power by the
// rate, so the output is the phase step / 2 pi, with the sign of the cross
// product im * dRe - re * dIm: a rise in frequency gives a negative value.
// A slow running mean (time constant 10000 samples) is subtracted from the
// products, so a constant tuning offset gives no lasting output. Not locked.
class tarvDemodPllNFM
{
public:
    tarvDemodPllNFM() = default;

    // rate: Hz, above 0; false with a warning otherwise.
    bool init(double rate);
    // Keeps every state (there is nothing a receiver clear must forget).
    void clear() {}
    // Demodulates count samples of in into count values of out (separate
    // arrays); false, with a warning, for null arrays, a count below 1 or
    // before a successful init.
    bool process(const COMPLEX* in, double* out, int count);

    double sampleRate() const { return m_sampleRate; }
    double scale() const { return m_scale; }

private:
    double m_sampleRate = 0.0;
    double m_scale = 0.0;
    COMPLEX m_lastIn{0.0, 0.0};
    double m_outMean = 0.0;
};
