#pragma once

#include "DspTypes.h"
#include "Memory.h"

// Controlled-envelope clipper of the transmit speech chain. It takes a
// one-sided complex signal (the speech after a 0 .. 5000 Hz complex band
// pass), limits its envelope to the threshold and returns the real part of
// the limited signal, scaled so that the threshold maps to 1.0, in both
// parts: a = cos(phase) * min(1, |x| / threshold). Disabled, it only copies
// each real part into the imaginary part. Keeps no state between blocks.
// Not locked: the owner serialises.
class Cessb
{
public:
    static constexpr int workLength = 4096; // longer blocks run in chunks

    Cessb();
    Cessb(const Cessb&) = delete;
    Cessb& operator=(const Cessb&) = delete;

    void setEnable(bool state) { m_enable = state; }
    bool isEnabled() const { return m_enable; }
    // Linear envelope limit, above 0 and finite (other values are refused).
    void setThreshold(double linear);
    double threshold() const { return m_threshold; }

    // In place; always true.
    bool process(COMPLEX* samples, int count);

private:
    double m_threshold = 1.0;
    bool m_enable = true;
    sigproc::Buffer<double> m_magnitudes;
    sigproc::Buffer<double> m_phases;
};
