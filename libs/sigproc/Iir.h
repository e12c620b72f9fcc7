#pragma once

#include "Complex.h"

#include <complex>

namespace sigproc {

enum class IirKind { Butterworth, ChebyshevI };
enum class IirPass { LowPass, HighPass };

// One second-order section: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
// A first-order section has b2 = a2 = 0.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0;
};

// A recursive low- or high-pass realised as a cascade of second-order
// sections (a direct form of high order at a low cut-off loses its poles to
// rounding). Designed by the bilinear transform of the analog prototype with
// the cut-off pre-warped, so the digital response meets it exactly:
// Butterworth is -3.01 dB at the cut-off; Chebyshev type I ripples between
// 0 and -ripple dB in the passband and is -ripple dB at the cut-off.
class IirCascade
{
public:
    static constexpr int maxOrder = 20;
    static constexpr int maxSections = maxOrder / 2;

    // frequency: cut-off in cycles per sample, strictly between 0 and 0.5;
    // order 1 .. maxOrder; rippleDb: Chebyshev passband ripple, above 0 (not
    // used for Butterworth). False, with the filter unchanged, for values
    // out of range. Keeps the history; call reset() where it must go.
    bool design(IirKind kind, IirPass pass, double frequency, int order, double rippleDb);

    int sectionCount() const { return m_sections; }
    const Biquad& section(int i) const { return m_coeffs[i]; }
    // The designed response at a frequency in cycles per sample.
    std::complex<double> response(double frequency) const;

    // Clears the history of every section.
    void reset();
    // Filters one real channel in place.
    void process(double* srcDst, int n);
    // Filters the real and the imaginary parts in place as two channels with
    // the same coefficients. Use one of the two forms per filter.
    void process(Kestrova::complex<double>* srcDst, int n);

private:
    Biquad m_coeffs[maxSections];
    double m_state[maxSections][2][2] = {}; // [section][channel][z1, z2]
    int m_sections = 0;
};

} // namespace sigproc
