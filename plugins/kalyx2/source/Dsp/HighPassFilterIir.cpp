/*
 * Derives the filter coefficients once in the constructor, then applies the difference equation to
 * blocks of samples. Both process variants go through run, which keeps the last two inputs and
 * outputs in members, so consecutive blocks must arrive in stream order.
 */
#include "HighPassFilterIir.h"

#include "MathConstants.h"

#include <cmath>
#include <complex>

HighPassFilterIir::HighPassFilterIir(double cutoff)
{
    const double w = sigproc::twoPi * cutoff;
    const double h = std::sqrt(0.5);
    // The analog pole w / (-h + jh) = w (-h - jh), mapped by e^s.
    const std::complex<double> p = std::exp(std::complex<double>(-h * w, -h * w));
    m_a1 = -2.0 * p.real();
    m_a2 = std::norm(p);
    // Gain of the unscaled numerator 1, -2, 1 at z = -1. For cutoff 0.25, a1 is about -0.292 and
    // a2 0.108, so g is about 2.86 and b0 0.35.
    const double g = (1.0 + 2.0 + 1.0) / (1.0 - m_a1 + m_a2);
    m_b0 = 1.0 / g;
    m_b1 = -2.0 / g;
    m_b2 = 1.0 / g;
}

void HighPassFilterIir::run(const double* in, double* out, std::size_t n)
{
    double x1 = m_x1, x2 = m_x2, y1 = m_y1, y2 = m_y2;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = in[i];
        const double y = m_b0 * x + m_b1 * x1 + m_b2 * x2 - m_a1 * y1 - m_a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        // Written only after in[i] was read, so in and out may be the same buffer.
        out[i] = y;
    }
    m_x1 = x1;
    m_x2 = x2;
    m_y1 = y1;
    m_y2 = y2;
}

void HighPassFilterIir::process(const std::vector<double>& in, std::vector<double>& out)
{
    out.resize(in.size());
    run(in.data(), out.data(), in.size());
}

void HighPassFilterIir::process_inplace(std::vector<double>& samples)
{
    run(samples.data(), samples.data(), samples.size());
}
