#include "LowPassFilterIir.h"

#include "MathConstants.h"

#include <cmath>
#include <complex>

LowPassFilterIir::LowPassFilterIir(double cutoff)
{
    const double w = sigproc::twoPi * cutoff;
    const std::complex<double> p1 = std::exp(w * std::complex<double>(-0.3826834323650897, 0.9238795325112867));
    const std::complex<double> p2 = std::exp(w * std::complex<double>(-0.9238795325112867, 0.38268343236508984));
    const double r1 = p1.real(), r2 = p2.real();
    const double m1 = std::norm(p1), m2 = std::norm(p2);
    m_a1 = -2.0 * (r1 + r2);
    m_a2 = 4.0 * r1 * r2 + m1 + m2;
    m_a3 = -(2.0 * r2 * m1 + 2.0 * r1 * m2);
    m_a4 = m1 * m2;
    m_b0 = 1.0 + m_a1 + m_a2 + m_a3 + m_a4;
}

void LowPassFilterIir::process(const std::vector<double>& in, std::vector<double>& out)
{
    out.resize(in.size());
    double y1 = m_y1, y2 = m_y2, y3 = m_y3, y4 = m_y4;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double y = m_b0 * in[i] - m_a1 * y1 - m_a2 * y2 - m_a3 * y3 - m_a4 * y4;
        y4 = y3;
        y3 = y2;
        y2 = y1;
        y1 = y;
        out[i] = y;
    }
    m_y1 = y1;
    m_y2 = y2;
    m_y3 = y3;
    m_y4 = y4;
}
