#include "LowPassFilterFirIQ.h"

#include "MathConstants.h"

#include <cmath>

namespace {
double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    const double p = sigproc::pi * x;
    return std::sin(p) / p;
}
} // namespace

LowPassFilterFirIQ::LowPassFilterFirIQ(unsigned filterOrder, double cutoff)
    : m_coeffs(filterOrder + 1), m_history(filterOrder, std::complex<float>(0.0f, 0.0f))
{
    const int n = static_cast<int>(filterOrder);
    std::vector<double> h(filterOrder + 1);
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
        const int j = 2 * i - n;
        h[i] = sinc(cutoff * j) * sinc(static_cast<double>(j) / (n + 2));
        sum += h[i];
    }
    for (int i = 0; i <= n; ++i)
        m_coeffs[i] = static_cast<float>(h[i] / sum);
}

void LowPassFilterFirIQ::process(const std::vector<std::complex<float>>& in, std::vector<std::complex<float>>& out)
{
    const std::size_t n = m_history.size();
    const std::size_t count = in.size();
    m_buffer.resize(n + count);
    std::copy(m_history.begin(), m_history.end(), m_buffer.begin());
    std::copy(in.begin(), in.end(), m_buffer.begin() + static_cast<long>(n));
    out.resize(count);
    const float* c = m_coeffs.data();
    for (std::size_t l = 0; l < count; ++l) {
        // x[l - n + m] is buffer[l + m]; coeffs[n] weighs the newest sample.
        const std::complex<float>* x = m_buffer.data() + l;
        float re = 0.0f, im = 0.0f;
        for (std::size_t m = 0; m <= n; ++m) {
            re += c[m] * x[m].real();
            im += c[m] * x[m].imag();
        }
        out[l] = std::complex<float>(re, im);
    }
    std::copy(m_buffer.end() - static_cast<long>(n), m_buffer.end(), m_history.begin());
}
