/*
 * Builds a window table for one block size and multiplies sample blocks by it in place. init()
 * must come first, with the size later passed to process(), which leaves a block of another length
 * untouched.
 */
#include "Window64f.h"

#include "MathConstants.h"

#include <algorithm>
#include <cmath>

void Window64f::init(unsigned int n)
{
    if (n == m_size)
        return;
    m_size = std::max(n, 32u);
    m_window.assign(m_size, 0.0);
    m_re.assign(m_size, 0.0);
    m_im.assign(m_size, 0.0);
    calc(m_window, m_size);
}

void Window64f::calc(std::vector<double>& v, unsigned int n)
{
    if (n == 0 || v.size() < n)
        return;
    if (n == 1) {
        v[0] = 1.0;
        return;
    }
    // Dividing by n - 1 puts the last point at a full turn, so both ends match, at about 0.001,
    // and an odd n peaks at about 2.754 in the middle; n = 1 would divide by zero.
    const double step = sigproc::twoPi / static_cast<double>(n - 1);
    for (unsigned int k = 0; k < n; ++k) {
        const double a = step * k;
        v[k] = (0.3635819 - 0.4891775 * std::cos(a) + 0.1365995 * std::cos(2.0 * a) - 0.0106411 * std::cos(3.0 * a)) *
               2.7542287033381667;
    }
}

void Window64f::process(Kestrova::complex<double>* samples, unsigned int count)
{
    if (!samples || count == 0 || count != m_size)
        return;
    // m_re and m_im are scratch shared by all calls, so threads must not run this on one object at
    // once.
    for (unsigned int k = 0; k < count; ++k) {
        m_re[k] = samples[k].re * m_window[k];
        m_im[k] = samples[k].im * m_window[k];
    }
    for (unsigned int k = 0; k < count; ++k)
        samples[k] = {m_re[k], m_im[k]};
}

void Window64f::process(double* samples, unsigned int count)
{
    if (!samples || count == 0 || count != m_size)
        return;
    for (unsigned int k = 0; k < count; ++k)
        samples[k] *= m_window[k];
}
