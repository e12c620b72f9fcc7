#pragma once

#include "DspTypes.h"
#include "Iir.h"

// Butterworth or Chebyshev type I low- or high-pass for blocks of complex
// samples, applied separately to the real and the imaginary parts. Realised
// as cascaded second-order sections, so high orders at low cut-offs stay
// stable. Not locked: the owner serialises init, clear and process.
class tarvIirFilter
{
public:
    enum Filter : int { Butterworth = 0, ChebyshevI = 1 }; // any value but 0 is Chebyshev I
    enum Type : int { LowPass = 0, HighPass = 1 };         // any value but 0 is high-pass

    tarvIirFilter() = default;

    // frequency: cut-off in Hz, above 0 and below sampleRate / 2;
    // sampleRate: Hz, above 0; order: 1 .. 20; ripple: Chebyshev passband
    // ripple in dB, above 0 (ignored for Butterworth). On failure (a warning
    // names it) the filter is off and blocks pass unchanged until an init
    // succeeds. Starts from an empty history.
    bool init(Filter kind, Type type, double frequency, double sampleRate, unsigned order, double ripple);
    // Filters count samples in place; leaves them while disabled or before
    // a successful init. Always true.
    bool process(COMPLEX* samples, int count);
    // Forgets the history: the next block starts from silence.
    void clear();

    void setEnable(bool state) { m_enabled = state; }
    bool enable() const { return m_enabled; }
    bool ready() const { return m_ready; }
    double sampleRate() const { return m_sampleRate; }
    unsigned order() const { return m_order; }
    const sigproc::IirCascade& cascade() const { return m_cascade; }

private:
    double m_sampleRate = 39062.5;
    Filter m_filterKind = Butterworth;
    Type m_filterType = LowPass;
    unsigned m_order = 0;
    bool m_ready = false;
    bool m_enabled = true;
    sigproc::IirCascade m_cascade;
};
